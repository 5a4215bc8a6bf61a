// One full calculation as the window performs it: range check, conversion to
// table units, the four property lookups and the partner lookup, converted
// back to the chosen unit. Inputs sweep the whole range in every unit.
//
// The floor to compare it with: the same inputs already in table units, one
// bisection of the key column and a plain linear interpolation of the same
// five values, with no range check, no conversion and no rounding.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The inputs of a sweep in table units (Pa, °C), converted before timing.
std::vector<double> InTableUnits(const std::vector<Input>& inputs, double (*convert)(double, std::string_view)) {
  std::vector<double> values;
  values.reserve(inputs.size());
  for (const Input& in : inputs) values.push_back(convert(in.value, in.unit));
  return values;
}

// One bisection for the interval (k[i], k[i+1]] holding x, then the five values
// interpolated linearly with one shared fraction.
using Column = double SaturationRow::*;
template <Column Key, Column... Values>
void BareBisection(benchmark::State& state, const std::vector<double>& xs) {
  const SaturationRow* const rows = SaturationTable;
  const SaturationRow* const last = rows + kSaturationRowCount - 1;
  std::size_t i = 0;
  for ([[maybe_unused]] auto _ : state) {
    const double x = xs[i++ % xs.size()];
    const SaturationRow* hi = std::partition_point(rows + 1, last, [x](const SaturationRow& r) { return r.*Key < x; });
    const SaturationRow* lo = hi - 1;
    const double fraction = (x - lo->*Key) / (hi->*Key - lo->*Key);
    double out[sizeof...(Values)] = {lo->*Values + fraction * (hi->*Values - lo->*Values)...};
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BareBisectionByPressure(benchmark::State& state) {
  BareBisection<&SaturationRow::p, &SaturationRow::hWater, &SaturationRow::hSteam, &SaturationRow::sWater,
                &SaturationRow::sSteam, &SaturationRow::t>(state, InTableUnits(PressureSweep(), ToPascal));
}

void BareBisectionByTemperature(benchmark::State& state) {
  BareBisection<&SaturationRow::t, &SaturationRow::hWater, &SaturationRow::hSteam, &SaturationRow::sWater,
                &SaturationRow::sSteam, &SaturationRow::p>(state, InTableUnits(TemperatureSweep(), ToCelsius));
}

}  // namespace

BENCHMARK(BareBisectionByPressure)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BareBisectionByTemperature)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(FullCalculationByPressure)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(FullCalculationByTemperature)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
