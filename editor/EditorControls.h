#pragma once
// The editor's control table: every knob, switch and the needle, in the order
// the layout attaches them. The artwork generator reads the same table to place
// the panel's scale markings and captions around the controls.

#include "Parameters.h"

#include <array>

enum class EControlKind
{
  kKnob,    // filmstrip knob, vertical drag
  kSwitch,  // filmstrip switch, each click steps to the next frame
  kNeedle   // filmstrip display of the meter channel, no user input
};

struct EditorControlRow
{
  const char* image;   // requested image name; the library holds it at twice the resolution
  int frames;          // frames stacked top to bottom, lowest value first
  EControlKind kind;
  float x;             // top-left corner in points at scale 1
  float y;
  EParamIndex param;
  bool valueBubble;    // shows the value bubble after each user edit
};

inline constexpr float kEditorKnobSize = 65.f;     // one knob frame, points
inline constexpr float kEditorSwitchSize = 27.f;   // one round switch frame, points

inline constexpr std::array<EditorControlRow, 14> kEditorControls{{
  {"HLGIO.png", 121, EControlKind::kKnob, 237.f, 161.f, kParamInput, true},
  {"HLGIO.png", 121, EControlKind::kKnob, 237.f, 282.f, kParamOutput, true},
  {"HLGIO.png", 121, EControlKind::kKnob, 107.f, 403.f, kParamLowGain, true},
  {"YSW.png", 2, EControlKind::kSwitch, 58.f, 386.f, kParamLowFrequency, false},
  {"HLMG.png", 121, EControlKind::kKnob, 107.f, 282.f, kParamLowMidGain, true},
  {"HLMF.png", 121, EControlKind::kKnob, 14.f, 222.f, kParamLowMidFrequency, true},
  {"HLMG.png", 121, EControlKind::kKnob, 107.f, 161.f, kParamHighMidGain, true},
  {"HLMF.png", 121, EControlKind::kKnob, 14.f, 101.f, kParamHighMidFrequency, true},
  {"HLGIO.png", 121, EControlKind::kKnob, 107.f, 40.f, kParamHighGain, true},
  {"YSW.png", 2, EControlKind::kSwitch, 58.f, 25.f, kParamHighFrequency, false},
  {"YSW.png", 2, EControlKind::kSwitch, 58.f, 325.f, kParamHighpassFilter, false},
  {"RSW.png", 2, EControlKind::kSwitch, 256.f, 411.f, kParamBypass, false},
  {"OVER.png", 2, EControlKind::kSwitch, 206.f, 478.f, kParamOversampling, true},
  {"NEEDLE.png", 101, EControlKind::kNeedle, 191.f, 25.f, kParamMeter, false},
}};
