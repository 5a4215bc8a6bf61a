#pragma once

// The program's resources kept as data: a string table, dialog templates,
// menus, icons and bitmaps, looked up by numeric id. One resource set is
// current at a time; the application installs its own at start-up and tests
// install theirs.

#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

enum class ControlKind {
  Static,    // text label
  Icon,      // picture of an icon resource (text holds nothing, iconId names it)
  GroupBox,  // frame with a title, holding the controls inside it; a picture to the mouse where it holds none
  PushButton,
  DefPushButton,  // the button Enter presses
  AutoRadioButton,
  Edit,
  DropDownList,  // combo box without an edit field
};

// Control style bits that change behaviour.
namespace ctlstyle {
inline constexpr std::uint32_t kTabStop = 0x0001;
inline constexpr std::uint32_t kGroup = 0x0002;  // starts a group (radio buttons, arrow keys)
inline constexpr std::uint32_t kBorder = 0x0004;
inline constexpr std::uint32_t kReadOnly = 0x0008;
inline constexpr std::uint32_t kAutoHScroll = 0x0010;  // without it, input stops at the visible width
inline constexpr std::uint32_t kNoHideSel = 0x0020;
inline constexpr std::uint32_t kLeftText = 0x0040;  // button text aligned left
inline constexpr std::uint32_t kVScroll = 0x0080;
inline constexpr std::uint32_t kSort = 0x0100;
}  // namespace ctlstyle

struct ControlTemplate {
  int id = -1;  // -1: a control nobody addresses
  ControlKind kind = ControlKind::Static;
  QString text;
  QRect rect;  // dialog units
  std::uint32_t style = 0;
  unsigned iconId = 0;
};

// Window style of a dialog template.
namespace dlgstyle {
inline constexpr std::uint32_t kVisible = 0x0001;
inline constexpr std::uint32_t kCaption = 0x0002;
inline constexpr std::uint32_t kSysMenu = 0x0004;
inline constexpr std::uint32_t kMinimizeBox = 0x0008;
inline constexpr std::uint32_t kModalFrame = 0x0010;
inline constexpr std::uint32_t kAppWindow = 0x0020;  // own task-bar button
}  // namespace dlgstyle

struct DialogTemplate {
  QString title;
  QSize size;  // dialog units
  QString fontFamily;
  int fontPointSize = 8;
  std::uint32_t style = 0;
  unsigned menuId = 0;
  std::vector<ControlTemplate> controls;  // creation order, which is also the Tab order
};

struct MenuItemTemplate {
  QString text;  // "&" marks the mnemonic
  unsigned id = 0;
  bool separator = false;
  std::vector<MenuItemTemplate> popup;  // non-empty: this entry opens a nested popup
  // Keys that choose the item from anywhere in the window (its accelerator);
  // shown beside the item.
  QKeySequence shortcut;

  static MenuItemTemplate Item(QString text, unsigned id, const QKeySequence& shortcut = {}) {
    return {std::move(text), id, false, {}, shortcut};
  }
  static MenuItemTemplate Separator() { return {{}, 0, true, {}, {}}; }
  static MenuItemTemplate Popup(QString text, std::vector<MenuItemTemplate> items) {
    return {std::move(text), 0, false, std::move(items), {}};
  }
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> items;  // for a menu bar, its popups; for a context menu, one popup
};

class ResourceSet {
 public:
  void AddString(unsigned id, QString text) { strings_[id] = std::move(text); }
  void RemoveString(unsigned id) { strings_.erase(id); }
  void AddDialog(unsigned id, DialogTemplate dialog) { dialogs_[id] = std::move(dialog); }
  void AddMenu(unsigned id, MenuTemplate menu) { menus_[id] = std::move(menu); }
  // Images are made on demand: pixmaps need a running GUI application.
  void AddIcon(unsigned id, std::function<QIcon()> make) { icons_[id] = std::move(make); }
  void AddBitmap(unsigned id, std::function<QPixmap()> make) { bitmaps_[id] = std::move(make); }
  // What assistive technology calls a control or a status pane by id, where
  // nothing on screen labels it (a pane's id 0 is the message pane).
  void AddAccessibleName(unsigned id, QString name) { accessibleNames_[id] = std::move(name); }
  // What a status pane says after its name while it shows nothing (a lock
  // that is off), by the pane's id; without it the pane says its name alone.
  void AddAccessibleEmptyText(unsigned id, QString text) { accessibleEmptyTexts_[id] = std::move(text); }

  std::optional<QString> String(unsigned id) const;
  const DialogTemplate* Dialog(unsigned id) const;
  const MenuTemplate* Menu(unsigned id) const;
  QIcon Icon(unsigned id) const;      // null when missing
  QPixmap Bitmap(unsigned id) const;  // null when missing
  std::optional<QString> AccessibleName(unsigned id) const;
  std::optional<QString> AccessibleEmptyText(unsigned id) const;

 private:
  std::map<unsigned, QString> strings_;
  std::map<unsigned, DialogTemplate> dialogs_;
  std::map<unsigned, MenuTemplate> menus_;
  std::map<unsigned, std::function<QIcon()>> icons_;
  std::map<unsigned, std::function<QPixmap()>> bitmaps_;
  std::map<unsigned, QString> accessibleNames_;
  std::map<unsigned, QString> accessibleEmptyTexts_;
};

// The current resource set (empty until one is installed).
ResourceSet& Resources();
void InstallResources(ResourceSet resources);

// String lookup with the length limit of the original string loader (255
// characters); nullopt when the id has no string.
std::optional<QString> LoadString(unsigned id);
// The application title (string 57344), the caption of every message box.
QString ApplicationTitle();

// The part of a command string before its first "\n" (the status prompt) and
// the part between the first and the second "\n" (the tooltip).
QString PromptPart(const QString& text);
QString TooltipPart(const QString& text);
