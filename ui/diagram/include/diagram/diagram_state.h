#pragma once

// What the diagram marks: one calculated state in the diagram's own units.
// Plain C++, so that any part of the program may hold one without Qt Charts.

#include <optional>
#include <string_view>

#include "engine/state.h"

struct DiagramState {
  double temperature = 0;  // t, °C
  double pressure = 0;     // p, Pa
  double sWater = 0;       // s', kJ/(kg·K)
  double sSteam = 0;       // s'', kJ/(kg·K)
};

// A calculation's state (temperature and pressure in the units it was asked
// in) in °C and Pa; nothing for an unknown unit.
std::optional<DiagramState> DiagramStateOf(const SaturationState& state, std::string_view temperatureUnit,
                                           std::string_view pressureUnit);
