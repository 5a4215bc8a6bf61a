/*
 * Sets up a test main window and application, and the resources they load. TestApp's message map
 * sends three command ids to OnAppCommand. TestDlg's map sends a command range and one lone id to
 * OnDialogCommand, and adds state handlers for the nested item and the clock pane. Each map chains
 * to its base class's map. InstallTestResources has to run before CreateDefault, because Create
 * looks up template, menu and bitmap 500 and the strings for the indicator and button ids.
 */
#include "test_dialog.h"

#include <QPainter>
#include <QPixmap>

#include "frame/about_dialog.h"
#include "platform/ids.h"
#include "platform/resources.h"

using namespace testids;

// CreateDefault passes this array with a count of 5, so that count must change along with its
// size.
const unsigned kTestIndicators[5] = {0, 59138, 59137, 59139, kClockPane};
// Mixes ids handled by the dialog, by the application, by neither, and one handled but without a
// string; CreateDefault passes a count of 9.
const unsigned kTestButtons[9] = {ids::kAppExit, 0, kDialogCommand, 0, kAppCommand, kNoHandler, 0, 40003, kNoString};

// These statics belong to the class, so they keep counting across every TestDlg created in the
// process.
int TestDlg::liveCount = 0;
std::vector<unsigned> TestDlg::commands;
int TestDlg::nestedUpdates = 0;
int TestDlg::clockUpdates = 0;

const MessageMap* TestApp::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommandRange<&TestApp::OnAppCommand>(kAppCommand, kAppCommand),
      OnCommandRange<&TestApp::OnAppCommand>(kBothCommand, kBothCommand),
      OnCommandRange<&TestApp::OnAppCommand>(kLowCommand, kLowCommand),
  };
  // Chaining to CWinApp's map lets ids not listed here go on to the base class's entries.
  static const MessageMap map{&CWinApp::ThisMessageMap, entries};
  return &map;
}

const MessageMap* TestDlg::ThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnCommandRange<&TestDlg::OnDialogCommand>(kDialogCommand, kBothCommand),
      OnCommandRange<&TestDlg::OnDialogCommand>(kNoString, kNoString),
      OnUpdate<&TestDlg::OnUpdateNested>(kNestedFirst),
      OnUpdate<&TestDlg::OnUpdateClock>(kClockPane),
  };
  static const MessageMap map{&CModelessMain::ThisMessageMap, entries};
  return &map;
}

bool TestDlg::CreateDefault() { return Create(kTemplate, kTestIndicators, 5, kTestButtons, 9, kBitmap); }

void InstallTestResources(bool withIcon, unsigned omitString) {
  ResourceSet r;
  r.AddString(kTitle, QStringLiteral("Проверочное окно"));
  r.AddString(frameids::kAboutProgramString, QStringLiteral("Проверочное окно, версия 0"));
  r.AddString(ids::kIdleMessage, QStringLiteral(" "));
  r.AddString(kDialogCommand, QStringLiteral("Команда диалога\nДиалог"));
  r.AddString(kAppCommand, QStringLiteral("Команда приложения"));
  // This string has a third newline-separated part after the prompt and the short text.
  r.AddString(kBothCommand, QStringLiteral("Общая команда\nОбщая\nлишнее"));
  r.AddString(kNoHandler, QStringLiteral("Ничья команда\nНичья"));
  r.AddString(ids::kAppExit, QStringLiteral("Выход из программы\nВыход"));
  r.AddString(40003, QStringLiteral("О программе..\nО программе.."));
  r.AddString(ids::kViewToolbar, QStringLiteral("Показать/спрятать панель инструментов"));
  r.AddString(ids::kViewStatusBar, QStringLiteral("Показать/спрятать строку состояния"));
  r.AddString(59137, QStringLiteral("CAPS"));
  r.AddString(59138, QStringLiteral("NUM"));
  r.AddString(59139, QStringLiteral("SCRL"));
  r.AddString(kClockPane, QStringLiteral("HH:MM "));

  DialogTemplate dialog;
  dialog.title = QStringLiteral("Проверочное окно");
  dialog.size = {200, 80};
  dialog.fontFamily = QStringLiteral("System");
  dialog.fontPointSize = 11;
  dialog.style = dlgstyle::kVisible | dlgstyle::kCaption | dlgstyle::kSysMenu | dlgstyle::kMinimizeBox;
  dialog.menuId = kTemplate;
  dialog.controls = {
      {kLabel, ControlKind::Static, QStringLiteral("Значение:"), {5, 8, 50, 8}, 0, 0},
      {kEdit, ControlKind::Edit, QStringLiteral("1.5"), {60, 6, 60, 12}, ctlstyle::kTabStop | ctlstyle::kBorder, 0},
      {kButton, ControlKind::PushButton, QStringLiteral("Кнопка"), {5, 30, 80, 14}, ctlstyle::kTabStop, 0},
  };
  r.AddDialog(kTemplate, dialog);

  MenuTemplate menu;
  menu.items = {
      MenuItemTemplate::Popup(QStringLiteral("&Файл"),
                              {MenuItemTemplate::Item(QStringLiteral("&Диалог"), kDialogCommand),
                               MenuItemTemplate::Item(QStringLiteral("&Приложение"), kAppCommand),
                               MenuItemTemplate::Item(QStringLiteral("&Ничья"), kNoHandler),
                               MenuItemTemplate::Item(QStringLiteral("&Системная"), kSystemRange),
                               MenuItemTemplate::Item(QStringLiteral("&Прочая системная"), kPastSystemPrompts),
                               MenuItemTemplate::Separator(),
                               MenuItemTemplate::Popup(QStringLiteral("&Вложенное"),
                                                       {MenuItemTemplate::Item(QStringLiteral("&Первое"),
                                                                               kNestedFirst)}),
                               MenuItemTemplate::Item(QStringLiteral("&Выход"), ids::kAppExit)}),
      MenuItemTemplate::Popup(QStringLiteral("&Вид"),
                              {MenuItemTemplate::Item(QStringLiteral("&Строка состояния"), ids::kViewStatusBar),
                               MenuItemTemplate::Item(QStringLiteral("&Панель инструментов"), ids::kViewToolbar)}),
      MenuItemTemplate::Popup(QStringLiteral("&?"), {MenuItemTemplate::Item(QStringLiteral("&О программе..."), 40003)}),
  };
  r.AddMenu(kTemplate, menu);

  r.AddBitmap(kBitmap, [] {
    // The strip has six 16-wide cells, each with a square inset by 2 pixels; cell 5, for example,
    // is filled from x 82 to 94.
    QPixmap strip(16 * 6, 15);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::darkCyan, Qt::magenta};
    for (int i = 0; i < 6; ++i) painter.fillRect(i * 16 + 2, 2, 12, 11, colours[i]);
    return strip;
  });
  // With withIcon false, the window is built with no icon for template 500.
  if (withIcon)
    r.AddIcon(kTemplate, [] {
      QPixmap picture(32, 32);
      picture.fill(Qt::blue);
      return QIcon(picture);
    });
  AddFrameResources(r);
  // Removal comes after AddFrameResources, so omitString can also drop one of the frame's own
  // strings.
  if (omitString != 0) r.RemoveString(omitString);
  // The set is moved in, so r must not be used after this call.
  InstallResources(std::move(r));
}
