#pragma once

// What assistive technology is told about our windows and edits, where Qt
// 6.4 on its own tells it something else than what the user has:
//  - a top-level window with no owner is a frame (a screen reader looks for
//    the status bar in a frame); a window of an owner's stays a dialog; a
//    minimised window keeps its title as its name;
//  - an edit reads its text as one run of attributes (Qt reports empty
//    runs, and a screen reader walking them stops a character short);
//  - a focus event for a widget that no longer has the focus when it is sent
//    is dropped (Qt sends it at the end of a focus change even when a handler
//    of that change moved the focus elsewhere);
//  - the active window and the focus are told once Qt's bridge to the screen
//    reader has joined, in case they came before it.
// Installed once, before the first window is made.
void InstallAccessibility();
