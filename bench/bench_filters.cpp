// Cost of one Process call per filter class, and of one design, as a
// baseline for work on the engine's speed. Input is a fixed pseudo-random
// block so the loop cannot fold constants; each output is kept alive.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "Biquad.h"
#include "HalfbandDecimator.h"
#include "HalfbandFir.h"
#include "HighShelfSection.h"
#include "LowShelfSection.h"

namespace
{
// The block length must stay a power of two, because the loops wrap their index with & (kBlock -
// 1): for example, 1023 + 1 = 1024 masks back to 0.
constexpr std::size_t kBlock = 1024;

const std::array<double, kBlock>& Input()
{
  // The block is built once, on the first call, and the guarded static makes that safe across
  // threads. Each value is the top 24 bits of a fixed-seed linear congruential step, scaled into
  // [-0.5, 0.5), so every run sees the same samples.
  static const std::array<double, kBlock> input = [] {
    std::array<double, kBlock> a{};
    unsigned state = 12345u;
    for (auto& v : a)
    {
      state = state * 1664525u + 1013904223u;
      v = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
    }
    return a;
  }();
  return input;
}

// Feeds one sample per iteration, cycling through the block, and the filter's state runs on across
// iterations; one item is counted per Process call.
template <typename Filter>
void RunOneInput(benchmark::State& state, Filter& filter)
{
  const auto& in = Input();
  std::size_t i = 0;
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(filter.Process(in[i]));
    i = (i + 1) & (kBlock - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BiquadProcess(benchmark::State& state)
{
  Biquad s(kBiquadPeak, 1000.0 / 48000.0, 1.05, 7.5);
  RunOneInput(state, s);
}
BENCHMARK(BM_BiquadProcess);

void BM_HighShelfSectionProcess(benchmark::State& state)
{
  HighShelfSection s;
  s.UpdateCoefficients(96000.0, 0.25, 0);
  RunOneInput(state, s);
}
BENCHMARK(BM_HighShelfSectionProcess);

void BM_LowShelfSectionProcess(benchmark::State& state)
{
  LowShelfSection s;
  s.UpdateCoefficients(48000.0, 0.7, 0.6);
  RunOneInput(state, s);
}
BENCHMARK(BM_LowShelfSectionProcess);

void BM_HalfbandFirProcess(benchmark::State& state)
{
  HalfbandFir f;
  RunOneInput(state, f);
}
BENCHMARK(BM_HalfbandFirProcess);

void BM_HalfbandDecimatorProcess(benchmark::State& state)
{
  HalfbandDecimator d;
  const auto& in = Input();
  std::size_t i = 0;
  for (auto _ : state)
  {
    // Each call takes two sub-samples, so i steps by 2 and stays even. Its largest value is 1022,
    // so in[i + 1] reads at most entry 1023 and stays inside the block.
    benchmark::DoNotOptimize(d.Process(in[i], in[i + 1]));
    i = (i + 2) & (kBlock - 1);
  }
  // Items are counted per call, that is per output frame, not per input sub-sample.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HalfbandDecimatorProcess);

// Designs, run for every section at every block.
void BM_BiquadConfigurePeak(benchmark::State& state)
{
  Biquad s;
  double gain = -15.0;
  for (auto _ : state)
  {
    s.Configure(kBiquadPeak, 1000.0 / 48000.0, 1.05, gain);
    benchmark::DoNotOptimize(s.mA0);
    // The gain sweeps from -15 to 15.5 in steps of 0.5 and then wraps, so both the cut branch
    // (below 0) and the boost branch of the peak design are timed.
    gain = gain > 15.0 ? -15.0 : gain + 0.5;
  }
}
BENCHMARK(BM_BiquadConfigurePeak);

void BM_HighShelfSectionDesign(benchmark::State& state)
{
  HighShelfSection s;
  double pot = 0.0;
  for (auto _ : state)
  {
    s.UpdateCoefficients(96000.0, pot, 1);
    benchmark::DoNotOptimize(s.mA0);
    pot = pot > 1.0 ? 0.0 : pot + 0.01;
  }
}
BENCHMARK(BM_HighShelfSectionDesign);

void BM_LowShelfSectionDesign(benchmark::State& state)
{
  LowShelfSection s;
  double pot = 0.08;
  for (auto _ : state)
  {
    s.UpdateCoefficients(48000.0, pot, 0.6);
    benchmark::DoNotOptimize(s.mA0);
    pot = pot > 0.92 ? 0.08 : pot + 0.01;
  }
}
BENCHMARK(BM_LowShelfSectionDesign);

}  // namespace
