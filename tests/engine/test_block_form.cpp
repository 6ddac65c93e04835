// The block processing against its per-call form. ProcessAudioBlock runs the
// chain in passes over many frames at once (several calls' half-band sums in
// vector lanes, zero taps left out, both channels in two lanes, sections
// skewed by a frame); this test runs the same blocks through a second plug-in
// object whose filters are driven frame by frame through their own Process
// calls, in the chain's order, and compares after every block: every output
// sample bit for bit and every field of every filter object, the meter and
// the latency. Each case runs on every vector path this processor has.
//
// The model object designs its filters through ProcessAudioBlock with zero
// frames (the design is the same code either way) and runs the recovery from
// non-finite states after its frames, as the engine does at the end of a block.

#include "HostHarness.h"

#include "FoldedSums.h"
#include "MeterEnvelope.h"
#include "Saturate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

double F(double v) { return static_cast<double>(static_cast<float>(v)); }

// The chain of one processed block, frame by frame, through the classes'
// per-call operations.
void RunPerCallFrames(VELM& p, double** in, double** out, int nFrames)
{
  const double fs = p.GetSampleRate();
  for (int i = 0; i < nFrames; ++i)
  {
    const double g = p.mInputGain;
    const double outputGain = p.mOutputGain;
    const int32_t steps = p.mOversamplingSteps;
    const int32_t bypass = p.mBypassSwitch;
    double y[2];
    for (int c = 0; c < 2; ++c)
    {
      const double x = in[c][i];
      double s = 0.0;
      if (steps > 0)
      {
        for (int j = 0; j < steps; ++j)
        {
          const double u = p.mUpsampleFir[c].Process(j == 0 ? x : 0.0);
          const double d = p.mDownsampleFir[c].Process(Saturate(2.0 * g * u));
          if (j == 0)
            s = d;
        }
      }
      else
      {
        s = Saturate(g * x);
      }
      const double h = F(p.mHighpass[c].Process(F(s)));
      const double l = F(p.mLowShelf[c].Process(h));
      const double m = F(p.mLowMidPeak[c].Process(l));
      const double a = F(p.mHighMidPeak[c].Process(F(p.mHighShelf[c].Process(m))));
      const double b = F(p.mHighMidPeak[c].Process(F(p.mHighShelf[c].Process(0.0))));
      y[c] = p.mHighBandDecimator[c].Process(a, b);
    }
    double e = 0.0;
    if (bypass != 0)
    {
      out[0][i] = y[0] / g * outputGain;
      out[1][i] = y[1] / g * outputGain;
      e = out[1][i] + out[0][i];
    }
    else
    {
      out[0][i] = in[0][i];
      out[1][i] = in[1][i];
    }
    p.mMeterValue = MeterEnvelope(p.mMeterEnvelope, e, fs);
  }
  p.mMeterSlot = p.mMeterValue;
}

void PerCallBlock(VELM& p, double** in, double** out, int nFrames)
{
  const bool processing = p.mBypassSwitch != 0;
  p.ProcessAudioBlock(in, out, 0); // the block's design, and the latency report
  if (!processing)
  {
    p.ProcessAudioBlock(in, out, nFrames); // pass-through: no state moves
    return;
  }
  RunPerCallFrames(p, in, out, nFrames);
  p.RecoverNonFiniteStates(nFrames);
}

