// Shows the window «Диаграмма» with a marked state, as the program would, for
// screenshots: --dark gives it a dark palette (Fusion style), as a dark desktop
// does; --state=no leaves it without a state.
#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

#include <cstring>

#include "diagram/diagram_loader.h"

int main(int argc, char** argv) {
  bool dark = false;
  bool state = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dark") == 0) dark = true;
    if (std::strcmp(argv[i], "--state=no") == 0) state = false;
  }
  QApplication application(argc, argv);
  if (dark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    QApplication::setPalette(palette);
  }
  SetDiagramModulePath(QStringLiteral(HS_TEST_DIAGRAM_MODULE));
  DiagramHost host;
  if (state) host.SetState(DiagramState{212.385, 2000000, 2.447, 6.34});
  QString error;
  if (!host.Show(nullptr, &error)) {
    QMessageBox::warning(nullptr, QStringLiteral("Диаграмма"), error);
    return 1;
  }
  host.Window()->Widget()->move(20, 20);
  QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
  return QApplication::exec();
}
