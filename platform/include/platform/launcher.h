#pragma once

#include <QStringList>

// Starts the first program of the list found on PATH, detached, with no
// argument and no shell; answers whether one started.
bool StartFirstProgram(const QStringList& candidates);
