#pragma once
// The plug-in's parameters: indices and the declarations of the thirteen
// user parameters, in the order the constructor makes them.

#include <array>
#include <cstdint>

enum EParamIndex : int32_t
{
  kParamInput = 0,           // dB
  kParamOutput,              // dB
  kParamLowGain,             // dB
  kParamLowMidFrequency,     // Hz
  kParamLowMidGain,          // dB
  kParamHighMidFrequency,    // kHz
  kParamHighMidGain,         // dB
  kParamHighGain,            // dB
  kParamBypass,              // 1 = the equaliser runs, 0 = bypassed
  kParamHighpassFilter,      // 0 = 2 Hz, 1 = 12 Hz
  kParamLowFrequency,        // low shelf setting 0 or 1
  kParamHighFrequency,       // high shelf setting 0 or 1
  kParamOversampling,        // 1 = saturation at twice the rate
  kParamMeter,               // meter channel to the needle; never declared, never seen by the host
  kParamCount
};

struct ParamDeclaration
{
  EParamIndex index;
  bool isSwitch;             // switches are integer parameters 0..1, step 1
  const char* name;
  double defaultValue;       // in the parameter's own unit
  double min;
  double max;
  double step;               // doubles: sets only the display precision
  const char* label;
};

// Declaration order is part of the plug-in's behaviour (not index order).
inline constexpr std::array<ParamDeclaration, 13> kParamDeclarations{{
  {kParamInput, false, "Input", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamOutput, false, "Output", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamLowGain, false, "Low Gain", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamLowFrequency, true, "Low Frequency", 0.0, 0.0, 1.0, 1.0, ""},
  {kParamLowMidGain, false, "Low Mid Gain", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamLowMidFrequency, false, "Low Mid Frequency", 500.0, 100.0, 1500.0, 1.0, "Hz"},
  {kParamHighMidGain, false, "High Mid Gain", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamHighMidFrequency, false, "High Mid Frequency", 5.0, 1.0, 15.0, 0.01, "kHz"},
  {kParamHighGain, false, "High Gain", 0.0, -15.0, 15.0, 0.1, "dB"},
  {kParamHighFrequency, true, "High Frequency", 0.0, 0.0, 1.0, 1.0, ""},
  {kParamHighpassFilter, true, "Highpass Filter", 0.0, 0.0, 1.0, 1.0, ""},
  {kParamBypass, true, "Bypass", 1.0, 0.0, 1.0, 1.0, ""},
  {kParamOversampling, true, "Oversampling", 0.0, 0.0, 1.0, 1.0, ""},
}};

// The declaration of a user parameter, looked up at compile time; the meter
// channel has none, and asking for it does not compile.
consteval const ParamDeclaration& DeclarationOf(EParamIndex index)
{
  const ParamDeclaration* found = nullptr;
  for (const ParamDeclaration& d : kParamDeclarations)
    if (d.index == index)
      found = &d;
  return *found;
}

// The display texts of "Oversampling", added after the declarations.
inline constexpr const char* kOversamplingOffText = "Oversampling Off";
inline constexpr const char* kOversamplingOnText = "Oversampling On";
