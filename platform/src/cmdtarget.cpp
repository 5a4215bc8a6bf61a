/*
 * Routes command and update requests through a chain of message maps, where each map links to its
 * base's map. The first entry that matches the kind, the id range and the notify code wins.
 * DoUpdate asks a target to update one item and can enable that item according to whether a
 * command handler exists.
 */
#include "platform/cmdtarget.h"

namespace {
CCmdTarget* g_application = nullptr;
}  // namespace

CCmdTarget* CCmdTarget::Application() { return g_application; }

void CCmdTarget::SetApplication(CCmdTarget* app) { g_application = app; }

const MessageMap* CCmdTarget::ThisMessageMap() {
  // This is the root map, with no base and no entries, so the walk through the maps ends here.
  static const MessageMap map{nullptr, {}};
  return &map;
}

bool CCmdTarget::DispatchThroughTables(unsigned id, Code code, CCmdUI* ui, bool queryOnly, unsigned notifyCode) {
  const auto kind = code == Code::Command ? MessageMapEntry::Kind::Command : MessageMapEntry::Kind::Update;
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry& entry : map->entries) {
      // The id range is inclusive: first 100 and last 105 take id 103 as well as 100 and 105.
      if (entry.kind != kind || id < entry.first || id > entry.last) continue;
      if (kind == MessageMapEntry::Kind::Command && entry.notifyCode != notifyCode) continue;
      // With queryOnly set, nothing is called, but a match still returns true; DoUpdate relies on
      // this to probe for a command handler.
      if (!queryOnly) entry.call(*this, id, ui);
      return true;
    }
  }
  return false;
}

bool CCmdTarget::OnCmdMsg(unsigned id, Code code, CCmdUI* ui, bool queryOnly, unsigned notifyCode) {
  return DispatchThroughTables(id, code, ui, queryOnly, notifyCode);
}

void CCmdUI::Enable(bool on) {
  m_bEnableChanged = true;
  ApplyEnable(on);
}
void CCmdUI::SetCheck(int check) { ApplyCheck(check); }
void CCmdUI::SetText(const QString& text) { ApplyText(text); }

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
  if (target == nullptr) return false;
  // The flag is cleared first so that only an Enable made by the update handler counts; if no
  // handler enabled the item, it is enabled exactly when a command handler exists.
  m_bEnableChanged = false;
  const bool handled = target->OnCmdMsg(m_nID, CCmdTarget::Code::Update, this);
  if (disableIfNoHandler && !m_bEnableChanged)
    Enable(target->OnCmdMsg(m_nID, CCmdTarget::Code::Command, this, /*queryOnly=*/true));
  return handled;
}
