// Cost of the plug-in's block processing: stereo 48 kHz blocks of 512 frames,
// oversampling off and on. Reported per frame (ns_per_frame) and as the
// real-time factor (realtime_x: seconds of audio per second of CPU, one core).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <vector>

#include "VELM.h"

namespace
{
constexpr int kFrames = 512;
constexpr double kSampleRate = 48000.0;

struct ReleasePlugin
{
  void operator()(VELM* plug) const { plug->Release(); }
};

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ProcessStereoBlocks(benchmark::State& state)
{
  iplug::HostInstanceInfo info;
  std::unique_ptr<VELM, ReleasePlugin> plug(CreateInstanceLocked(&info));
  plug->ParamAt(kParamOversampling)->Set(static_cast<double>(state.range(0)));
  plug->OnParamChange(kParamOversampling, iplug::kSourceHost);
  plug->ParamAt(kParamHighMidGain)->Set(4.0);
  plug->OnParamChange(kParamHighMidGain, iplug::kSourceHost);

  // Fixed pseudo-random programme material at about -10 dBFS.
  std::vector<double> in[2], out[2];
  unsigned seed = 12345u;
  for (int c = 0; c < 2; ++c)
  {
    out[c].assign(kFrames, 0.0);
    for (int i = 0; i < kFrames; ++i)
    {
      seed = seed * 1664525u + 1013904223u;
      in[c].push_back((static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) - 0.5) * 0.6);
    }
  }
  double* ins[2] = {in[0].data(), in[1].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  plug->ProcessAudioBlock(ins, outs, kFrames); // the latency report happens here, not in the loop

  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state)
  {
    plug->ProcessAudioBlock(ins, outs, kFrames);
    benchmark::DoNotOptimize(out[0].data());
    benchmark::DoNotOptimize(out[1].data());
    benchmark::ClobberMemory();
  }

  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  // Plain numbers: ns of CPU per stereo frame, and audio seconds per CPU second.
  state.counters["ns_per_frame"] = cpu * 1e9 / frames;
  state.counters["realtime_x"] = (frames / kSampleRate) / cpu;
  state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(ProcessStereoBlocks)->ArgName("oversampling")->Arg(0)->Arg(1);
