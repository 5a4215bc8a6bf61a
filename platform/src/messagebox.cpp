#include "platform/messagebox.h"

#include <QMessageBox>

#include "platform/app.h"
#include "platform/ids.h"
#include "platform/wnd.h"

namespace {

MessageBoxPresenter& Presenter() {
  static MessageBoxPresenter presenter;
  return presenter;
}

int ShowReal(const MessageBoxRequest& request) {
  QMessageBox box(request.kind == MessageBoxKind::Application ? QMessageBox::Warning : QMessageBox::NoIcon,
                  request.caption, request.text, QMessageBox::Ok, request.parent);
  box.exec();
  return static_cast<int>(ids::kOk);
}

}  // namespace

int ShowMessageBox(const MessageBoxRequest& request) {
  return Presenter() ? Presenter()(request) : ShowReal(request);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { Presenter() = std::move(presenter); }

int AfxMessageBox(const QString& text) {
  QWidget* parent = nullptr;
  if (CWinApp* app = CWinApp::Get(); app && app->m_pMainWnd && app->m_pMainWnd->IsWindowVisible())
    parent = app->m_pMainWnd->GetSafeHwnd();
  return ShowMessageBox({parent, text, ApplicationTitle(), MessageBoxKind::Application});
}