// Bit for bit, but any NaN equals any NaN.
bool Same(double a, double b)
{
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field the classes have, with a name for the message.
void CollectFields(const VELM& p, std::vector<std::pair<std::string, double>>& f)
{
  f.clear();
  for (int c = 0; c < 2; ++c)
  {
    const std::string ch = "[" + std::to_string(c) + "].";
    const HighShelfSection& hs = p.mHighShelf[c];
    for (auto [n, v] : {std::pair{"mX1", hs.mX1}, {"mY1", hs.mY1}, {"mA0", hs.mA0}, {"mA1", hs.mA1}, {"mB0", hs.mB0},
                        {"mB1", hs.mB1}})
      f.emplace_back("mHighShelf" + ch + n, v);
    const LowShelfSection& ls = p.mLowShelf[c];
    for (auto [n, v] : {std::pair{"mX1", ls.mX1}, {"mX2", ls.mX2}, {"mY1", ls.mY1}, {"mY2", ls.mY2}, {"mA0", ls.mA0},
                        {"mA1", ls.mA1}, {"mA2", ls.mA2}, {"mB0", ls.mB0}, {"mB1", ls.mB1}, {"mB2", ls.mB2}})
      f.emplace_back("mLowShelf" + ch + n, v);
    for (auto [name, b] : {std::pair{"mLowMidPeak", &p.mLowMidPeak[c]}, {"mHighMidPeak", &p.mHighMidPeak[c]},
                           {"mHighpass", &p.mHighpass[c]}})
      for (auto [n, v] : {std::pair{"mType", static_cast<double>(b->mType)}, {"mA0", b->mA0}, {"mA1", b->mA1},
                          {"mA2", b->mA2}, {"mB1", b->mB1}, {"mB2", b->mB2}, {"mCutoff", b->mCutoff}, {"mQ", b->mQ},
                          {"mGainDb", b->mGainDb}, {"mZ1", b->mZ1}, {"mZ2", b->mZ2}})
        f.emplace_back(std::string(name) + ch + n, v);
    for (auto [name, fir] : {std::pair{"mUpsampleFir", &p.mUpsampleFir[c]}, {"mDownsampleFir", &p.mDownsampleFir[c]}})
    {
      f.emplace_back(std::string(name) + ch + "mDenormalOffset", fir->mDenormalOffset);
      for (size_t k = 0; k < fir->mDelay.size(); ++k)
        f.emplace_back(std::string(name) + ch + "mDelay[" + std::to_string(k) + "]", fir->mDelay[k]);
      for (size_t k = 0; k < fir->mCoeffs.size(); ++k)
        f.emplace_back(std::string(name) + ch + "mCoeffs[" + std::to_string(k) + "]", fir->mCoeffs[k]);
    }
    const HalfbandDecimator& dec = p.mHighBandDecimator[c];
    for (size_t k = 0; k < dec.mDelay.size(); ++k)
      f.emplace_back("mHighBandDecimator" + ch + "mDelay[" + std::to_string(k) + "]", dec.mDelay[k]);
    for (size_t k = 0; k < dec.mCoeffs.size(); ++k)
      f.emplace_back("mHighBandDecimator" + ch + "mCoeffs[" + std::to_string(k) + "]", dec.mCoeffs[k]);
  }
  f.emplace_back("mMeterValue", p.mMeterValue);
  f.emplace_back("mMeterEnvelope", p.mMeterEnvelope);
  f.emplace_back("mMeterSlot", p.mMeterSlot.Load());
  f.emplace_back("latency", p.GetLatency());
}

using Signal = std::function<double(int channel, long frame)>;
using BetweenBlocks = std::function<void(int block, VELM& plug)>;

struct FormCase
{
  const char* name;
  double sampleRate;
  int32_t steps;                // mOversamplingSteps: 0, 2, or another count
  std::vector<int> blockSizes;  // cycled
  long frames;
  Signal signal;
  BetweenBlocks between;        // may be empty
};

double Noise(int c, long i, uint64_t seed)
{
  uint64_t x = (static_cast<uint64_t>(i) * 2 + static_cast<uint64_t>(c) + 1) * 0x9E3779B97F4A7C15ull + seed;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0;
}

void Settle(VELM& p, int32_t steps)
{
  // Between-step values and corners of every design input.
  p.mInputGain = std::pow(10.0, 7.3 / 20.0);
  p.mOutputGain = std::pow(10.0, -3.7 / 20.0);
  p.mLowGainDb = 11.1;
  p.mLowMidFreqHz = 733.3;
  p.mLowMidGainDb = -4.44;
  p.mHighMidFreqKHz = 7.77;
  p.mHighMidGainDb = 9.99;
  p.mHighGainDb = -14.9;
  p.mHighpassFreqHz = 12.0;
  p.mHighpassQ = 0.3;
  p.mLowFreqSwitch = 0.6;
  p.mHighFreqSelect = 1;
  p.mOversamplingSteps = steps;
  p.mLatencySamples = steps ? 80 : 16;
}

std::vector<FormCase> Cases()
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Signal noise = [](int c, long i) { return 0.5 * Noise(c, i, 1); };
  const Signal mono = [](int c, long i) { return c == 0 ? 0.5 * Noise(c, i, 2) : 0.0; };
  const Signal burstThenSilence = [](int c, long i) { return i < 700 ? Noise(c, i, 3) : 0.0; };
  const Signal bad = [=](int c, long i) {
    if (c == 0 && i == 301) return nan;
    if (c == 1 && i == 777) return -inf;
    if (c == 0 && i == 1500) return 1e300;
    if (c == 1 && i > 2000 && i < 2300) return static_cast<double>(FLT_MAX);
    return 0.3 * Noise(c, i, 4);
  };
  // A sine that only the rounding to float after the high-mid band takes
  // past the float range: infinities enter the decimator's line alone.
  const Signal overflowing = [](int c, long i) {
    return c == 0 ? 1.2e38 * std::sin(2.0 * 3.141592653589793 * 4000.0 / 48000.0 * static_cast<double>(i))
                  : 0.5 * Noise(c, i, 5);
  };
  const BetweenBlocks loudHighMid = [](int b, VELM& p) {
    if (b != 0)
      return;
    p.mInputGain = 1.0;
    p.mOutputGain = 1.0;
    p.mLowGainDb = 0.0;
    p.mLowMidGainDb = 0.0;
    p.mHighGainDb = 0.0;
    p.mHighMidFreqKHz = 4.0;
    p.mHighMidGainDb = 15.0;
  };
  // Faint enough that the interpolator's offsets (1e-15) show in the output.
  const Signal faint = [](int c, long i) { return 1e-14 * Noise(c, i, 6); };
  const BetweenBlocks toggles = [](int b, VELM& p) {
    p.mOversamplingSteps = (b / 3) % 2 ? 2 : 0;
    p.mLatencySamples = (b / 3) % 2 ? 80 : 16;
    p.mBypassSwitch = b % 7 == 5 ? 0 : 1;
    p.mInputGain = std::pow(10.0, (b % 31 - 15) / 20.0);
    p.mHighMidGainDb = (b % 13) - 6.5;
    if (b % 9 == 8)
      p.OnProcessorReset();
  };
  return {
    {"off_48k_blocks_1", 48000.0, 0, {1}, 700, noise, nullptr},
    {"off_44k1_odd_blocks", 44100.0, 0, {7, 129, 1, 300, 0, 511}, 3000, noise, nullptr},
    {"on_48k_blocks_1", 48000.0, 2, {1}, 700, noise, nullptr},
    {"on_96k_odd_blocks", 96000.0, 2, {127, 128, 129, 255, 256, 257, 3, 0, 2049}, 6000, noise, nullptr},
    {"on_192k_mono", 192000.0, 2, {512}, 3000, mono, nullptr},
    {"off_mono", 48000.0, 0, {64}, 2000, mono, nullptr},
    {"on_burst_then_silence", 48000.0, 2, {4096}, 12000, burstThenSilence, nullptr},
    {"off_burst_then_silence", 48000.0, 0, {511}, 12000, burstThenSilence, nullptr},
    {"on_nan_inf_huge", 48000.0, 2, {256, 33}, 3000, bad, nullptr},
    {"off_nan_inf_huge", 48000.0, 0, {256, 33}, 3000, bad, nullptr},
    {"steps_1", 48000.0, 1, {100}, 1000, noise, nullptr},
    {"steps_3", 48000.0, 3, {100}, 1000, noise, nullptr},
    {"toggles_between_blocks", 48000.0, 0, {200, 64, 1, 333}, 8000, noise, toggles},
    {"off_overflow_into_decimator", 48000.0, 0, {64, 256}, 3000, overflowing, loudHighMid},
    {"on_overflow_into_decimator", 48000.0, 2, {64, 256}, 3000, overflowing, loudHighMid},
    {"on_faint_noise", 48000.0, 2, {100, 256}, 1500, faint, nullptr},
  };
}

