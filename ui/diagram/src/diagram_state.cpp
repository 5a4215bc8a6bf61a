/*
 * Converts a calculation's temperature and pressure to °C and Pa, keeping its two entropies as
 * they are.
 */
#include "diagram/diagram_state.h"

#include "engine/lookup.h"
#include "engine/units.h"

std::optional<DiagramState> DiagramStateOf(const SaturationState& state, std::string_view temperatureUnit,
                                           std::string_view pressureUnit) {
  const double t = ToCelsius(state.temperature, temperatureUnit);
  const double p = ToPascal(state.pressure, pressureUnit);
  // NO_VALUE marks a unit the conversion does not know.
  if (t == NO_VALUE || p == NO_VALUE) return std::nullopt;
  return DiagramState{t, p, state.sWater, state.sSteam};
}
