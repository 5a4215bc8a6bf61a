#pragma once

class QLabel;

// A status pane as a screen reader reads it: its accessible name says what it
// shows (Num Lock, the time), its text is what it shows now (empty while a
// lock is off, as on screen). Qt's label would read its text as its name.
void ReadAsStatusPane(QLabel* label);
