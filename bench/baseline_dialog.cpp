// The baseline for the start-up measurements: a bare Qt 6 dialog of the same
// size with the same widgets and the same Russian texts (menu bar, toolbar,
// status bar, a group box, two radio buttons, two edits with unit lists, a
// button, four result edits and their labels), and nothing behind it. The
// texts matter: shaping Cyrillic costs a bare dialog about a tenth more start
// than Latin on a machine with many fonts. With --clock, as the baseline of the
// idle measurements (bench/idle.sh), a one-second timer writes the time into
// the last pane, as a bare Qt clock does.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Baseline dialog"));
  dialog.setFixedSize(560, 412);
  auto* menu = new QMenuBar(&dialog);
  for (const char* title : {"&Программа", "&Вид", "&Приложения", "&?"})
    menu->addMenu(QString::fromUtf8(title))->addAction(QStringLiteral("&Выход"));
  menu->setGeometry(0, 0, 560, 22);
  auto* tools = new QToolBar(&dialog);
  for (int i = 0; i < 4; ++i) {
    QPixmap picture(16, 15);
    picture.fill(Qt::darkBlue);
    tools->addAction(QIcon(picture), QString());
  }
  tools->setGeometry(0, 22, 560, 26);
  auto* group = new QGroupBox(QStringLiteral("1. Выберите независимую переменную и задайте ее значение"), &dialog);
  group->setGeometry(10, 54, 540, 110);
  const char* radios[] = {"Температура", "Давление"};
  for (int i = 0; i < 2; ++i) {
    (new QRadioButton(QString::fromUtf8(radios[i]), &dialog))->setGeometry(110, 90 + 38 * i, 120, 24);
    (new QLineEdit(QStringLiteral("1000"), &dialog))->setGeometry(240, 86 + 38 * i, 110, 28);
    auto* units = new QComboBox(&dialog);
    units->addItems({QStringLiteral("Па"), QStringLiteral("кПа"), QStringLiteral("МПа")});
    units->setGeometry(360, 86 + 38 * i, 64, 28);
  }
  (new QPushButton(QStringLiteral("  2. Нажмите здесь, чтобы выполнить расчет"), &dialog))
      ->setGeometry(10, 172, 540, 32);
  for (int i = 0; i < 4; ++i) {
    (new QLabel(QStringLiteral("Энтальпия насыщенной воды"), &dialog))->setGeometry(50, 222 + 38 * i, 240, 22);
    auto* result = new QLineEdit(QStringLiteral("0"), &dialog);
    result->setReadOnly(true);
    result->setGeometry(300, 218 + 38 * i, 90, 28);
    (new QLabel(QStringLiteral("кДж/кг"), &dialog))->setGeometry(410, 222 + 38 * i, 100, 22);
  }
  auto* status = new QStatusBar(&dialog);
  QLabel* clock = nullptr;
  for (const char* pane : {" ", "NUM", "CAPS", "SCRL", "HH:MM "})
    status->addWidget(clock = new QLabel(QString::fromLatin1(pane)));
  status->setGeometry(0, 388, 560, 24);
  QTimer tick;
  if (app.arguments().contains(QStringLiteral("--clock"))) {
    QObject::connect(&tick, &QTimer::timeout, clock,
                     [clock] { clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
    tick.start(1000);
  }
  dialog.show();
  return app.exec();
}
