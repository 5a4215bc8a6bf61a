// One full calculation as the window performs it: range check, conversion to
// table units, the four property lookups and the partner lookup, converted
// back to the chosen unit. Inputs sweep the whole range in every unit.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/lookup.h"
#include "engine/saturation_table.h"
#include "engine/units.h"

namespace {

struct Input {
  double value;
  std::string_view unit;
  std::string_view partnerUnit;
};

constexpr int kSweep = 1024;

std::vector<Input> PressureSweep() {
  const std::string_view units[] = {UNIT_PASCAL, UNIT_KILOPASCAL, UNIT_MEGAPASCAL};
  const double toUnit[] = {1.0, 0.001, 0.000001};
  const double lo = SaturationTable[0].p;
  const double hi = SaturationTable[kSaturationRowCount - 1].p;
  std::vector<Input> inputs;
  for (int i = 0; i < kSweep; ++i) {
    const double p = lo + (hi - lo) * i / (kSweep - 1);
    inputs.push_back({p * toUnit[i % 3], units[i % 3], i % 2 ? UNIT_KELVIN : UNIT_CELSIUS});
  }
  return inputs;
}

std::vector<Input> TemperatureSweep() {
  const double hi = SaturationTable[kSaturationRowCount - 1].t;
  std::vector<Input> inputs;
  for (int i = 0; i < kSweep; ++i) {
    const double t = hi * i / (kSweep - 1);
    const bool kelvin = i % 2;
    inputs.push_back({kelvin ? t + 273.15 : t, kelvin ? UNIT_KELVIN : UNIT_CELSIUS,
                      i % 3 == 0 ? UNIT_PASCAL : (i % 3 == 1 ? UNIT_KILOPASCAL : UNIT_MEGAPASCAL)});
  }
  return inputs;
}

const RangeReporter kIgnore = [](const std::string&) {};

void FullCalculationByPressure(benchmark::State& state) {
  const std::vector<Input> inputs = PressureSweep();
  std::size_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    const Input& in = inputs[i++ % inputs.size()];
    if (!CheckPressureRange(in.value, in.unit, kIgnore)) continue;
    const double p = ToPascal(in.value, in.unit);
    double out[5] = {HWaterByPressure(p), HSteamByPressure(p), SWaterByPressure(p), SSteamByPressure(p),
                     FromCelsius(TemperatureByPressure(p), in.partnerUnit)};
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void FullCalculationByTemperature(benchmark::State& state) {
  const std::vector<Input> inputs = TemperatureSweep();
  std::size_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    const Input& in = inputs[i++ % inputs.size()];
    if (!CheckTemperatureRange(in.value, in.unit, kIgnore)) continue;
    const double t = ToCelsius(in.value, in.unit);
    double out[5] = {HWaterByTemperature(t), HSteamByTemperature(t), SWaterByTemperature(t), SSteamByTemperature(t),
                     FromPascal(PressureByTemperature(t), in.partnerUnit)};
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(FullCalculationByPressure)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(FullCalculationByTemperature)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
