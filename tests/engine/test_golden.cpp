// Golden renders: a fixed table of cases rendered through the framework's
// render path with 32-bit host buffers, exactly as a host calls it, compared
// bit for bit with the output and the per-block meter values stored in
// tests/engine/golden/. They freeze the engine's verified output: any change of
// an output bit (order of operations, a constant, a rounding point, the
// per-block design, the processor reset) fails here, and the message names the
// case, channel and frame of the first differing sample with both values.
//
// A NaN compares equal to any NaN: its sign and payload are not part of the
// output.
//
// Regenerating the files:
//
//   VELM_GOLDEN_REGENERATE=1 build/tests/engine/engine_golden_tests
//
// rewrites every file in tests/engine/golden/ from the engine as built. Do it
// only for a deliberate change of the output that has been verified on its own
// (against an independent reference, or sample by sample as explained in the
// commit), never to make a failing comparison pass.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Signals, deterministic on every machine (no library distributions).

class Xorshift
{
public:
  explicit Xorshift(uint32_t seed) : mState(seed ? seed : 1u) {}
  // Uniform in [-1, 1).
  double Next()
  {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
  }

private:
  uint32_t mState;
};

enum class Signal
{
  kNoise,       // uniform white noise of the amplitude
  kSquare,      // square wave of the amplitude, half period 37 frames, plus noise at 1 % of it
  kBurst,       // noise of the amplitude for burstFrames, then exact silence
};

struct SignalSpec
{
  Signal kind;
  float amplitude;
  size_t burstFrames = 0;
};

