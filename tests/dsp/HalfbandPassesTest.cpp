// The half-band passes against the per-call form: for each pass, on both
// vector paths, the outputs and every field of the filter after the pass are
// the bits that calling Process frame by frame gives, on ordinary signals and
// on the windows where a shortcut must give way (huge values, NaN, a zero
// whose sign only the zero taps decide).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HalfbandPasses.h"

namespace
{

using velm::VectorPath;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<VectorPath> Paths()
{
  std::vector<VectorPath> paths{VectorPath::kSse2};
  if (velm::VectorPathSupported(VectorPath::kAvx2))
    paths.push_back(VectorPath::kAvx2);
  return paths;
}

template <typename T>
bool SameBits(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameBits(const double* a, const double* b, int n)
{
  return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(double)) == 0;
}

bool SameFir(const HalfbandFir& a, const HalfbandFir& b)
{
  return SameBits(a.mDenormalOffset, b.mDenormalOffset) && SameBits(a.mDelay, b.mDelay) &&
         SameBits(a.mCoeffs, b.mCoeffs);
}

// A fixture for the two FIR passes: a filter brought into a state by earlier
// calls, and the pass's samples.
struct FirCase
{
  const char* name;
  int priorPairs;      // earlier frames of (sample, then second) calls
  bool priorSecondZero; // the earlier frames' second call took 0.0, as the interpolator
  int begin;
  int frames;
  double special;      // the first sample of every frame from frames / 2 on (0: none)
};

const FirCase kFirCases[] = {
  {"noise_full_pass", 300, true, 0, BlockScratch::kFrames, 0.0},
  {"noise_odd_count_late_begin", 300, false, 5, 37, 0.0},
  {"fresh_filter_silence", 0, true, 0, BlockScratch::kFrames, 0.0}, // only the inserted zero plus offset
  {"steady_oversampling", 200, true, 0, 100, 0.0},
  {"huge_value", 300, true, 3, 64, 1e308},
  {"nan", 300, false, 0, 20, kNaN},
};

void Prepare(const FirCase& c, std::mt19937_64& rng, HalfbandFir& fir, std::vector<double>& a,
             std::vector<double>& b)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < c.priorPairs; ++i)
  {
    fir.Process(u(rng));
    fir.Process(c.priorSecondZero ? 0.0 : u(rng));
  }
  const bool silent = c.priorPairs == 0;
  a.assign(BlockScratch::kFrames, 0.0);
  b.assign(BlockScratch::kFrames, 0.0);
  for (int m = c.begin; m < c.begin + c.frames; ++m)
  {
    a[m] = silent ? 0.0 : u(rng);
    b[m] = silent ? 0.0 : u(rng);
  }
  // Two huge samples add to infinity where a zero tap meets them: there the
  // zero taps must be summed.
  if (c.special != 0.0)
    for (int m = c.begin + c.frames / 2; m < c.begin + c.frames; ++m)
      a[m] = c.special;
}

// body(path, case, filter, first samples, second samples, scratch) for every
// case on every path, the filter and the samples prepared.
template <typename Body>
void ForEachFirCase(Body body)
{
  for (const VectorPath path : Paths())
    for (const FirCase& c : kFirCases)
    {
      SCOPED_TRACE(std::string(c.name) + " on " + velm::VectorPathName(path));
      std::mt19937_64 rng(7);
      HalfbandFir fir;
      std::vector<double> first, second;
      Prepare(c, rng, fir, first, second);
      auto sc = std::make_unique<BlockScratch::Channel>();
      body(path, c, fir, first, second, *sc);
    }
}

TEST(HalfbandPasses, InterpolatorEqualsThePerCallForm)
{
  ForEachFirCase([](VectorPath path, const FirCase& c, HalfbandFir& fir, const std::vector<double>& in,
                    const std::vector<double>&, BlockScratch::Channel& sc) {
    std::memcpy(sc.input, in.data(), in.size() * sizeof(double));

    HalfbandFir perCall = fir;
    std::vector<double> first(BlockScratch::kFrames), second(BlockScratch::kFrames);
    HalfbandFir cutShort; // the per-call state after the first half of the frames
    for (int m = c.begin; m < c.begin + c.frames; ++m)
    {
      if (m == c.begin + c.frames / 2)
        cutShort = perCall;
      first[m] = perCall.Process(in[m]);
      second[m] = perCall.Process(0.0);
    }

    const HalfbandFir before = fir;
    if (!velm::UpsampleFrames(fir, sc, c.begin, c.frames, path))
    {
      // Leaves the frames to the per-call form, the filter as it was.
      EXPECT_TRUE(c.special != 0.0);
      EXPECT_TRUE(SameFir(fir, before));
      return;
    }
    EXPECT_TRUE(c.special == 0.0);
    EXPECT_TRUE(SameBits(sc.upFirst + c.begin, first.data() + c.begin, c.frames));
    EXPECT_TRUE(SameBits(sc.upSecond + c.begin, second.data() + c.begin, c.frames));
    EXPECT_TRUE(SameFir(fir, perCall));
    // A pass cut short stores the line again for the frames it kept.
    velm::StoreFirLine(fir, sc.lineEven, sc.lineOdd, c.frames / 2);
    EXPECT_TRUE(SameFir(fir, cutShort));
  });
}

