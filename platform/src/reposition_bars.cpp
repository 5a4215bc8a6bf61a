// The layout of a window's control bars: each child window in the id range
// is offered what is left of the client rectangle, in the order of the
// children, and the bars among them take their strips.

#include "platform/wnd.h"

QRect CWnd::RepositionBars(unsigned first, unsigned last, bool queryOnly) {
  QWidget* client = ClientWidget();
  if (client == nullptr) return {};
  QRect left = client->rect();
  for (QObject* child : client->children()) {
    CWnd* wnd = FromWidget(qobject_cast<QWidget*>(child));
    if (wnd == nullptr) continue;
    const unsigned id = wnd->GetDlgCtrlID();
    if (id < first || id > last) continue;
    wnd->OnSizeParent(left, queryOnly);
  }
  return left;
}
