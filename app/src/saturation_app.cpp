#include "app/saturation_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

#include "app/app_resources.h"
#include "parovik_version.h"
#include "platform/activation.h"
#include "platform/ids.h"
#include "platform/single_instance.h"
#include "ui/resource_ids.h"
#include "ui/saturation_dlg.h"

namespace {

// Status panes: the stretching message pane, then NUM, CAPS, SCRL and the clock.
const unsigned kIndicators[] = {0, rid::kPaneNum, rid::kPaneCaps, rid::kPaneScroll, rid::kPaneClock};
// Toolbar: exit, hide, calculator, About, with separators between.
const unsigned kButtons[] = {ids::kAppExit, 0, rid::kHide, 0, rid::kCalculator, 0, rid::kAbout};

// Qt's own texts (file dialogs, their questions, an edit's menu) in Russian
// like the rest of the program, whatever language the session has. Without
// the translations installed they stay Qt's English, and the program says so.
void InstallQtTranslations() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    return;
  }
  std::fprintf(stderr,
               "parovik: Qt's Russian translations (qtbase_ru.qm) are not installed: its dialogs speak English\n");
  delete translator;
}

}  // namespace

CSaturationApp::CSaturationApp() = default;
CSaturationApp::~CSaturationApp() = default;

bool CSaturationApp::InitInstance() {
  QApplication::setApplicationName(QStringLiteral("parovik"));
  // The desktop entry's id: Wayland compositors take the window's icon and name from it.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.parovik.Parovik"));
  QApplication::setApplicationVersion(QLatin1String(kParovikVersion));
  // Closing the window is the window's own business (it ends the loop itself).
  QApplication::setQuitOnLastWindowClosed(false);

  ResourceSet resources;
  AddAppResources(resources);
  InstallResources(std::move(resources));

  m_instance = std::make_unique<SingleInstance>(QString::fromLatin1(kMainWindowClass) + u'\n' + AppTitle());
  m_instance->OnActivationRequest([this](const QString& token) { BringMainWindowForward(token); });
  m_instance->SetTokenSource(&TokenToPassOn);
  const SingleInstance::Role role = m_instance->Claim();
  if (role == SingleInstance::Role::Secondary) return false;
  // A start always ends in a window: when the rule cannot be kept, say why.
  if (role == SingleInstance::Role::Alone)
    std::fprintf(stderr, "parovik: opening a window without the one-instance check: %s\n",
                 qUtf8Printable(m_instance->Problem()));
  else if (!m_instance->Problem().isEmpty())
    std::fprintf(stderr, "parovik: later starts will open windows of their own: %s\n",
                 qUtf8Printable(m_instance->Problem()));

  InstallQtTranslations();
  auto* dialog = new CSaturationDlg;
  SetMainWnd(dialog);
  const bool created = CreateMainDialog(dialog);
  if (!created) SetMainWnd(nullptr);
  return created;
}

void CSaturationApp::ExitInstance() {
  CWinApp::ExitInstance();  // the window first: it may still use the instance
  m_instance.reset();
}

bool CSaturationApp::CreateMainDialog(CSaturationDlg* dialog) {
  return dialog->Create(rid::kMainDialog, kIndicators, 5, kButtons, 7, rid::kMainDialog);
}