class BlockForm : public testing::TestWithParam<FormCase>
{
};

TEST_P(BlockForm, OutputAndFieldsEqualThePerCallFormAtEveryBlockOnEveryPath)
{
  const FormCase& fc = GetParam();
  const velm::VectorPath before = velm::ActiveVectorPath();
  for (const velm::VectorPath path : {velm::VectorPath::kSse2, velm::VectorPath::kAvx2})
  {
    if (!velm::SelectVectorPath(path))
      continue;
    SCOPED_TRACE(velm::VectorPathName(path));
    FakeController engineHost(fc.sampleRate), modelHost(fc.sampleRate);
    PluginPtr engine = MakePlugin(), model = MakePlugin();
    engine->Initialize(&engineHost);
    model->Initialize(&modelHost);
    Settle(*engine, fc.steps);
    Settle(*model, fc.steps);

    std::vector<double> in[2], outEngine[2], outModel[2];
    std::vector<std::pair<std::string, double>> fieldsEngine, fieldsModel;
    long pos = 0;
    for (int b = 0; pos < fc.frames; ++b)
    {
      if (fc.between)
      {
        fc.between(b, *engine);
        fc.between(b, *model);
      }
      const int n = static_cast<int>(std::min<long>(fc.blockSizes[static_cast<size_t>(b) % fc.blockSizes.size()],
                                                     fc.frames - pos));
      for (int c = 0; c < 2; ++c)
      {
        in[c].resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
          in[c][static_cast<size_t>(i)] = fc.signal(c, pos + i);
        outEngine[c].assign(static_cast<size_t>(n), 0.0);
        outModel[c].assign(static_cast<size_t>(n), 0.0);
      }
      double* ins[2] = {in[0].data(), in[1].data()};
      double* oe[2] = {outEngine[0].data(), outEngine[1].data()};
      double* om[2] = {outModel[0].data(), outModel[1].data()};
      engine->ProcessAudioBlock(ins, oe, n);
      PerCallBlock(*model, ins, om, n);

      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
          ASSERT_TRUE(Same(outEngine[c][static_cast<size_t>(i)], outModel[c][static_cast<size_t>(i)]))
            << fc.name << ": channel " << c << ", frame " << pos + i << ": engine "
            << outEngine[c][static_cast<size_t>(i)] << ", per-call form " << outModel[c][static_cast<size_t>(i)];
      CollectFields(*engine, fieldsEngine);
      CollectFields(*model, fieldsModel);
      for (size_t k = 0; k < fieldsEngine.size(); ++k)
        ASSERT_TRUE(Same(fieldsEngine[k].second, fieldsModel[k].second))
          << fc.name << ": " << fieldsEngine[k].first << " after block " << b << " (frame " << pos + n
          << "): engine " << fieldsEngine[k].second << ", per-call form " << fieldsModel[k].second;
      pos += n;
    }
  }
  velm::SelectVectorPath(before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockForm, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// Before any test selects one (a constant-initialised word, so it may be
// asked during static initialisation).
const velm::VectorPath kPathAtStartUp = velm::ActiveVectorPath();

TEST(VectorPath, SelectionFollowsWhatTheProcessorSupports)
{
  EXPECT_EQ(kPathAtStartUp, velm::VectorPathSupported(velm::VectorPath::kAvx2) ? velm::VectorPath::kAvx2
                                                                                : velm::VectorPath::kSse2)
    << "the widest path the processor has is the one at start-up";
  const velm::VectorPath before = velm::ActiveVectorPath();
  EXPECT_TRUE(velm::VectorPathSupported(velm::VectorPath::kSse2));
  EXPECT_TRUE(velm::SelectVectorPath(velm::VectorPath::kSse2));
  EXPECT_EQ(velm::ActiveVectorPath(), velm::VectorPath::kSse2);
  const bool avx2 = velm::VectorPathSupported(velm::VectorPath::kAvx2);
  EXPECT_EQ(velm::SelectVectorPath(velm::VectorPath::kAvx2), avx2);
  EXPECT_EQ(velm::ActiveVectorPath(), avx2 ? velm::VectorPath::kAvx2 : velm::VectorPath::kSse2);
  velm::SelectVectorPath(before);
}

} // namespace
