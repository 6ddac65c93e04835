// Cost of a silent block after a burst against a block of noise, through the
// framework's render callback (32-bit host buffers, flush-to-zero and
// denormals-are-zero for the block, as a host gets it): stereo, 48 kHz, 512
// frames, oversampling off and on. Before timing, the silent case runs a burst
// and then 10 s of silence, by when the high-pass and low-shelf states would
// be deep in the subnormal range. For comparison, the same silent blocks
// through ProcessAudioBlock alone, in the thread's default mode, show what
// subnormal arithmetic costs here. Reported per stereo frame (ns_per_frame).

#include <benchmark/benchmark.h>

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
using PluginPtr = std::unique_ptr<VELM, ReleasePlugin>;

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

PluginPtr MakePlug(int oversampling)
{
  iplug::HostInstanceInfo info;
  PluginPtr plug(CreateInstanceLocked(&info));
  plug->ParamAt(kParamOversampling)->Set(static_cast<double>(oversampling));
  plug->OnParamChange(kParamOversampling, iplug::kSourceHost);
  return plug;
}

// One stereo block of 32-bit buffers, and the same as 64-bit arrays.
struct Block
{
  std::vector<float> in[2], out[2];
  std::vector<double> in64[2], out64[2];

  explicit Block(float amplitude, unsigned seed)
  {
    for (int c = 0; c < 2; ++c)
    {
      for (int i = 0; i < kFrames; ++i)
      {
        seed = seed * 1664525u + 1013904223u;
        in[c].push_back(amplitude * (static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f));
      }
      out[c].assign(kFrames, 0.0f);
      in64[c].assign(in[c].begin(), in[c].end());
      out64[c].assign(kFrames, 0.0);
    }
  }

  void Render(VELM& plug)
  {
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    plug.RenderAudio(ins, 2, outs, 2, kFrames);
  }

  void Process(VELM& plug)
  {
    double* ins[2] = {in64[0].data(), in64[1].data()};
    double* outs[2] = {out64[0].data(), out64[1].data()};
    plug.ProcessAudioBlock(ins, outs, kFrames);
  }
};

// Burst, then 10 s of silence, rendered the way the timed loop renders.
template <typename Step>
void BurstThenSilence(VELM& plug, Step step)
{
  Block burst(1.8f, 99u);
  for (int i = 0; i < 48; ++i)
    step(plug, burst);
  Block silence(0.0f, 1u);
  for (int i = 0; i < static_cast<int>(10.0 * kSampleRate) / kFrames; ++i)
    step(plug, silence);
}

template <typename Step>
void TimeBlocks(benchmark::State& state, VELM& plug, Block& block, Step step)
{
  const double cpuStart = ThreadCpuSeconds();
  for (auto _ : state)
  {
    step(plug, block);
    benchmark::ClobberMemory();
  }
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["ns_per_frame"] = cpu * 1e9 / frames;
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void RenderStep(VELM& plug, Block& block) { block.Render(plug); }
void ProcessStep(VELM& plug, Block& block) { block.Process(plug); }

// Through the render callback: a block of noise at about -10 dBFS.
void RenderNoise(benchmark::State& state)
{
  PluginPtr plug = MakePlug(static_cast<int>(state.range(0)));
  Block noise(0.6f, 12345u);
  noise.Render(*plug); // the latency report happens here, not in the loop
  TimeBlocks(state, *plug, noise, RenderStep);
}

// Through the render callback: a silent block 10 s after a burst.
void RenderSilenceAfterBurst(benchmark::State& state)
{
  PluginPtr plug = MakePlug(static_cast<int>(state.range(0)));
  BurstThenSilence(*plug, RenderStep);
  Block silence(0.0f, 1u);
  TimeBlocks(state, *plug, silence, RenderStep);
}

// ProcessAudioBlock alone, in the thread's own (default) mode: the subnormal
// work that the render path's mode avoids.
void ProcessSilenceAfterBurstDefaultMode(benchmark::State& state)
{
  PluginPtr plug = MakePlug(static_cast<int>(state.range(0)));
  BurstThenSilence(*plug, ProcessStep);
  Block silence(0.0f, 1u);
  TimeBlocks(state, *plug, silence, ProcessStep);
}

} // namespace

BENCHMARK(RenderNoise)->ArgName("oversampling")->Arg(0)->Arg(1);
BENCHMARK(RenderSilenceAfterBurst)->ArgName("oversampling")->Arg(0)->Arg(1);
BENCHMARK(ProcessSilenceAfterBurstDefaultMode)->ArgName("oversampling")->Arg(0)->Arg(1);
