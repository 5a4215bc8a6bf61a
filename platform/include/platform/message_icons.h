#pragma once

// Message boxes' icons drawn for the screen they are on. Qt's own styles
// (Fusion, Windows) give the warning, information, error and question icons
// as one 32-pixel picture, which a box at scale 2 draws blown up and
// blurred. Where the desktop's icon theme has its own (scalable, or in many
// sizes) it is kept; else these, drawn as shapes at every size asked for.

// Makes the application's style answer with them; once per application,
// after QApplication is made (later calls do nothing).
void UseSharpMessageIcons();
