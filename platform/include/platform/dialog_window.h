#pragma once

// A dialog's top-level window: an optional menu bar over a client area that
// holds the controls. Its keys and its accept and reject requests become
// commands posted to the window object that owns it.

#include <QDialog>
#include <QRect>
#include <QSize>

class CWnd;
class QMenuBar;

class DialogWindow : public QDialog {
  Q_OBJECT

 public:
  DialogWindow(CWnd* owner, QWidget* parent);

  QWidget* Client() const { return client_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  void SetMenuBar(QMenuBar* bar);
  // Sets the client area's size; the window is fixed to it plus the menu bar.
  void SetClientSize(const QSize& size);
  // The whole window (menu bar and client area), in screen coordinates.
  QRect WindowRect() const;
  void SetWindowRect(const QRect& rect);

  void accept() override;
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  CWnd* owner_;
  QWidget* client_;
  QMenuBar* menuBar_ = nullptr;
};
