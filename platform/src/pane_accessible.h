#pragma once

class QLabel;
class QString;

// A status pane as a screen reader reads it. A screen reader reads a label
// by its name alone, so the name says what the pane is and what it shows
// ("Caps Lock: CAPS", "Время: 10:05:07"); while it shows nothing, what that
// means ("Caps Lock: выключен"), or just what it is. Its text is what it
// shows on screen (empty while a lock is off), read-only, with no caret.
// The pane's accessibleName() is what it is; whenEmpty may be empty. Call it
// before the label's accessible is first asked for (setting a name asks).
void ReadAsStatusPane(QLabel* label, const QString& whenEmpty);
// Tells assistive technology that what the pane says has changed; call it
// after changing what the label shows or its name.
void StatusPaneChanged(QLabel* label);