TEST(HalfbandPasses, AntiAliasFilterEqualsThePerCallForm)
{
  ForEachFirCase([](VectorPath path, const FirCase& c, HalfbandFir& fir, const std::vector<double>& first,
                    const std::vector<double>& second, BlockScratch::Channel& sc) {
    std::memcpy(sc.satFirst, first.data(), first.size() * sizeof(double));
    std::memcpy(sc.satSecond, second.data(), second.size() * sizeof(double));

    HalfbandFir perCall = fir;
    std::vector<double> out(BlockScratch::kFrames);
    for (int m = c.begin; m < c.begin + c.frames; ++m)
    {
      out[m] = perCall.Process(first[m]);
      perCall.Process(second[m]);
    }
    velm::DownsampleFrames(fir, sc, c.begin, c.frames, path);
    EXPECT_TRUE(SameBits(sc.saturated + c.begin, out.data() + c.begin, c.frames));
    EXPECT_TRUE(SameFir(fir, perCall));
  });
}

// The decimator's streams as the pass sees them: a[0..31] and b[0..31] the
// history, then one first and one second sub-sample per frame.
struct DecimatorCase
{
  const char* name;
  std::vector<double> a, b;
  bool zeroSignedByZeroTaps = false;
};

std::vector<DecimatorCase> DecimatorCases()
{
  constexpr int kHistory = BlockScratch::kDecimatorHistory;
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const auto noise = [&](int frames) {
    std::vector<double> v(static_cast<size_t>(kHistory + frames));
    for (double& x : v)
      x = u(rng);
    return v;
  };
  std::vector<DecimatorCase> cases;
  cases.push_back({"noise_full_pass", noise(BlockScratch::kFrames), noise(BlockScratch::kFrames)});
  cases.push_back({"noise_odd_count", noise(21), noise(21)});
  cases.push_back({"silence", std::vector<double>(kHistory + 40, 0.0), std::vector<double>(kHistory + 40, 0.0)});
  DecimatorCase huge{"huge_value", noise(30), noise(30)};
  for (int m = kHistory + 9; m < kHistory + 16; ++m) // meets the zero taps next to the centre
    huge.a[static_cast<size_t>(m)] = -1e308;
  cases.push_back(huge);
  DecimatorCase nan{"nan", noise(30), noise(30)};
  nan.a[kHistory + 2] = kNaN;
  cases.push_back(nan);
  // One frame whose sum over the odd taps and the centre is -0 while the
  // full sum is +0: every odd tap's product is -0 (the pair's zeros signed
  // against the tap), the centre sample is -0, and the zero taps meet
  // positive samples, so their products are +0.
  DecimatorCase zero{"zero_signed_by_zero_taps", std::vector<double>(kHistory + 1, 1.0),
                     std::vector<double>(kHistory + 1, 0.0), true};
  zero.a[16] = -0.0;
  for (int j = 0; j < 16; ++j)
  {
    const double z = HalfbandDecimator::kTaps[static_cast<size_t>(2 * j + 1)] > 0.0 ? -0.0 : 0.0;
    zero.b[static_cast<size_t>(j)] = z;
    zero.b[static_cast<size_t>(31 - j)] = z;
  }
  cases.push_back(zero);
  return cases;
}

TEST(HalfbandPasses, DecimatorEqualsThePerCallForm)
{
  constexpr int kHistory = BlockScratch::kDecimatorHistory;
  for (const VectorPath path : Paths())
    for (const DecimatorCase& c : DecimatorCases())
    {
      SCOPED_TRACE(std::string(c.name) + " on " + velm::VectorPathName(path));
      const int frames = static_cast<int>(c.a.size()) - kHistory;
      // The line that LoadDecimatorLine lays out as the history.
      HalfbandDecimator dec;
      for (int q = 0; q < kHistory; ++q)
      {
        dec.mDelay[static_cast<size_t>(2 * q)] = c.b[static_cast<size_t>(kHistory - 1 - q)];
        dec.mDelay[static_cast<size_t>(2 * q + 1)] = c.a[static_cast<size_t>(kHistory - 1 - q)];
      }
      HalfbandDecimator perCall = dec;
      std::vector<double> out(static_cast<size_t>(frames));
      for (int m = 0; m < frames; ++m)
        out[static_cast<size_t>(m)] = perCall.Process(c.a[static_cast<size_t>(kHistory + m)],
                                                      c.b[static_cast<size_t>(kHistory + m)]);

      auto sc = std::make_unique<BlockScratch::Channel>();
      velm::LoadDecimatorLine(dec, *sc);
      std::memcpy(sc->highFirst + kHistory, c.a.data() + kHistory, static_cast<size_t>(frames) * sizeof(double));
      std::memcpy(sc->highSecond + kHistory, c.b.data() + kHistory, static_cast<size_t>(frames) * sizeof(double));
      EXPECT_TRUE(SameBits(sc->highFirst, c.a.data(), kHistory));
      EXPECT_TRUE(SameBits(sc->highSecond, c.b.data(), kHistory));
      velm::DecimateFrames(dec, *sc, frames, path);
      EXPECT_TRUE(SameBits(sc->decimated, out.data(), frames));
      EXPECT_TRUE(SameBits(dec.mDelay, perCall.mDelay));
      EXPECT_TRUE(SameBits(dec.mCoeffs, perCall.mCoeffs));
      if (c.zeroSignedByZeroTaps)
      {
        // The fixture reaches the case it is built for: the odd taps and the
        // centre alone give -0, the full sum +0.
        double odd[16];
        for (int j = 0; j < 16; ++j)
          odd[j] = HalfbandDecimator::kTaps[static_cast<size_t>(2 * j + 1)];
        double sparse = 1.0;
        velm::SumFoldedPairs(path, 16, odd, c.b.data(), c.a.data(), &sparse, 1);
        EXPECT_TRUE(sparse == 0.0 && std::signbit(sparse));
        EXPECT_TRUE(out[0] == 0.0 && !std::signbit(out[0]));
      }
    }
}

} // namespace
