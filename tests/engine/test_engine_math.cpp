// The engine's three small pieces of arithmetic: the range map, the
// saturation curve and the meter envelope.

#include "MeterEnvelope.h"
#include "RangeMap.h"
#include "Saturate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Mapped(double value, double inMin, double inMax, double outMin, double outMax)
{
  RangeMap map;
  map.mValue = value;
  map.mInMin = inMin;
  map.mInMax = inMax;
  map.mOutMin = outMin;
  map.mOutMax = outMax;
  map.Map();
  return map.mResult;
}

} // namespace

TEST(RangeMap, MapsLinearlyWithoutClamping)
{
  struct Case
  {
    double value, inMin, inMax, outMin, outMax, expected;
  };
  const Case cases[] = {
    {0.0, -15, 15, 0, 1, 0.5},
    {-15.0, -15, 15, 0, 1, 0.0},
    {15.0, -15, 15, 0, 1, 1.0},
    {20.0, -15, 15, 0, 1, 1.1666666666666667}, // extrapolates above
    {-20.0, -15, 15, 0, 1, -0.16666666666666666},
    {-7.5, 0, -15, 0.2, 1.2, 0.7},             // downward input range
    {7.5, 0, 15, 0.2, 1.2, 0.7},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(Mapped(c.value, c.inMin, c.inMax, c.outMin, c.outMax), c.expected);
  }
  // The mandated order of operations, bit for bit.
  const double v = 3.3, a = -15, b = 15, lo = 0.08, hi = 0.92;
  EXPECT_EQ(Mapped(v, a, b, lo, hi), (v - a) / (b - a) * (hi - lo) + lo);
}

TEST(Saturate, StatedPointsAndShape)
{
  EXPECT_NEAR(Saturate(1.0), 0.97714456, 5e-9);
  EXPECT_NEAR(Saturate(-1.0), -0.97715979, 5e-9);
  EXPECT_NEAR(Saturate(0.1), 0.09996990, 5e-9);
  EXPECT_EQ(Saturate(0.0), 0.0);
  // The even term: a symmetric pair sums to a small negative offset.
  EXPECT_LT(Saturate(0.8) + Saturate(-0.8), 0.0);
}

TEST(MeterEnvelope, FallsToOnePercentInPointThreeSecondsAtAnyRate)
{
  for (double fs : {44100.0, 48000.0, 96000.0})
  {
    SCOPED_TRACE(fs);
    double state = 1.0;
    double value = 0.0;
    const int frames = static_cast<int>(fs * 0.3);
    for (int i = 0; i < frames; ++i)
      value = MeterEnvelope(state, 0.0, fs);
    EXPECT_NEAR(value, 0.01, 1e-9);
    EXPECT_EQ(value, state);
  }
}

TEST(MeterEnvelope, RisesToNinetyNinePercentInAboutAQuarterSecond)
{
  const double fs = 48000.0;
  double state = 0.0;
  int frames = 0;
  while (MeterEnvelope(state, (frames % 2) ? -1.0 : 1.0, fs) < 0.99)
    ++frames;
  EXPECT_EQ(frames + 1, 11904); // the frame that reaches 0.99, counted from one
}

TEST(MeterEnvelope, SteadyMagnitudeSettlesOnIt)
{
  for (double c : {0.05, 0.5, 1.0})
  {
    SCOPED_TRACE(c);
    double state = 1.0;
    for (int i = 0; i < 48000 * 3; ++i)
      MeterEnvelope(state, (i % 2) ? -c : c, 48000.0);
    // The target switches 1.25 % above and below c; the state hovers at c.
    EXPECT_NEAR(state, c, c * 1e-3);
  }
}
