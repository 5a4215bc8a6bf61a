// The diagram module's entry point: QLibrary resolves this one function.
#include <QtGlobal>

#include "diagram/diagram_window.h"
#include "diagram_widget.h"

extern "C" Q_DECL_EXPORT DiagramWindow* parovik_diagram_create(int interfaceVersion, QWidget* parent) {
  if (interfaceVersion != kDiagramInterfaceVersion) return nullptr;
  return new DiagramWidget(parent);
}
