/*
 * Finds the diagram module among the candidate paths, loads it with QLibrary, resolves its factory
 * and asks for a window of this interface version. DiagramHost calls this only when a window is
 * first needed, keeps the last state and hands it to each new window.
 */
#include "diagram/diagram_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Set by tests and benchmarks only.
QString& ExplicitModulePath() {
  // A function-local static, empty until SetDiagramModulePath sets it.
  static QString path;
  return path;
}

QString LoadError(const QString& reason) { return QStringLiteral("Не удалось загрузить диаграмму: %1").arg(reason); }

}  // namespace

void SetDiagramModulePath(const QString& path) { ExplicitModulePath() = path; }

QStringList DiagramModuleCandidates() {
  // An explicit path is the only candidate, with no fallback search.
  if (!ExplicitModulePath().isEmpty()) return {ExplicitModulePath()};
  // HS_DIAGRAM_MODULE_DIR is bin -> libdir/parovik as installed, relative, so
  // the installed tree may live under any prefix.
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString file = QStringLiteral(HS_DIAGRAM_MODULE_FILE);
  // Next to the program first, then the installed place, both relative to the program's folder.
  return {programDir.filePath(file),
          QDir::cleanPath(programDir.filePath(QStringLiteral(HS_DIAGRAM_MODULE_DIR) + QLatin1Char('/') + file))};
}

DiagramWindow* LoadDiagramWindow(QWidget* parent, QString* error) {
  const QStringList candidates = DiagramModuleCandidates();
  QString path;
  for (const QString& candidate : candidates) {
    // The first existing file wins; if it then fails to load, the search ends rather than trying
    // the next.
    if (QFileInfo(candidate).isFile()) {
      path = candidate;
      break;
    }
  }
  if (path.isEmpty()) {
    if (error)
      *error = LoadError(QStringLiteral("нет файла модуля (искали: %1).").arg(candidates.join(QStringLiteral(", "))));
    return nullptr;
  }
  // Never unloaded: the window's code must outlive every window it made.
  QLibrary library(path);
  if (!library.load()) {
    if (error) *error = LoadError(library.errorString());
    return nullptr;
  }
  // Resolved by its plain name, as the factory is exported with C linkage.
  const auto factory = reinterpret_cast<DiagramFactory>(library.resolve(kDiagramFactoryName));
  if (!factory) {
    if (error)
      *error = LoadError(QStringLiteral("в модуле %1 нет функции %2.").arg(path, QLatin1String(kDiagramFactoryName)));
    return nullptr;
  }
  DiagramWindow* window = factory(kDiagramInterfaceVersion, parent);
  // The factory returns null for a version mismatch, which is the reason given.
  if (!window && error) *error = LoadError(QStringLiteral("модуль %1 от другой версии программы.").arg(path));
  return window;
}

DiagramHost::~DiagramHost() { Destroy(); }

// A window with a parent goes with it; one without is ours.
void DiagramHost::Destroy() {
  // QPointer nulls widget_ once the window is deleted, as with its parent; a parented window is
  // left for the parent.
  if (!widget_ || widget_->parent()) return;
  delete window_;
  window_ = nullptr;
}

QWidget* DiagramHost::Make(QString* error) {
  if (!widget_) {
    window_ = LoadDiagramWindow(nullptr, error);
    if (!window_) return nullptr;
    widget_ = window_->Widget();
    // A new window gets the state set before it existed.
    window_->SetState(state_);
  }
  return widget_;
}

bool DiagramHost::Show(QWidget* parent, QString* error) {
  if (!widget_) {
    window_ = LoadDiagramWindow(parent, error);
    if (!window_) return false;
    widget_ = window_->Widget();
    window_->SetState(state_);
  }
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
  return true;
}

void DiagramHost::SetState(std::optional<DiagramState> state) {
  state_ = state;
  // Before the window exists, or after it was deleted, only the stored state changes.
  if (widget_) window_->SetState(state_);
}
