#pragma once

// The controls of a dialog template, made as Qt widgets in the dialog's
// client area: placed in dialog units, tab order and focus as the template
// says, named for a screen reader from the layout and the resources, and
// telling the dialog what the user does through one callback.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "platform/dialog_units.h"
#include "platform/resources.h"

// A control's notification: the control, its id and the code (a click, a
// lost focus, a new selection).
using ControlNotify = std::function<void(QWidget* control, unsigned id, unsigned notifyCode)>;

struct DialogControls {
  std::map<int, QPointer<QWidget>> byId;
  std::vector<QPointer<QWidget>> inOrder;  // the template's order, which is also the Tab order
};

// Makes the template's controls in client (a control inside a group box's
// frame in the group box); answers them by control id and in order.
DialogControls CreateDialogControls(const DialogTemplate& dialog, QWidget* client, const DialogUnits& units,
                                    const ControlNotify& notify);

// Makes an edit read-only or editable; a read-only edit shows the window's
// background, as on the desktop the program came from.
void SetEditReadOnly(QWidget* edit, bool readOnly);
