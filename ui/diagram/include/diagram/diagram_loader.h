#pragma once

// Loads the diagram module on first use. It is looked for next to the
// program (the build tree) and then where it is installed, at a path relative
// to the program's folder fixed at build time, so a moved installation still
// finds it.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "diagram/diagram_state.h"
#include "diagram/diagram_window.h"

// Tests and benchmarks name the module file themselves; an empty path returns
// to the search.
void SetDiagramModulePath(const QString& path);
// Where the module is looked for, in order.
QStringList DiagramModuleCandidates();

// A new diagram window (see DiagramFactory for who owns it), or null with a
// Russian message for the user in *error («Не удалось загрузить диаграмму: …»).
DiagramWindow* LoadDiagramWindow(QWidget* parent, QString* error);

// The main window's handle on its diagram: keeps the last state from the
// first calculation on, and makes the window (loading the module) only when
// it is first shown.
class DiagramHost {
 public:
  DiagramHost() = default;
  DiagramHost(const DiagramHost&) = delete;
  DiagramHost& operator=(const DiagramHost&) = delete;
  ~DiagramHost();

  // Shows and raises the window, making it a child window of parent the first
  // time (and again if it was deleted). False, with *error, when the module
  // cannot be loaded.
  bool Show(QWidget* parent, QString* error);
  // The window's widget, made first (a window of its own, with no parent, that
  // the host deletes) if there is none; not shown. Null, with *error, when the
  // module cannot be loaded.
  QWidget* Make(QString* error);
  // Deletes the window if it is the host's own; the state stays.
  void Destroy();
  // Cheap before the window exists: the state is kept and handed over later.
  void SetState(std::optional<DiagramState> state);
  // The window, or null until it is made (or after it was deleted).
  DiagramWindow* Window() const { return widget_ ? window_ : nullptr; }

 private:
  std::optional<DiagramState> state_;
  DiagramWindow* window_ = nullptr;
  QPointer<QWidget> widget_;
};
