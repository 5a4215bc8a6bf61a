/*
 * Registers the About box's template in a resource set and shows it modally from there;
 * AddFrameResources must run before any Run, which asks DoModal for the same template id.
 */
#include "frame/about_dialog.h"

#include <cstdint>

#include "frame/frame_ids.h"
#include "platform/ids.h"

int CAboutDlg::Run(CWnd* parent) { return DoModal(frameids::kAboutTemplate, parent); }

void AddFrameResources(ResourceSet& resources) {
  DialogTemplate about;
  about.title = QStringLiteral("About Parovik");
  about.size = {275, 58};
  about.fontFamily = QStringLiteral("MS Sans Serif");
  about.fontPointSize = 8;
  about.style = dlgstyle::kCaption | dlgstyle::kSysMenu | dlgstyle::kModalFrame;
  // Read once, when the template is built: a program string added later never shows, and a missing
  // one leaves the line empty.
  const QString programLine = resources.String(frameids::kAboutProgramString).value_or(QString());
  constexpr std::uint32_t kOkStyle = ctlstyle::kTabStop | ctlstyle::kGroup;
  about.controls = {
      {102, ControlKind::Icon, {}, {11, 17, 20, 20}, 0, 102},
      {-1, ControlKind::Static, programLine, {40, 23, 119, 8}, 0, 0},
      {static_cast<int>(ids::kOk), ControlKind::DefPushButton, QStringLiteral("OK"), {218, 7, 50, 14}, kOkStyle, 0},
      {-1, ControlKind::Static, QStringLiteral("2026 год"), {40, 35, 44, 8}, 0, 0},
  };
  resources.AddDialog(frameids::kAboutTemplate, std::move(about));
}
