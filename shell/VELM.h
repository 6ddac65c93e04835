#pragma once
// The plug-in class: one object per insert in the host.

#include "Biquad.h"
#include "BlockScratch.h"
#include "HalfbandDecimator.h"
#include "HalfbandFir.h"
#include "HighShelfSection.h"
#include "IPlugAAX.h"
#include "Identity.h"
#include "LowShelfSection.h"
#include "Parameters.h"
#include "RangeMap.h"
#include "RelaxedAtomic.h"

#include <cstddef>
#include <cstdint>

// The latency reported while the chain runs, in frames: the delay of the
// linear-phase filters on the path (the recursive sections do not count). The
// decimator's alone, or with "Oversampling" on also the interpolator's and the
// anti-alias filter's, each at two calls per frame.
inline constexpr int32_t kLatencyOversamplingOff = HalfbandDecimator::kDelayCalls;
inline constexpr int32_t kLatencyOversamplingOn = kLatencyOversamplingOff + 2 * (HalfbandFir::kDelayCalls / 2);
static_assert(kLatencyOversamplingOff == 16 && kLatencyOversamplingOn == 80);

class VELM : public iplug::IPlugAAX
{
public:
  // Only CreateInstanceLocked constructs the plug-in.
  explicit VELM(const iplug::HostInstanceInfo* info);
  ~VELM() override;

  // Host or UI thread: turns the parameter's stored value into the derived
  // processing values that the audio thread reads at its next block.
  void HandleParamChange(int paramIdx) override;
  // Host thread: the state chunk: the editor block, then every parameter value.
  bool SerializePluginState(iplug::IStateChunk& chunk) const override;
  int UnserializePluginState(const iplug::IStateChunk& chunk, int startPos) override;

  // Engine members, constructed in this order. Element c of a pair serves
  // channel c (0 left, 1 right).
  HighShelfSection mHighShelf[2]; // runs at twice the sample rate
  LowShelfSection mLowShelf[2];
  RangeMap mHighPotMap;           // "High Gain" dB -> high shelf pot 0..1
  RangeMap mLowPotMap;            // "Low Gain" dB -> low shelf pot 0.08..0.92

  // Derived processing values. Written only by HandleParamChange (and once by
  // construction), read by block processing; each access is whole.
  RelaxedAtomic<double> mInputGain;       // linear, 10^-0.75 .. 10^0.75
  RelaxedAtomic<double> mOutputGain;      // linear, same range
  RelaxedAtomic<double> mLowGainDb;       // -15 .. 15 dB
  RelaxedAtomic<double> mLowMidFreqHz;    // 100 .. 1500 Hz
  RelaxedAtomic<double> mLowMidGainDb;    // -15 .. 15 dB
  RelaxedAtomic<double> mHighMidFreqKHz;  // 1 .. 15 kHz
  RelaxedAtomic<double> mHighMidGainDb;   // -15 .. 15 dB
  RelaxedAtomic<double> mHighGainDb;      // -15 .. 15 dB
  RelaxedAtomic<int32_t> mBypassSwitch;   // nonzero: the chain runs; also the latency factor
  RelaxedAtomic<double> mHighpassFreqHz;  // 2 or 12 Hz
  RelaxedAtomic<double> mHighpassQ;       // 0.5 or 0.3
  RelaxedAtomic<double> mLowFreqSwitch;   // 0.0 or 0.6, switch value of the low shelf's fitted design
  RelaxedAtomic<int32_t> mHighFreqSelect; // 0 or 1, coefficient set of the high shelf
  RelaxedAtomic<int32_t> mOversamplingSteps; // 0 or 2 sub-steps per frame
  RelaxedAtomic<int32_t> mLatencySamples;    // 16 or 80, reported while the chain runs

  double mMeterValue = 0.0;    // last envelope output, linear level; audio thread
  double mMeterEnvelope = 1.0; // envelope state, starts at full scale; never reset
  Biquad mLowMidPeak[2];
  Biquad mHighMidPeak[2];      // runs at twice the sample rate
  Biquad mHighpass[2];
  // Default construction gives each FIR its 1e-15 anti-subnormal offset and a
  // clear line, and each decimator a clear line.
  HalfbandFir mUpsampleFir[2];   // interpolator before the saturator
  HalfbandFir mDownsampleFir[2]; // anti-alias filter after the saturator
  HalfbandDecimator mHighBandDecimator[2];
  RangeMap mLowMidQMap;        // "Low Mid Gain" dB -> raw Q 0.2..1.2
  RangeMap mHighMidQMap;       // "High Mid Gain" dB -> raw Q 0.2..1.2

  // Meter hand-off: written once per block by the audio thread, read on the
  // UI thread's timer tick; one lock-free 64-bit value, the newest wins.
  RelaxedAtomic<double> mMeterSlot{0.0};

  // Working memory of block processing; audio thread only, holds nothing
  // between blocks.
  BlockScratch mScratch;

  // Audio thread: designs every filter, then runs the chain (or passes the
  // audio through while "Bypass" is 0), hands the meter value to the UI side
  // and keeps the host's latency in step. Two channels always run.
  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  // Host thread at initialisation, or audio thread before a block longer than
  // any before: clears the half-band filters only.
  void OnProcessorReset() override;
  // Audio thread, at the end of a processed block of nFrames: clears, as at
  // construction, the sections of a channel holding a NaN or an infinity, and
  // the meter envelope when it does; finite channels stay untouched.
  void RecoverNonFiniteStates(int nFrames);

protected:
  // UI thread, last call of the framework's 20 ms tick: the newest meter value
  // to the controls bound to the meter channel while an editor is open.
  void OnIdle() override;

private:
  static iplug::IConfigRecord MakeConfig();
  void DeclareParameters();
  void SetStartValues();
  bool ChannelHasNonFinite(int c, std::size_t newestEntries) const;
};

// Host thread: the only way to create a plug-in object. Creations on several
// threads are serialised by one process-wide lock. Throws on failure.
VELM* CreateInstanceLocked(const iplug::HostInstanceInfo* info);
