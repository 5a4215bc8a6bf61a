/*
 * Fills a ResourceSet with everything the program's windows are built from: the string table,
 * accessible names, the main dialog template, the main and tray menus, the icon and the toolbar
 * bitmap, followed by the frame's own resources. AddAppResources runs the private helpers in a
 * fixed order, and InitInstance calls it once before InstallResources hands the set over, so
 * everything must be added in that one pass. The dialog, its menu, the icon and the bitmap all
 * share the id rid::kMainDialog and differ only in the kind of resource they are added as. All
 * literal texts are UTF-8 in the source and are converted when added.
 */
#include "app/app_resources.h"

#include <QIcon>
#include <QPixmap>

#include "frame/about_dialog.h"
#include "frame/frame_ids.h"
#include "parovik_version.h"
#include "platform/ids.h"
#include "ui/resource_ids.h"

#include "../resources/icon102.xpm"
#include "../resources/toolbar102.xpm"

namespace {

// Each id is paired with its text in a local array, so adding a string means adding one row; ids
// used by the platform layer (ids::) and by the program (rid::) sit side by side.
void AddStrings(ResourceSet& r) {
  const struct {
    unsigned id;
    const char* text;
  } strings[] = {
      {rid::kCalculate, "Произвести расчет"},
      {rid::kRestore, "Восстановление главного окна программы"},
      {rid::kHide, "Свернуть программу к часам\nСпрятать"},
      {rid::kTrayExit, "Выход из программы"},
      {rid::kCalculator, "Вызов стандартного калькулятора Windows"},
      {rid::kAbout, "О программе..\nО программе.."},
      {rid::kCopyResults, "Копировать результаты расчета в буфер обмена\nКопировать результаты"},
      {rid::kStatesTable, "Показать таблицу рассчитанных состояний\nТаблица состояний"},
      {rid::kDiagram, "Показать линию насыщения на диаграмме\nДиаграмма"},
      {ids::kIdleMessage, " "},
      {ids::kAppExit, "Выход из программы\nВыход"},
      {rid::kPaneCaps, "CAPS"},
      {rid::kPaneNum, "NUM"},
      {rid::kPaneScroll, "SCRL"},
      {rid::kPaneClock, "HH:MM "},
      {ids::kViewToolbar, "Показать/спрятать панель инструментов"},
      {ids::kViewStatusBar, "Показать/спрятать строку состояния"},
  };
  // fromUtf8 is needed because the Cyrillic literals are stored as UTF-8 bytes; the Latin-1 or
  // plain char constructors would garble them.
  for (const auto& s : strings) r.AddString(s.id, QString::fromUtf8(s.text));
  // The title and the About text are built at run time rather than listed in the array: one comes
  // from AppTitle(), the other joins a fixed prefix with the build's kParovikVersion.
  r.AddString(ids::kAppTitle, AppTitle());
  r.AddString(frameids::kAboutProgramString, QStringLiteral("Parovik, версия ") + QLatin1String(kParovikVersion));
}

// Wraps a control row so that the table below reads one line per control; the style defaults to 0
// for static labels and group boxes.
ControlTemplate Control(int id, ControlKind kind, const char* text, QRect rect, std::uint32_t style = 0) {
  return {id, kind, QString::fromUtf8(text), rect, style, 0};
}

void AddMainDialog(ResourceSet& r) {
  using namespace ctlstyle;
  DialogTemplate d;
  d.title = AppTitle();
  d.size = {249, 153};
  d.fontFamily = QStringLiteral("System");
  d.fontPointSize = 11;
  d.style =
      dlgstyle::kVisible | dlgstyle::kCaption | dlgstyle::kSysMenu | dlgstyle::kMinimizeBox | dlgstyle::kAppWindow;
  // The dialog names its menu by id, which must match the id AddMenus uses for the main menu.
  d.menuId = rid::kMainDialog;
  const std::uint32_t valueEdit = kBorder | kTabStop | kNoHideSel;  // no auto-scroll: input stops at the width
  const std::uint32_t resultEdit = kBorder | kReadOnly | kAutoHScroll | kTabStop;
  // Creation order, which is also the Tab order.
  d.controls = {
      Control(rid::kRadioTemperature, ControlKind::AutoRadioButton, "Температура", {53, 24, 54, 11}, kGroup | kTabStop),
      Control(rid::kRadioPressure, ControlKind::AutoRadioButton, "Давление", {53, 41, 43, 9}, kTabStop),
      Control(rid::kEditTemperature, ControlKind::Edit, "", {111, 21, 50, 12}, valueEdit | kGroup),
      Control(rid::kEditPressure, ControlKind::Edit, "", {111, 38, 50, 12}, valueEdit),
      Control(rid::kComboTemperatureUnit, ControlKind::DropDownList, "", {166, 21, 29, 42}, kVScroll | kTabStop),
      Control(rid::kComboPressureUnit, ControlKind::DropDownList, "", {166, 38, 29, 42}, kVScroll | kTabStop),
      Control(static_cast<int>(rid::kCalculate), ControlKind::PushButton, "  2. Нажмите здесь, чтобы выполнить расчет",
              {5, 60, 239, 14}, kTabStop | kLeftText),
      Control(rid::kEditHWater, ControlKind::Edit, "", {139, 81, 40, 12}, resultEdit),
      Control(rid::kEditHSteam, ControlKind::Edit, "", {139, 98, 40, 12}, resultEdit),
      Control(-1, ControlKind::Static, "Энтальпия насыщенной воды", {22, 83, 107, 8}),
      Control(-1, ControlKind::Static, "Энтальпия насыщенного пара", {22, 100, 109, 8}),
      Control(-1, ControlKind::Static, "кДж/кг", {188, 83, 35, 8}),
      Control(-1, ControlKind::Static, "кДж/кг", {188, 100, 35, 8}),
      Control(-1, ControlKind::GroupBox, "1. Выберите независимую переменную и задайте ее значение", {5, 3, 239, 52}),
      Control(rid::kEditSWater, ControlKind::Edit, "", {139, 115, 40, 12}, resultEdit),
      Control(rid::kEditSSteam, ControlKind::Edit, "", {139, 132, 40, 12}, resultEdit),
      Control(-1, ControlKind::Static, "Энтропия насыщенной воды", {22, 117, 107, 8}),
      Control(-1, ControlKind::Static, "Энтропия насыщенного пара", {22, 134, 109, 8}),
      Control(-1, ControlKind::Static, "кДж/(кг*K)", {188, 117, 50, 8}),  // Latin K
      Control(-1, ControlKind::Static, "кДж/(кг*K)", {188, 134, 50, 8}),
  };
  // The template is moved into the set, so d must not be used after this.
  r.AddDialog(rid::kMainDialog, std::move(d));
}

// The main menu goes under the dialog's id to match d.menuId; the tray menu gets its own id.
void AddMenus(ResourceSet& r) {
  using M = MenuItemTemplate;
  const auto T = [](const char* text) { return QString::fromUtf8(text); };
  MenuTemplate main;
  main.items = {
      M::Popup(T("&Программа"),
               {M::Item(T("&Спрятать"), rid::kHide), M::Separator(), M::Item(T("&Выход"), ids::kAppExit)}),
      M::Popup(T("&Вид"), {M::Item(T("&Строка состояния"), ids::kViewStatusBar),
                           M::Item(T("&Панель инструментов"), ids::kViewToolbar)}),
      M::Popup(T("&Приложения"), {M::Item(T("&Калькулятор"), rid::kCalculator)}),
      M::Popup(T("&Данные"),
               {M::Item(T("&Копировать результаты"), rid::kCopyResults, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
                M::Item(T("&Таблица состояний…"), rid::kStatesTable, QKeySequence(Qt::CTRL | Qt::Key_T)),
                M::Item(T("&Диаграмма…"), rid::kDiagram, QKeySequence(Qt::CTRL | Qt::Key_D))}),
      M::Popup(T("&?"), {M::Item(T("&О программе..."), rid::kAbout)}),
  };
  r.AddMenu(rid::kMainDialog, std::move(main));
  MenuTemplate tray;
  // The tray menu is one untitled popup, and its items are what the tray shows.
  tray.items = {M::Popup(QString(), {M::Item(T("Восстановить"), rid::kRestore), M::Separator(),
                                     M::Item(T("Выход"), rid::kTrayExit)})};
  r.AddMenu(rid::kTrayMenu, std::move(tray));
}

}  // namespace

// Besides the window title and the ids::kAppTitle string, this text is part of the single-instance
// key built in InitInstance, so changing it stops a new start from finding an instance of a build
// with the old title.
QString AppTitle() { return QStringLiteral("Расчет свойств воды и пара на линии насыщения"); }

// What a screen reader calls the controls nothing on screen labels, and the
// status panes (the message pane has id 0).
void AddAccessibleNames(ResourceSet& r) {
  const auto T = [](const char* text) { return QString::fromUtf8(text); };
  r.AddAccessibleName(rid::kComboTemperatureUnit, T("Единица температуры"));
  r.AddAccessibleName(rid::kComboPressureUnit, T("Единица давления"));
  r.AddAccessibleName(0, T("Подсказка"));
  r.AddAccessibleName(rid::kPaneNum, T("Num Lock"));
  r.AddAccessibleName(rid::kPaneCaps, T("Caps Lock"));
  r.AddAccessibleName(rid::kPaneScroll, T("Scroll Lock"));
  r.AddAccessibleName(rid::kPaneClock, T("Время"));
  // A lock's pane is empty while the lock is off.
  for (const unsigned lock : {rid::kPaneNum, rid::kPaneCaps, rid::kPaneScroll})
    r.AddAccessibleEmptyText(lock, T("выключен"));
}

// AddStrings runs first, so the About string and the title are in the set before the dialog and
// menus that refer to these resources by id.
void AddAppResources(ResourceSet& r) {
  AddStrings(r);
  AddAccessibleNames(r);
  AddMainDialog(r);
  AddMenus(r);
  // The icon and the bitmap are passed as factories, so their pixmaps are decoded from the XPM
  // data only when the set calls the lambda, not while it is being filled.
  r.AddIcon(rid::kMainDialog, [] {
    QIcon icon;
    // Both pixmaps go into one QIcon so that Qt can choose the size that fits each place the icon
    // is shown.
    icon.addPixmap(QPixmap(icon102_32_xpm));
    icon.addPixmap(QPixmap(icon102_16_xpm));
    return icon;
  });
  r.AddBitmap(rid::kMainDialog, [] { return QPixmap(toolbar102_xpm); });
  AddFrameResources(r);
}
