#pragma once

// The diagram window as the rest of the program sees it. Its code lives in a
// module of its own (parovik_diagram), loaded on first use, so that Qt Charts
// and Qt Svg cost the program's start nothing; this interface is all the
// program and the module share.

#include <optional>

#include "diagram/diagram_state.h"

class QWidget;

class DiagramWindow {
 public:
  DiagramWindow() = default;
  DiagramWindow(const DiagramWindow&) = delete;
  DiagramWindow& operator=(const DiagramWindow&) = delete;
  virtual ~DiagramWindow() = default;

  // The top-level window («Диаграмма»); closing it (Esc) only hides it.
  virtual QWidget* Widget() = 0;
  // Marks the state (its tie line on T–s, its point on p–t), or none.
  virtual void SetState(std::optional<DiagramState> state) = 0;
};

// The module's one exported function: a new window, a child window of parent
// (deleted with it; with no parent the caller deletes the DiagramWindow), or
// null when the module was built for another interface version.
inline constexpr int kDiagramInterfaceVersion = 1;
inline constexpr char kDiagramFactoryName[] = "parovik_diagram_create";
extern "C" {
using DiagramFactory = DiagramWindow* (*)(int interfaceVersion, QWidget* parent);
}
