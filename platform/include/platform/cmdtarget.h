#pragma once

// Command routing in tables: each class binds command ids (or id ranges) to
// handlers and to command-state handlers in a static table that also names
// its base class's table. A lookup walks the tables from the most derived
// class to the root.

#include <QString>

#include <span>

class CCmdTarget;
class CCmdUI;

// Notification codes a control sends with its id; 0 is a click or a menu command.
namespace notify {
inline constexpr unsigned kClicked = 0;
inline constexpr unsigned kSelChange = 1;       // drop-down list selection changed
inline constexpr unsigned kKillFocus = 0x0200;  // edit lost the focus
}  // namespace notify

struct MessageMapEntry {
  enum class Kind { Command, Update };
  unsigned first;
  unsigned last;
  Kind kind;
  unsigned notifyCode;  // commands only
  void (*call)(CCmdTarget& target, unsigned id, CCmdUI* ui);
};

struct MessageMap {
  const MessageMap* (*base)();  // null at the root
  std::span<const MessageMapEntry> entries;
};

namespace msgmap_detail {
template <class>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using Class = C;
};
template <auto Method>
using ClassOf = typename MemberOf<decltype(Method)>::Class;
}  // namespace msgmap_detail

// Table entries from member functions: void F() for one command, void F(unsigned id)
// for a range, void F(CCmdUI*) for a command state.
template <auto Method>
constexpr MessageMapEntry OnCommand(unsigned id) {
  return {id, id, MessageMapEntry::Kind::Command, notify::kClicked,
          [](CCmdTarget& t, unsigned, CCmdUI*) { (static_cast<msgmap_detail::ClassOf<Method>&>(t).*Method)(); }};
}
template <auto Method>
constexpr MessageMapEntry OnCommandRange(unsigned first, unsigned last) {
  return {first, last, MessageMapEntry::Kind::Command, notify::kClicked,
          [](CCmdTarget& t, unsigned id, CCmdUI*) { (static_cast<msgmap_detail::ClassOf<Method>&>(t).*Method)(id); }};
}
template <auto Method>
constexpr MessageMapEntry OnUpdate(unsigned id) {
  return {id, id, MessageMapEntry::Kind::Update, 0,
          [](CCmdTarget& t, unsigned, CCmdUI* ui) { (static_cast<msgmap_detail::ClassOf<Method>&>(t).*Method)(ui); }};
}
template <auto Method>
constexpr MessageMapEntry OnUpdateRange(unsigned first, unsigned last) {
  return {first, last, MessageMapEntry::Kind::Update, 0,
          [](CCmdTarget& t, unsigned, CCmdUI* ui) { (static_cast<msgmap_detail::ClassOf<Method>&>(t).*Method)(ui); }};
}

// A control notification other than a click: void F() for (code, id).
template <auto Method>
constexpr MessageMapEntry OnNotify(unsigned code, unsigned id) {
  return {id, id, MessageMapEntry::Kind::Command, code,
          [](CCmdTarget& t, unsigned, CCmdUI*) { (static_cast<msgmap_detail::ClassOf<Method>&>(t).*Method)(); }};
}

// In a class declaration: the table accessors every routed class has.
#define HS_DECLARE_MESSAGE_MAP()             \
 public:                                     \
  static const MessageMap* ThisMessageMap(); \
  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }

class CCmdTarget {
 public:
  enum class Code { Command, Update };

  virtual ~CCmdTarget() = default;

  // Looks id up in this object's tables. Command: runs the handler (or, with
  // queryOnly, only reports that one exists). Update: runs the state handler
  // with ui. Answers whether a matching entry was found.
  virtual bool OnCmdMsg(unsigned id, Code code, CCmdUI* ui, bool queryOnly = false,
                        unsigned notifyCode = notify::kClicked);

  static const MessageMap* ThisMessageMap();
  virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }

  // The application object, last stop of the commands a window routes on;
  // null while there is none.
  static CCmdTarget* Application();

 protected:
  // The application object (CWinApp, and nothing else) names itself for its lifetime.
  static void SetApplication(CCmdTarget* app);
  bool DispatchThroughTables(unsigned id, Code code, CCmdUI* ui, bool queryOnly, unsigned notifyCode);
};

// The state of one command's user-interface element (a menu item, a toolbar
// button, a status pane) while its command-state handler runs.
class CCmdUI {
 public:
  virtual ~CCmdUI() = default;

  void Enable(bool on = true);
  void SetCheck(int check = 1);
  void SetText(const QString& text);

  // Offers the id to target's command-state handlers. With disableIfNoHandler,
  // an element whose handler did not enable or disable it is enabled exactly
  // when a command handler exists.
  bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler);

  unsigned m_nID = 0;
  int m_nIndex = 0;
  bool m_bEnableChanged = false;

 protected:
  // What each kind of element does with the state; nothing by default.
  virtual void ApplyEnable(bool) {}
  virtual void ApplyCheck(int) {}
  virtual void ApplyText(const QString&) {}
};
