// Cost of the plug-in's block processing: stereo 48 kHz blocks of 512 frames,
// oversampling off and on, on each vector path this processor runs (SSE2
// always, AVX2 when present; the library itself takes the widest). Reported
// per frame (ns_per_frame) and as the real-time factor (realtime_x: seconds
// of audio per second of CPU, one core). The context names the processor and
// the library's default path.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FoldedSums.h"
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

std::string ProcessorModel()
{
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0)
    {
      const size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(line.find_first_not_of(" \t", colon + 1));
    }
  return "unknown";
}

// Runs before the benchmarks: the processor and the path the library would take.
[[maybe_unused]] const bool kContextAdded = [] {
  benchmark::AddCustomContext("processor", ProcessorModel());
  benchmark::AddCustomContext("default_vector_path", velm::VectorPathName(velm::ActiveVectorPath()));
  return true;
}();

void ProcessStereoBlocks(benchmark::State& state)
{
  const auto path = static_cast<velm::VectorPath>(state.range(1));
  const velm::VectorPath before = velm::ActiveVectorPath();
  if (!velm::SelectVectorPath(path))
  {
    state.SkipWithError("this processor lacks the vector path");
    return;
  }
  state.SetLabel(velm::VectorPathName(path));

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
  velm::SelectVectorPath(before);
}

} // namespace

BENCHMARK(ProcessStereoBlocks)
  ->ArgNames({"oversampling", "path"})
  ->Args({0, static_cast<int>(velm::VectorPath::kSse2)})
  ->Args({1, static_cast<int>(velm::VectorPath::kSse2)})
  ->Args({0, static_cast<int>(velm::VectorPath::kAvx2)})
  ->Args({1, static_cast<int>(velm::VectorPath::kAvx2)});
