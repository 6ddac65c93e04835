#pragma once

// The half-band filters over a pass of up to BlockScratch::kFrames frames: the
// interpolator and the anti-alias filter of the saturation stage at twice the
// rate, and the decimator that brings the high band back to the sample rate.
// Each works on its lines laid out in the scratch as history followed by the
// pass's samples, with many calls' sums at once in vector lanes (FoldedSums.h).
// Audio thread; nothing allocates, locks or calls the system.
//
// The rules of exactness of block processing. They hold for these passes, for
// the recursive sections in lanes (SectionLanes.h) and for the chain that
// runs both over a pass:
// - Order of operations. Every filter takes its own samples in their order
//   and does, per sample, the operations of its Process in the same order, so
//   its outputs and the fields it holds after a pass are those of calling it
//   sample by sample. Only independent work shares a register: the sums of
//   many calls of one filter, or the two channels' sections in two lanes. Lane
//   arithmetic is IEEE per lane and nothing is fused or reassociated (the
//   build has -ffp-contract=off).
// - Rounding to 32-bit float (to nearest, ties to even, widened back) happens
//   where the signal enters the high-pass and after each of the high-pass, low
//   shelf, low-mid peak, high shelf and high-mid peak; nowhere else. The
//   saturation stage, these filters and the output stage work in 64 bits.
// - Zero taps. Every even tap of both filters is zero but the centre. A sum
//   may leave the zero taps out only when every value of its window is at most
//   2^1022 in magnitude: two such values add to a finite number, so each
//   left-out product is 0 x finite = +-0, and adding +-0 to a partial sum
//   changes at most the sign of a zero partial sum. A window holding a NaN, an
//   infinity or a larger value gets the full sum (0 x Inf is NaN, not 0).
// - The sign of a zero. The FIRs take the call's offset d (never zero) off
//   every output, and y - d is the same whatever sign a zero y had. The
//   decimator has no offset: where its sum without the zero taps is +-0, the
//   full sum is formed and gives the sign.
// - Repeated sums. Where a window of the interpolator's sub-step 0 holds the
//   inserted zero plus offset only, its chain of pair terms is the same
//   operations on the same values for every call: formed once, only the
//   centre term differs.
//
// Where a window breaks the bound, the interpolator leaves its frames to the
// caller's per-call form, the anti-alias filter runs its own per-call form and
// the decimator forms its full sums. The filter objects hold the whole state
// between passes; the scratch holds nothing from one pass to the next.

#include "BlockScratch.h"
#include "FoldedSums.h"
#include "HalfbandDecimator.h"
#include "HalfbandFir.h"

namespace velm
{

// The interpolator over `frames` frames from `begin` on, two calls each (the
// frame's sample sc.input[i], then 0.0), into sc.upFirst and sc.upSecond.
//
// Returns false, computing nothing, when a window holds a non-finite or huge
// value: then the caller runs the per-call form frame by frame. When it
// returns true the object already holds the state after all `frames`; a pass
// cut short at frame k stores the line again for k frames
// (StoreFirLine(fir, sc.lineEven, sc.lineOdd, k)), which the scratch still
// holds until the anti-alias filter of the same channel runs.
bool UpsampleFrames(HalfbandFir& fir, BlockScratch::Channel& sc, int begin, int frames, VectorPath path);

// After `frames` frames of two calls each: the line as the per-call form
// leaves it, newest first, and the tap table that every call writes.
void StoreFirLine(HalfbandFir& fir, const double* even, const double* odd, int frames);

// The anti-alias filter over `frames` frames from `begin` on, two calls each
// (sc.satFirst[i], then sc.satSecond[i]), into sc.saturated.
void DownsampleFrames(HalfbandFir& fir, BlockScratch::Channel& sc, int begin, int frames, VectorPath path);

// The decimator's line into the history of sc.highFirst and sc.highSecond,
// before the pass's recursive sections write their samples after it.
void LoadDecimatorLine(const HalfbandDecimator& dec, BlockScratch::Channel& sc);

// The decimator over the pass's first `frames` frames, into sc.decimated.
void DecimateFrames(HalfbandDecimator& dec, BlockScratch::Channel& sc, int frames, VectorPath path);

} // namespace velm
