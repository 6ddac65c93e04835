// The plug-in library swept the way a strict plug-in validator does: every
// sample rate, a range of block sizes, oversampling off and on, default,
// extreme and mixed settings, and four test signals, through the library's
// exported entry points only. For each combination: only plain output samples
// (no NaN, no Inf, no subnormal), the same output whatever the block size, the
// reported latency equal to the delay measured on an impulse, and a saved
// state that restores into a fresh instance with the same bytes and the same
// output.

#include "ValidatorHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace validator {
namespace {

const int kBlockSizes[] = {1, 32, 64, 511, 512, 1024, 2048, 4096};

// Two blocks of the largest size and a short one: every block size meets a
// partial last block. Shorter under the sanitizers, which are many times slower.
#if defined(VELM_SWEEP_SHORT)
constexpr size_t kFrames = 4096 + 777;
#else
constexpr size_t kFrames = 2 * 4096 + 777;
#endif
constexpr size_t kBurstFrames = 1000;
constexpr float kBurstLevel = 1e-36f;

enum class Setting
{
  Default,
  Minimum,
  Maximum,
  Mixed
};

const char* Name(Setting s)
{
  switch (s)
  {
  case Setting::Default: return "default";
  case Setting::Minimum: return "all minimum";
  case Setting::Maximum: return "all maximum";
  case Setting::Mixed: return "mixed";
  }
  return "";
}

// Between-step values of the double parameters and a mix of the switches.
struct NamedValue
{
  const char* name;
  double value;
};
const NamedValue kMixed[] = {
  {"Input", 4.37},           {"Output", -6.03},         {"Low Gain", 9.87},
  {"Low Mid Frequency", 731.4}, {"Low Mid Gain", -11.11}, {"High Mid Frequency", 3.333},
  {"High Mid Gain", 13.7},   {"High Gain", -7.77},      {"Highpass Filter", 1},
  {"Low Frequency", 0},      {"High Frequency", 1},
};

// Host thread: the setting, then "Oversampling". "Bypass" stays at its
// default (the chain runs) in every setting: at its minimum the input would
// only be copied, and the other minimums would never be heard.
void Configure(vhost::HostInstance& instance, Setting setting, bool oversampling)
{
  for (const vhost::HostParameter& p : instance.Parameters())
  {
    if (p.name == "Bypass" || p.name == "Oversampling" || p.name == "Master Bypass")
      continue;
    if (setting == Setting::Minimum)
      SetValue(instance, p.name, p.info.mMin);
    else if (setting == Setting::Maximum)
      SetValue(instance, p.name, p.info.mMax);
  }
  if (setting == Setting::Mixed)
    for (const NamedValue& v : kMixed)
      SetValue(instance, v.name, v.value);
  SetValue(instance, "Oversampling", oversampling ? 1.0 : 0.0);
}

enum class Signal
{
  Noise,
  Square,
  BurstThenSilence,
  Dc
};

const char* Name(Signal s)
{
  switch (s)
  {
  case Signal::Noise: return "white noise";
  case Signal::Square: return "full-scale square";
  case Signal::BurstThenSilence: return "silence after a burst";
  case Signal::Dc: return "DC";
  }
  return "";
}

Channels MakeSignal(Signal signal)
{
  Channels in(kChannels, std::vector<float>(kFrames, 0.0f));
  switch (signal)
  {
  case Signal::Noise:
    in[0] = Noise(kFrames, 1.0f, 1);
    in[1] = Noise(kFrames, 1.0f, 2);
    break;
  case Signal::Square:
    for (size_t i = 0; i < kFrames; ++i)
    {
      in[0][i] = (i / 32) % 2 ? -1.0f : 1.0f; // period 64 frames
      in[1][i] = (i / 25) % 2 ? 1.0f : -1.0f; // period 50, other polarity
    }
    break;
  case Signal::BurstThenSilence:
    // A burst of noise, then silence. The decay of a loud burst takes
    // seconds to reach the range of subnormal floats; this one is faint
    // (every sample a normal float, 5e-37 to 1e-36 in magnitude), so the
    // filters' tails pass through that range right after it.
    for (int c = 0; c < kChannels; ++c)
    {
      const std::vector<float> noise = Noise(kBurstFrames, 1.0f, 3 + static_cast<uint32_t>(c));
      for (size_t i = 0; i < kBurstFrames; ++i)
        in[static_cast<size_t>(c)][i] = std::copysign(kBurstLevel * (0.5f + 0.5f * std::fabs(noise[i])), noise[i]);
    }
    break;
  case Signal::Dc:
    std::fill(in[0].begin(), in[0].end(), 0.5f);
    std::fill(in[1].begin(), in[1].end(), -0.25f);
    break;
  }
  return in;
}

struct SweepCase
{
  double sampleRate;
  bool oversampling;
};

void PrintTo(const SweepCase& c, std::ostream* os)
{
  *os << c.sampleRate << " Hz, oversampling " << (c.oversampling ? "on" : "off");
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info)
{
  return std::to_string(static_cast<int>(info.param.sampleRate)) + (info.param.oversampling ? "_Oversampled" : "");
}

class Sweep : public ::testing::TestWithParam<SweepCase>
{
protected:
  std::unique_ptr<vhost::HostInstance> New(Setting setting)
  {
    std::unique_ptr<vhost::HostInstance> instance = Library::Get().NewInstance(GetParam().sampleRate);
    Configure(*instance, setting, GetParam().oversampling);
    return instance;
  }
};

// The reported latency is that of the linear-phase filters on the path: an
// impulse comes out at its peak exactly that many frames later.
TEST_P(Sweep, LatencyIsTheDelayOfAnImpulse)
{
  for (Setting setting : {Setting::Default, Setting::Minimum, Setting::Maximum, Setting::Mixed})
  {
    SCOPED_TRACE(Name(setting));
    std::unique_ptr<vhost::HostInstance> instance = New(setting);
    Channels in(kChannels, std::vector<float>(1024, 0.0f));
    in[0][0] = in[1][0] = 0.25f;
    const Channels out = RenderInBlocks(*instance, in, 64);
    for (int c = 0; c < kChannels; ++c)
    {
      const std::vector<float>& o = out[static_cast<size_t>(c)];
      size_t peak = 0;
      for (size_t i = 1; i < o.size(); ++i)
        if (std::fabs(o[i]) > std::fabs(o[peak]))
          peak = i;
      EXPECT_EQ(static_cast<int>(peak), instance->Latency()) << "channel " << c;
    }
    EXPECT_EQ(instance->Latency(), GetParam().oversampling ? 80 : 16);
  }
}

TEST_P(Sweep, EverySettingSignalAndBlockSize)
{
  for (Setting setting : {Setting::Default, Setting::Minimum, Setting::Maximum, Setting::Mixed})
    for (Signal signal : {Signal::Noise, Signal::Square, Signal::BurstThenSilence, Signal::Dc})
    {
      SCOPED_TRACE(std::string(Name(setting)) + ", " + Name(signal));
      const Channels in = MakeSignal(signal);

      Channels first;
      std::vector<unsigned char> state;
      for (int blockSize : kBlockSizes)
      {
        std::unique_ptr<vhost::HostInstance> instance = New(setting);
        const Channels out = RenderInBlocks(*instance, in, blockSize);
        if (first.empty())
        {
          EXPECT_EQ(FirstBadSample(out), "");
          first = out;
          state = instance->SaveState();
        }
        else
        {
          EXPECT_EQ(FirstDifference(out, first), "") << "block size " << blockSize << " against " << kBlockSizes[0];
        }
      }

      // The state restored into a fresh instance: the same bytes saved again,
      // and the same output as the instance set through its parameters.
      std::unique_ptr<vhost::HostInstance> restored = Library::Get().NewInstance(GetParam().sampleRate);
      restored->LoadState(state);
      EXPECT_EQ(restored->SaveState(), state);
      EXPECT_EQ(FirstDifference(RenderInBlocks(*restored, in, 512), first), "") << "restored state";
    }
}

const SweepCase kCases[] = {
  {8000, false},  {8000, true},  {11025, false}, {11025, true}, {12000, false}, {12000, true},
  {44100, false}, {44100, true}, {48000, false},  {48000, true},  {88200, false},  {88200, true},
  {96000, false}, {96000, true}, {176400, false}, {176400, true}, {192000, false}, {192000, true},
};
INSTANTIATE_TEST_SUITE_P(Rates, Sweep, ::testing::ValuesIn(kCases), CaseName);

} // namespace
} // namespace validator
