// Declaration of the parameters and the parameter-change handler.

#include "VELM.h"

#include <cmath>

// Walks kParamDeclarations in array order, not index order, and sets up each user parameter.
// Switches become integer parameters, with their default and range converted toward zero, while
// other parameters become linear doubles with their step and unit label. The meter channel is not
// in the list, so it is never set up here.
void VELM::DeclareParameters()
{
  for (const ParamDeclaration& d : kParamDeclarations)
  {
    iplug::IParam* param = ParamAt(d.index);
    if (d.isSwitch)
      param->SetupIntParam(d.name, static_cast<int>(d.defaultValue), static_cast<int>(d.min),
                           static_cast<int>(d.max), "", 0, "");
    else
      param->SetupDoubleParam(d.name, d.defaultValue, d.min, d.max, d.step, d.label, 0, "",
                              iplug::IParam::ShapeLinear{}, iplug::kUnitCustom, nullptr);
  }
  // Runs after the loop so the texts attach to the already set-up integer parameter, one for value
  // 0 and one for value 1.
  ParamAt(kParamOversampling)->AddValueText(0.0, kOversamplingOffText);
  ParamAt(kParamOversampling)->AddValueText(1.0, kOversamplingOnText);
}

// What HandleParamChange gives for every default.
void VELM::SetStartValues()
{
  // A 0 dB default passed through pow(10, v / 20) gives 1.0.
  mInputGain = 1.0;
  mOutputGain = 1.0;
  mLowGainDb = 0.0;
  mLowMidFreqHz = 500.0;
  mLowMidGainDb = 0.0;
  mHighMidFreqKHz = 5.0;
  mHighMidGainDb = 0.0;
  mHighGainDb = 0.0;
  mBypassSwitch = 1;
  mHighpassFreqHz = 2.0;
  mHighpassQ = 0.5;
  mLowFreqSwitch = 0.0;
  mHighFreqSelect = 0;
  mOversamplingSteps = 0;
  mLatencySamples = kLatencyOversamplingOff;
}

// Reads the changed parameter's current value and rewrites only the members derived from that
// index.
void VELM::HandleParamChange(int paramIdx)
{
  // Negative indices wrap to large unsigned ones: the meter and anything
  // outside the list change nothing.
  if (static_cast<uint32_t>(paramIdx) > static_cast<uint32_t>(kParamOversampling))
    return;

  const double v = ParamAt(paramIdx)->CurrentValue();
  // Switches hold exactly 0.0 or 1.0; the conversion is toward zero.
  const auto truncated = [v] { return static_cast<int32_t>(v); };

  switch (paramIdx)
  {
  // Converts dB to a linear factor: +6 dB gives about 1.995, and -15 dB gives about 0.178.
  case kParamInput: mInputGain = std::pow(10.0, v / 20.0); break;
  case kParamOutput: mOutputGain = std::pow(10.0, v / 20.0); break;
  case kParamLowGain: mLowGainDb = v; break;
  case kParamLowMidFrequency: mLowMidFreqHz = v; break;
  case kParamLowMidGain: mLowMidGainDb = v; break;
  case kParamHighMidFrequency: mHighMidFreqKHz = v; break;
  case kParamHighMidGain: mHighMidGainDb = v; break;
  case kParamHighGain: mHighGainDb = v; break;
  case kParamBypass: mBypassSwitch = truncated(); break;
  case kParamHighpassFilter:
    // A value other than 0 or 1 leaves the previous frequency and Q pair in place.
    if (truncated() == 0)
    {
      mHighpassFreqHz = 2.0;
      mHighpassQ = 0.5;
    }
    else if (truncated() == 1)
    {
      mHighpassFreqHz = 12.0;
      mHighpassQ = 0.3;
    }
    break;
  case kParamLowFrequency:
    if (truncated() == 0)
      mLowFreqSwitch = 0.0;
    else if (truncated() == 1)
      mLowFreqSwitch = 0.6;
    break;
  case kParamHighFrequency: mHighFreqSelect = truncated(); break;
  case kParamOversampling:
    if (truncated() == 0)
    {
      mOversamplingSteps = 0;
      mLatencySamples = kLatencyOversamplingOff;
    }
    else if (truncated() == 1)
    {
      // Oversampling on uses two sub-steps; ProcessAudioBlock multiplies this latency by the
      // bypass switch before reporting it.
      mOversamplingSteps = 2;
      mLatencySamples = kLatencyOversamplingOn;
    }
    break;
  default: break;
  }
}
