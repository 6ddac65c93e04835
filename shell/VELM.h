#pragma once
// The plug-in class: one object per insert in the host.

#include "IPlugAAX.h"
#include "Identity.h"
#include "Parameters.h"
#include "RelaxedAtomic.h"

#include <cstdint>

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

private:
  static iplug::IConfigRecord MakeConfig();
  void DeclareParameters();
  void SetStartValues();
};

// Host thread: the only way to create a plug-in object. Creations on several
// threads are serialised by one process-wide lock. Throws on failure.
VELM* CreateInstanceLocked(const iplug::HostInstanceInfo* info);
