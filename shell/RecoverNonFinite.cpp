// Recovery of a channel whose filters hold a non-finite value after a block.
//
// A NaN or an infinity that reaches a recursive section (from a bad input
// sample, or from a finite one that the rounding to 32-bit float between
// stages turns into an infinity) stays in its state for good. At the end of
// every processed block each channel's states and delay lines are checked
// once; a channel that holds a non-finite value is cleared as at construction,
// so its output is finite again from the next block on. The meter envelope,
// shared by both channels, is checked and cleared on its own. A channel whose
// values are all finite is not touched, and nothing here changes an output:
// the states are read after the block's last frame.
//
// The delay lines only shift, and every entry older than this block was
// found finite at the end of an earlier one (or cleared), so only the entries
// this block can have written are looked at: at most two per frame and line
// (two sub-steps with oversampling, two sub-samples into the decimator). The
// check costs 12 values plus up to 3 x 129 line entries per channel, whatever
// the block size, and is branch-free over the values.
//
// Audio thread, after the last frame of a processed block; no allocation.

#include "NonFinite.h"
#include "VELM.h"

#include <cstddef>
#include <cstdint>

using velm::HasNonFinite;
using velm::NonFiniteBit;
using velm::NonFiniteBits;

bool VELM::ChannelHasNonFinite(int c, std::size_t newestEntries) const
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
  acc |= NonFiniteBits(mUpsampleFir[c].mDelay, newestEntries);
  acc |= NonFiniteBits(mDownsampleFir[c].mDelay, newestEntries);
  acc |= NonFiniteBits(mHighBandDecimator[c].mDelay, newestEntries);
  return HasNonFinite(acc);
}

void VELM::RecoverNonFiniteStates(int nFrames)
{
  const std::size_t newestEntries = nFrames > 0 ? 2 * static_cast<std::size_t>(nFrames) : 0;
  for (int c = 0; c < 2; ++c)
  {
    if (!ChannelHasNonFinite(c, newestEntries))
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
