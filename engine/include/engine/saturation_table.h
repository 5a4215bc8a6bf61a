#pragma once

// The built-in saturation line of water: 362 states from 610.8 Pa / 0 °C up to
// the critical state at 22115000 Pa / 374.12 °C. Constant data, initialised at
// compile time, so any code may read it at any moment without locking.

// Column positions within a row; lookups name their key and value columns by these.
enum SaturationColumn : int {
  COLUMN_P = 0,        // saturation pressure, Pa
  COLUMN_T = 1,        // saturation temperature, °C
  COLUMN_V_WATER = 2,  // v', m³/kg
  COLUMN_V_STEAM = 3,  // v'', m³/kg
  COLUMN_H_WATER = 4,  // h', kJ/kg
  COLUMN_H_STEAM = 5,  // h'', kJ/kg
  COLUMN_S_WATER = 6,  // s', kJ/(kg·K)
  COLUMN_S_STEAM = 7,  // s'', kJ/(kg·K)
  COLUMN_COUNT = 8,
};

struct SaturationRow {
  double p;
  double t;
  double vWater;
  double vSteam;
  double hWater;
  double hSteam;
  double sWater;
  double sSteam;

  // Value at a column position; positions outside 0..7 have no value.
  constexpr double Column(int position) const noexcept {
    switch (position) {
      case COLUMN_P:
        return p;
      case COLUMN_T:
        return t;
      case COLUMN_V_WATER:
        return vWater;
      case COLUMN_V_STEAM:
        return vSteam;
      case COLUMN_H_WATER:
        return hWater;
      case COLUMN_H_STEAM:
        return hSteam;
      case COLUMN_S_WATER:
        return sWater;
      case COLUMN_S_STEAM:
        return sSteam;
      default:
        return 0.0;
    }
  }
};

inline constexpr int kSaturationRowCount = 362;

extern const SaturationRow SaturationTable[kSaturationRowCount];