std::vector<float> MakeChannel(const SignalSpec& s, size_t frames, uint32_t seed)
{
  Xorshift rng(seed);
  std::vector<float> v(frames, 0.0f);
  for (size_t i = 0; i < frames; ++i)
  {
    const double noise = rng.Next();
    switch (s.kind)
    {
    case Signal::kNoise: v[i] = static_cast<float>(s.amplitude * noise); break;
    case Signal::kSquare:
      v[i] = static_cast<float>(s.amplitude * (((i / 37) % 2) ? -1.0 : 1.0) + 0.01 * s.amplitude * noise);
      break;
    case Signal::kBurst: v[i] = i < s.burstFrames ? static_cast<float>(s.amplitude * noise) : 0.0f; break;
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// The cases.

constexpr int kMasterBypass = -1; // an event on the framework's own "Master Bypass"

struct Setting
{
  int param; // EParamIndex, or kMasterBypass
  double value;
};

// Applied before the block that starts at this frame (a block boundary).
struct Event
{
  size_t frame;
  Setting setting;
};

struct GoldenCase
{
  const char* name;
  double sampleRate;
  int channels;
  std::vector<Setting> settings; // before the first block
  SignalSpec signal;
  std::vector<size_t> blocks;    // block sizes, repeated until frames are rendered
  size_t frames;
  std::vector<Event> events = {};
};

const std::vector<Setting> kAllMax = {
  {kParamInput, 15.0}, {kParamOutput, 15.0}, {kParamLowGain, 15.0}, {kParamLowMidFrequency, 1500.0},
  {kParamLowMidGain, 15.0}, {kParamHighMidFrequency, 15.0}, {kParamHighMidGain, 15.0},
  {kParamHighGain, 15.0}, {kParamHighpassFilter, 1}, {kParamLowFrequency, 1}, {kParamHighFrequency, 1},
};
const std::vector<Setting> kAllMinOversampled = {
  {kParamInput, -15.0}, {kParamOutput, -15.0}, {kParamLowGain, -15.0}, {kParamLowMidFrequency, 100.0},
  {kParamLowMidGain, -15.0}, {kParamHighMidFrequency, 1.0}, {kParamHighMidGain, -15.0},
  {kParamHighGain, -15.0}, {kParamHighpassFilter, 0}, {kParamLowFrequency, 0}, {kParamHighFrequency, 0},
  {kParamOversampling, 1},
};
// Values between the parameters' steps (0.1 dB, 1 Hz, 0.01 kHz): kept as they are.
const std::vector<Setting> kBetweenA = {
  {kParamInput, 3.37}, {kParamOutput, -7.21}, {kParamLowGain, 4.444}, {kParamLowMidFrequency, 333.3},
  {kParamLowMidGain, -2.222}, {kParamHighMidFrequency, 3.337}, {kParamHighMidGain, 9.999},
  {kParamHighGain, -11.11}, {kParamHighpassFilter, 1}, {kParamLowFrequency, 1}, {kParamOversampling, 1},
};
const std::vector<Setting> kBetweenB = {
  {kParamInput, -12.345}, {kParamOutput, 0.05}, {kParamLowGain, -6.66}, {kParamLowMidFrequency, 1234.56},
  {kParamLowMidGain, 13.579}, {kParamHighMidFrequency, 11.111}, {kParamHighMidGain, -0.03},
  {kParamHighGain, 0.07}, {kParamHighFrequency, 1},
};

// gtest names a failing case by this.
void PrintTo(const GoldenCase& gc, std::ostream* os) { *os << gc.name; }

std::vector<GoldenCase> Cases()
{
  std::vector<GoldenCase> cases = {
    {"unity_44k1_mono_b64", 44100.0, 1, {}, {Signal::kNoise, 0.5f}, {64}, 3072},
    {"unity_48k_stereo_os_b511", 48000.0, 2, {{kParamOversampling, 1}}, {Signal::kNoise, 0.5f}, {511}, 4088},
    {"max_96k_stereo_b4096", 96000.0, 2, kAllMax, {Signal::kNoise, 0.25f}, {4096}, 8192},
    {"min_192k_stereo_os_b64", 192000.0, 2, kAllMinOversampled, {Signal::kSquare, 1.0f}, {64}, 4096},
    {"between_44k1_stereo_os_b1", 44100.0, 2, kBetweenA, {Signal::kNoise, 0.7f}, {1}, 1536},
    {"between_192k_mono_b1", 192000.0, 1, kBetweenB, {Signal::kNoise, 0.7f}, {1}, 1536},
    // Driven hard: saturation at +15 dB Input, samples beyond full scale.
    {"hot_48k_stereo_os_b64", 48000.0, 2,
     {{kParamInput, 15.0}, {kParamOutput, -15.0}, {kParamOversampling, 1}, {kParamHighGain, 15.0}},
     {Signal::kSquare, 1.5f}, {64}, 4096},
    // Silence after a burst: the recursive tails and the meter's fall.
    {"burst_silence_48k_mono_b4096", 48000.0, 1, {}, {Signal::kBurst, 0.8f, 1024}, {4096}, 16384},
    {"burst_silence_96k_stereo_os_b511", 96000.0, 2, {{kParamOversampling, 1}, {kParamLowGain, 12.0}},
     {Signal::kBurst, 0.8f, 1022}, {511}, 8176},
    // A burst so quiet that the tail reaches the subnormal floats at once.
    {"tiny_burst_silence_44k1_mono_b511", 44100.0, 1, {{kParamLowGain, 15.0}, {kParamLowFrequency, 1}},
     {Signal::kBurst, 1e-36f, 511}, {511}, 16352},
    // Mixed host block sizes; the first 4096 block grows the buffers and resets
    // the half-band filters in mid-stream.
    {"mixed_blocks_96k_stereo_os", 96000.0, 2, {{kParamOversampling, 1}, {kParamHighMidGain, -9.0}},
     {Signal::kNoise, 0.5f}, {511, 64, 1, 4096}, 2 * (511 + 64 + 1 + 4096)},
  };

  // Switches between blocks: "Bypass" off and on, "Oversampling" on and off,
  // the framework's master bypass, the high-pass and the two corner switches.
  {
    GoldenCase c{"switches_48k_stereo_b64", 48000.0, 2, {{kParamLowGain, -6.0}, {kParamHighGain, 6.0}},
                 {Signal::kNoise, 0.5f}, {64}, 4096};
    const Setting steps[] = {
      {kParamBypass, 0}, {kParamBypass, 1}, {kParamOversampling, 1}, {kParamHighpassFilter, 1},
      {kMasterBypass, 1}, {kMasterBypass, 0}, {kParamLowFrequency, 1}, {kParamHighFrequency, 1},
      {kParamOversampling, 0}, {kParamBypass, 0}, {kParamOversampling, 1}, {kParamBypass, 1},
      {kParamHighpassFilter, 0}, {kParamLowFrequency, 0}, {kParamHighFrequency, 0},
    };
    size_t frame = 256;
    for (const Setting& s : steps)
    {
      c.events.push_back({frame, s});
      frame += 256;
    }
    cases.push_back(c);
  }

  // Automation of every continuous parameter at every block, between-step values.
  {
    GoldenCase c{"automation_44k1_stereo_b64", 44100.0, 2, {}, {Signal::kNoise, 0.5f}, {64}, 4096};
    Xorshift rng(77);
    for (size_t frame = 0; frame < c.frames; frame += 64)
    {
      c.events.push_back({frame, {kParamInput, 15.0 * rng.Next()}});
      c.events.push_back({frame, {kParamLowGain, 15.0 * rng.Next()}});
      c.events.push_back({frame, {kParamLowMidFrequency, 800.0 + 700.0 * rng.Next()}});
      c.events.push_back({frame, {kParamLowMidGain, 15.0 * rng.Next()}});
      c.events.push_back({frame, {kParamHighMidFrequency, 8.0 + 7.0 * rng.Next()}});
      c.events.push_back({frame, {kParamHighMidGain, 15.0 * rng.Next()}});
      c.events.push_back({frame, {kParamHighGain, 15.0 * rng.Next()}});
      c.events.push_back({frame, {kParamOutput, 15.0 * rng.Next()}});
    }
    cases.push_back(c);
  }
  return cases;
}

// ---------------------------------------------------------------------------
// Rendering.

struct Render
{
  Channels samples;            // one vector per channel
  std::vector<double> meter;   // the meter hand-off slot after each host block
};

Render RenderCase(const GoldenCase& gc)
{
  HostHarness h(gc.channels, gc.sampleRate);
  for (const Setting& s : gc.settings)
    h.Set(s.param, s.value);

  Channels in;
  for (int c = 0; c < gc.channels; ++c)
    in.push_back(MakeChannel(gc.signal, gc.frames, 1234u + 1000u * static_cast<uint32_t>(c)));

  Render out;
  out.samples.assign(static_cast<size_t>(gc.channels), {});
  size_t start = 0;
  size_t blockIndex = 0;
  size_t nextEvent = 0;
  while (start < gc.frames)
  {
    for (; nextEvent < gc.events.size() && gc.events[nextEvent].frame <= start; ++nextEvent)
    {
      const Event& e = gc.events[nextEvent];
      EXPECT_EQ(e.frame, start) << gc.name << ": event off a block boundary";
      if (e.setting.param == kMasterBypass)
        h.SetMasterBypass(e.setting.value != 0.0);
      else
        h.Set(e.setting.param, e.setting.value);
    }
    const size_t n = std::min(gc.blocks[blockIndex++ % gc.blocks.size()], gc.frames - start);
    Channels block;
    for (const auto& channel : in)
      block.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(start),
                         channel.begin() + static_cast<std::ptrdiff_t>(start + n));
    const Channels o = h.Render(block);
    for (size_t c = 0; c < o.size(); ++c)
      out.samples[c].insert(out.samples[c].end(), o[c].begin(), o[c].end());
    out.meter.push_back(h.Plug().mMeterSlot.Load());
    start += n;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Files: "VELMGLD1", channels, frames and blocks as uint32, then the samples
// as float32 channel after channel, then the meter values as float64, all
// little-endian.

constexpr char kMagic[8] = {'V', 'E', 'L', 'M', 'G', 'L', 'D', '1'};

std::string GoldenPath(const GoldenCase& gc) { return std::string(VELM_GOLDEN_DIR) + "/" + gc.name + ".bin"; }

template <typename U>
void PutLE(std::string& bytes, U value)
{
  for (size_t i = 0; i < sizeof(U); ++i)
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xffu));
}

template <typename U>
U GetLE(const std::string& bytes, size_t& pos)
{
  U value = 0;
  for (size_t i = 0; i < sizeof(U); ++i)
    value |= static_cast<U>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  pos += sizeof(U);
  return value;
}

std::string Encode(const Render& r)
{
  std::string bytes(kMagic, sizeof kMagic);
  PutLE<uint32_t>(bytes, static_cast<uint32_t>(r.samples.size()));
  PutLE<uint32_t>(bytes, static_cast<uint32_t>(r.samples[0].size()));
  PutLE<uint32_t>(bytes, static_cast<uint32_t>(r.meter.size()));
  for (const auto& channel : r.samples)
    for (float s : channel)
      PutLE<uint32_t>(bytes, std::bit_cast<uint32_t>(s));
  for (double m : r.meter)
    PutLE<uint64_t>(bytes, std::bit_cast<uint64_t>(m));
  return bytes;
}

// False with a reason when the bytes are not a golden file of this layout.
bool Decode(const std::string& bytes, Render& r, std::string& error)
{
  constexpr size_t kHeader = sizeof kMagic + 12;
  if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
  {
    error = "not a golden render file";
    return false;
  }
  size_t pos = sizeof kMagic;
  const uint32_t channels = GetLE<uint32_t>(bytes, pos);
  const uint32_t frames = GetLE<uint32_t>(bytes, pos);
  const uint32_t blocks = GetLE<uint32_t>(bytes, pos);
  if (channels < 1 || channels > 2 ||
      bytes.size() != kHeader + 4ull * channels * frames + 8ull * blocks)
  {
    error = "golden file size does not match its header";
    return false;
  }
  r.samples.assign(channels, std::vector<float>(frames));
  for (auto& channel : r.samples)
    for (float& s : channel)
      s = std::bit_cast<float>(GetLE<uint32_t>(bytes, pos));
  r.meter.resize(blocks);
  for (double& m : r.meter)
    m = std::bit_cast<double>(GetLE<uint64_t>(bytes, pos));
  return true;
}

template <typename T>
bool SameOutput(T a, T b)
{
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Describe(float v)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (0x%08" PRIx32 ")", static_cast<double>(v), std::bit_cast<uint32_t>(v));
  return text;
}

std::string Describe(double v)
{
  char text[80];
  std::snprintf(text, sizeof text, "%.17g (0x%016" PRIx64 ")", v, std::bit_cast<uint64_t>(v));
  return text;
}

bool Regenerating()
{
  const char* flag = std::getenv("VELM_GOLDEN_REGENERATE");
  return flag && std::string(flag) == "1";
}

class GoldenRender : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(GoldenRender, MatchesTheStoredRenderBitForBit)
{
  const GoldenCase& gc = GetParam();
  const Render now = RenderCase(gc);
  const std::string path = GoldenPath(gc);

  if (Regenerating())
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Encode(now);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
    GTEST_SKIP() << "regenerated " << path;
  }

  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file.good()) << "missing golden file " << path;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Render golden;
  std::string error;
  ASSERT_TRUE(Decode(bytes, golden, error)) << path << ": " << error;
  ASSERT_EQ(golden.samples.size(), now.samples.size()) << gc.name << ": channel count";
  ASSERT_EQ(golden.samples[0].size(), now.samples[0].size()) << gc.name << ": frame count";
  ASSERT_EQ(golden.meter.size(), now.meter.size()) << gc.name << ": block count";

  // The first differing sample in time (frame first, then channel), and a
  // summary of all differences: whether each is a golden subnormal now zero.
  size_t differing = 0, subnormalToZero = 0;
  size_t firstFrame = SIZE_MAX, firstChannel = 0;
  for (size_t c = 0; c < now.samples.size(); ++c)
    for (size_t i = 0; i < now.samples[c].size(); ++i)
    {
      const float was = golden.samples[c][i], is = now.samples[c][i];
      if (SameOutput(was, is))
        continue;
      ++differing;
      if (std::fpclassify(was) == FP_SUBNORMAL && is == 0.0f)
        ++subnormalToZero;
      if (i < firstFrame)
      {
        firstFrame = i;
        firstChannel = c;
      }
    }
  if (differing)
    ADD_FAILURE() << "case " << gc.name << ", channel " << firstChannel << ", frame " << firstFrame
                  << ": golden " << Describe(golden.samples[firstChannel][firstFrame]) << ", now "
                  << Describe(now.samples[firstChannel][firstFrame]) << "; " << differing
                  << " samples differ, " << subnormalToZero << " of them golden subnormals that are now 0";

  for (size_t b = 0; b < now.meter.size(); ++b)
    if (!SameOutput(golden.meter[b], now.meter[b]))
    {
      ADD_FAILURE() << "case " << gc.name << ", meter value after block " << b << ": golden "
                    << Describe(golden.meter[b]) << ", now " << Describe(now.meter[b]);
      break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRender, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// The comparison itself: NaN equals NaN whatever its sign or payload; every
// other value only itself, bit for bit (so 0 and -0 differ).
TEST(GoldenCompare, NanEqualsNanAndEverythingElseOnlyItself)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(SameOutput(nan, -nan));
  EXPECT_TRUE(SameOutput(nan, std::bit_cast<float>(0x7fc00123u)));
  EXPECT_FALSE(SameOutput(nan, 0.0f));
  EXPECT_FALSE(SameOutput(0.0f, -0.0f));
  EXPECT_FALSE(SameOutput(1.0f, std::nextafter(1.0f, 2.0f)));
  EXPECT_TRUE(SameOutput(FLT_MIN / 4, FLT_MIN / 4));
  EXPECT_TRUE(SameOutput(std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
