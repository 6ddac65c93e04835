#pragma once

// Working memory of one pass of block processing over at most kFrames frames:
// the stages' intermediate samples and the half-band filters' lines laid out
// as history followed by the pass's samples. Audio thread only; it carries
// nothing from one pass to the next (every value read is written first in
// the same pass), and the filter objects hold the whole state between blocks.
// A member of the plug-in object so that the audio thread neither allocates
// nor needs a deep stack.

#include <cstdint>

struct BlockScratch
{
  static constexpr int kFrames = 256;
  static constexpr int kFirHistory = 64;       // per parity: 128 newest line entries
  static constexpr int kDecimatorHistory = 32; // per sub-sample stream

  struct Channel
  {
    double input[kFrames];      // the host's samples
    double saturated[kFrames];  // output of the saturation stage, s
    double upFirst[kFrames];    // interpolator, sub-step 0 (takes the input)
    double upSecond[kFrames];   // interpolator, sub-step 1 (takes 0.0)
    double satFirst[kFrames];   // saturator at twice the rate, sub-step 0
    double satSecond[kFrames];  // and sub-step 1
    // A half-band line in time order, split by parity: entry 2i of the
    // sequence in even[i], entry 2i + 1 in odd[i].
    double lineEven[kFirHistory + kFrames];
    double lineOdd[kFirHistory + kFrames];
    double highFirst[kDecimatorHistory + kFrames];  // high band, frame's sample (A)
    double highSecond[kDecimatorHistory + kFrames]; // high band, inserted zero (B)
    double decimated[kFrames];
    double decimatedFull[kFrames];
  };

  Channel channel[2];
  // The per-frame reads of the derived values.
  double inputGain[kFrames];
  double outputGain[kFrames];
  int32_t steps[kFrames];
  int32_t bypass[kFrames];
};
