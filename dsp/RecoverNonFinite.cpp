// Recovery of a channel whose filters hold a non-finite value after a block.
//
// A NaN or an infinity that reaches a recursive section (from a bad input
// sample, or from a finite one that the rounding to 32-bit float between
// stages turns into an infinity) stays in its state for good. At the end of
// every processed block each channel's states and delay lines are checked
// once; a channel that holds a non-finite value is cleared as at construction,
// so its output is finite again from the next block on. The meter envelope,
// shared by both channels, is checked and cleared on its own. A channel whose
// values are all finite is not touched.
//
// Audio thread, after the last frame of a processed block. The check is
// branch-free over about 340 doubles per channel; no allocation.

#include "VELM.h"

#include <cstdint>
#include <cstring>

namespace {

// Adding one to the lowest exponent bit of a value whose exponent field is all
// ones (NaN or infinity) carries into bit 63; any other value does not.
constexpr uint64_t kExponentMask = 0x7FF0000000000000ull;
constexpr uint64_t kExponentLsb = 0x0010000000000000ull;

inline uint64_t NonFiniteBit(double v)
{
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & kExponentMask) + kExponentLsb;
}

template <size_t N>
uint64_t NonFiniteBits(const std::array<double, N>& values)
{
  uint64_t acc = 0;
  for (const double v : values)
    acc |= NonFiniteBit(v);
  return acc;
}

inline bool HasNonFinite(uint64_t acc) { return (acc >> 63) != 0; }

} // namespace

bool VELM::ChannelHasNonFinite(int c) const
{
  const Biquad& hp = mHighpass[c];
  const LowShelfSection& ls = mLowShelf[c];
  const Biquad& lm = mLowMidPeak[c];
  const HighShelfSection& hs = mHighShelf[c];
  const Biquad& hm = mHighMidPeak[c];
  uint64_t acc = NonFiniteBit(hp.mZ1) | NonFiniteBit(hp.mZ2) | NonFiniteBit(ls.mX1) | NonFiniteBit(ls.mX2) |
                 NonFiniteBit(ls.mY1) | NonFiniteBit(ls.mY2) | NonFiniteBit(lm.mZ1) | NonFiniteBit(lm.mZ2) |
                 NonFiniteBit(hs.mX1) | NonFiniteBit(hs.mY1) | NonFiniteBit(hm.mZ1) | NonFiniteBit(hm.mZ2);
  // The lines too: a value rounded to infinity after the high-mid band enters
  // the decimator without touching a recursive state, and a value left in a
  // line would come out in the next block.
  acc |= NonFiniteBits(mUpsampleFir[c].mDelay);
  acc |= NonFiniteBits(mDownsampleFir[c].mDelay);
  acc |= NonFiniteBits(mHighBandDecimator[c].mDelay);
  return HasNonFinite(acc);
}

void VELM::RecoverNonFiniteStates()
{
  for (int c = 0; c < 2; ++c)
  {
    if (!ChannelHasNonFinite(c))
      continue;
    // Coefficients come back too; the next block designs every section anew.
    // The half-band filters' anti-subnormal offsets restart as a new object's.
    mHighpass[c] = Biquad();
    mLowShelf[c] = LowShelfSection();
    mLowMidPeak[c] = Biquad();
    mHighShelf[c] = HighShelfSection();
    mHighMidPeak[c] = Biquad();
    mUpsampleFir[c] = HalfbandFir();
    mDownsampleFir[c] = HalfbandFir();
    mHighBandDecimator[c] = HalfbandDecimator();
  }
  if (HasNonFinite(NonFiniteBit(mMeterEnvelope) | NonFiniteBit(mMeterValue)))
  {
    mMeterEnvelope = 1.0;
    mMeterValue = 0.0;
  }
}
