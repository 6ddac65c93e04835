// The parameter set as the host and the editor see it, and the handler that
// turns parameter values into the derived processing values.

#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using iplug::IParam;

namespace {

// One row of a parameter's declared attributes, compared field by field with what the plug-in
// holds.
struct DeclaredParam
{
  int index;
  const char* name;
  IParam::EParamKind kind;
  double defaultValue, min, max, step;
  const char* label;
  int flags;
  int precision;
};

constexpr int kStepped = IParam::kParamStepped;

// The display precision follows the step: one decimal for 0.1, none for 1, two for 0.01.
const DeclaredParam kExpected[] = {
  {kParamInput, "Input", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamOutput, "Output", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamLowGain, "Low Gain", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamLowMidFrequency, "Low Mid Frequency", IParam::kKindDouble, 500, 100, 1500, 1, "Hz", 0, 0},
  {kParamLowMidGain, "Low Mid Gain", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamHighMidFrequency, "High Mid Frequency", IParam::kKindDouble, 5, 1, 15, 0.01, "kHz", 0, 2},
  {kParamHighMidGain, "High Mid Gain", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamHighGain, "High Gain", IParam::kKindDouble, 0, -15, 15, 0.1, "dB", 0, 1},
  {kParamBypass, "Bypass", IParam::kKindInt, 1, 0, 1, 1, "", kStepped, 0},
  {kParamHighpassFilter, "Highpass Filter", IParam::kKindInt, 0, 0, 1, 1, "", kStepped, 0},
  {kParamLowFrequency, "Low Frequency", IParam::kKindInt, 0, 0, 1, 1, "", kStepped, 0},
  {kParamHighFrequency, "High Frequency", IParam::kKindInt, 0, 0, 1, 1, "", kStepped, 0},
  {kParamOversampling, "Oversampling", IParam::kKindInt, 0, 0, 1, 1, "", kStepped, 0},
  // The meter channel keeps the attributes of an undeclared entry.
  {kParamMeter, "", IParam::kKindNone, 0, 0, 1, 1, "", 0, 0},
};

// No host initialisation here: these tests work on the framework's parameter objects and the
// handler alone.
class ParameterSet : public ::testing::Test
{
protected:
  PluginPtr plug = MakePlugin();

  // Stores a value the way every framework path does, then calls the handler.
  void Change(int idx, double value)
  {
    plug->ParamAt(idx)->Set(value);
    // The source given is the host, as for a host write.
    plug->OnParamChange(idx, iplug::kSourceHost);
  }
};

} // namespace

TEST_F(ParameterSet, DeclaredAttributes)
{
  ASSERT_EQ(plug->NParams(), kParamCount);
  for (const DeclaredParam& e : kExpected)
  {
    SCOPED_TRACE(e.index);
    const IParam* p = plug->ParamAt(e.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->Name(), e.name);
    EXPECT_EQ(p->Kind(), e.kind);
    EXPECT_EQ(p->Default(), e.defaultValue);
    // Each current value is still its default right after construction.
    EXPECT_EQ(p->CurrentValue(), e.defaultValue);
    EXPECT_EQ(p->Min(), e.min);
    EXPECT_EQ(p->Max(), e.max);
    EXPECT_EQ(p->Step(), e.step);
    EXPECT_STREQ(p->Label(), e.label);
    EXPECT_STREQ(p->Group(), "");
    EXPECT_EQ(p->Flags(), e.flags);
    EXPECT_TRUE(p->IsAutomatable());
    EXPECT_EQ(p->Unit(), iplug::kUnitCustom);
    EXPECT_EQ(p->DisplayPrecision(), e.precision);
  }
  // Indices past the last and below the first give null rather than a parameter.
  EXPECT_EQ(plug->ParamAt(kParamCount), nullptr);
  EXPECT_EQ(plug->ParamAt(-1), nullptr);
}

TEST_F(ParameterSet, ValueTexts)
{
  EXPECT_EQ(plug->ParamAt(kParamInput)->ValueText(), "0.0");
  EXPECT_EQ(plug->ParamAt(kParamLowMidFrequency)->ValueText(), "500");
  EXPECT_EQ(plug->ParamAt(kParamHighMidFrequency)->ValueText(), "5.00");
  EXPECT_EQ(plug->ParamAt(kParamBypass)->ValueText(), "1");
  // "Oversampling" shows display texts where the other switches show plain integers.
  EXPECT_EQ(plug->ParamAt(kParamOversampling)->ValueText(), "Oversampling Off");
  Change(kParamOversampling, 1.0);
  EXPECT_EQ(plug->ParamAt(kParamOversampling)->ValueText(), "Oversampling On");
  // A value other than the stored one can be formatted; -7.25 at one decimal shows as -7.2.
  EXPECT_EQ(plug->ParamAt(kParamInput)->ValueText(-7.25), "-7.2");
}

TEST_F(ParameterSet, TypedTextToValue)
{
  // NaN marks a case whose text must give no value; the loop below checks with isnan, since NaN
  // compares unequal to everything.
  constexpr double kJunk = NAN;  // no value: the text changes nothing
  const struct
  {
    int index;
    const char* text;
    double value;
  } cases[] = {
    // A double with a label: the number in dB, the label optional.
    {kParamLowGain, "3.5", 3.5},
    {kParamLowGain, "3.5 dB", 3.5},
    {kParamLowGain, "3.5dB", 3.5},
    {kParamLowGain, "3.5 db", 3.5},
    {kParamLowGain, "+3", 3.0},
    {kParamLowGain, "-3.5", -3.5},
    {kParamLowGain, " 6 ", 6.0},
    {kParamLowGain, "\t-0.05 dB ", -0.05},  // between steps: kept
    {kParamLowGain, ".5", 0.5},
    {kParamLowGain, "5.", 5.0},
    {kParamLowGain, "1e1", 10.0},
    {kParamLowGain, "20", 15.0},  // out of range: clamped
    {kParamLowGain, "-1e300 dB", -15.0},
    {kParamLowGain, "3.5 kHz", kJunk},
    {kParamLowGain, "3,5", kJunk},
    {kParamLowGain, "3.5 dB dB", kJunk},
    {kParamLowGain, "dB", kJunk},
    {kParamLowGain, "+-3", kJunk},
    {kParamLowGain, "- 3", kJunk},
    {kParamLowGain, "0x10", kJunk},
    {kParamLowGain, "3.5.1", kJunk},
    // The kHz knob takes kHz.
    {kParamHighMidFrequency, "7.5", 7.5},
    {kParamHighMidFrequency, "7.5 kHz", 7.5},
    {kParamHighMidFrequency, "7.5KHZ", 7.5},
    {kParamHighMidFrequency, "0.5", 1.0},
    {kParamHighMidFrequency, "7500 Hz", kJunk},
    {kParamLowMidFrequency, "250.4 Hz", 250.4},  // a step of 1 only sets the display
    // A switch with display texts takes them, and its numbers.
    {kParamOversampling, "Oversampling On", 1.0},
    {kParamOversampling, " oversampling off ", 0.0},
    {kParamOversampling, "1", 1.0},
    {kParamOversampling, "0.5", 1.0},  // rounded to the step, halves away from zero
    {kParamOversampling, "0.49", 0.0},
    {kParamOversampling, "7", 1.0},
    {kParamOversampling, "On", kJunk},
    {kParamOversampling, "Oversampling", kJunk},
    // A switch without them: numbers only, and no label to type.
    {kParamBypass, "0", 0.0},
    {kParamBypass, "-1", 0.0},
    {kParamBypass, "1 dB", kJunk},
    // What is no value at all.
    {kParamInput, "", kJunk},
    {kParamInput, "   ", kJunk},
    {kParamInput, "abc", kJunk},
    {kParamInput, "nan", kJunk},
    {kParamInput, "inf", kJunk},
    {kParamInput, "-infinity", kJunk},
    {kParamInput, "1e400", kJunk},
    {kParamInput, "1e", kJunk},
  };
  for (const auto& c : cases)
  {
    const IParam* p = plug->ParamAt(c.index);
    const std::optional<double> v = p->ValueFromText(c.text);
    // The expected value decides the check: no value for junk, otherwise exactly the given number.
    if (std::isnan(c.value))
      EXPECT_FALSE(v) << p->Name() << " \"" << c.text << "\" gave " << v.value_or(0.0);
    else
    {
      ASSERT_TRUE(v) << p->Name() << " \"" << c.text << '"';
      EXPECT_EQ(*v, c.value) << p->Name() << " \"" << c.text << '"';
    }
  }
}

// Double parameters are only clamped, never rounded to their steps, while a switch rounds to a
// whole step and clamps.
TEST_F(ParameterSet, ConstrainingAndNormalisedMapping)
{
  IParam* sw = plug->ParamAt(kParamHighpassFilter);
  sw->SetNormalized(0.5); // the half rounds away from zero
  EXPECT_EQ(sw->CurrentValue(), 1.0);
  sw->SetNormalized(0.49);
  EXPECT_EQ(sw->CurrentValue(), 0.0);
  sw->Set(7.0);
  EXPECT_EQ(sw->CurrentValue(), 1.0);
  sw->Set(-3.0);
  EXPECT_EQ(sw->CurrentValue(), 0.0);

  IParam* gain = plug->ParamAt(kParamInput);
  gain->Set(0.05); // between steps: kept, never rounded
  EXPECT_EQ(gain->CurrentValue(), 0.05);
  gain->Set(20.0);
  EXPECT_EQ(gain->CurrentValue(), 15.0);
  // The normalised position is (value - min) / (max - min): -15 gives 0 and 0 gives 15 / 30 = 0.5.
  EXPECT_EQ(gain->ToNormalized(-15.0), 0.0);
  EXPECT_EQ(gain->ToNormalized(0.0), 0.5);
  EXPECT_EQ(gain->FromNormalized(1.0), 15.0);

  IParam* freq = plug->ParamAt(kParamLowMidFrequency);
  freq->SetNormalized(0.25);
  // 0.25 of 100..1500 is 100 + 0.25 * 1400 = 450.
  EXPECT_EQ(freq->CurrentValue(), 100.0 + 0.25 * 1400.0);
}

TEST(ParamTextFields, LongTextsAreCutAt31Characters)
{
  IParam p;
  const std::string longText(40, 'x');
  p.SetupDoubleParam(longText.c_str(), 0, 0, 1, 0.5, longText.c_str(), 0, longText.c_str());
  p.AddValueText(0.0, longText.c_str());
  // Forty characters come back as their first thirty-one in the name, the label, the group and the
  // value text.
  EXPECT_EQ(std::string(p.Name()), std::string(31, 'x'));
  EXPECT_EQ(std::string(p.Label()), std::string(31, 'x'));
  EXPECT_EQ(std::string(p.Group()), std::string(31, 'x'));
  EXPECT_EQ(p.ValueText(0.0), std::string(31, 'x'));
}

TEST(ParamDeclaration, KindIsKeptAndUpperBoundCoversOneStep)
{
  IParam p;
  p.SetupIntParam("Switch", 0, 0, 1);
  p.SetupDoubleParam("Again", 0.0, 2.0, 1.0, 0.5); // max below min + step
  // The second setup leaves the kind of the first.
  EXPECT_EQ(p.Kind(), IParam::kKindInt);
  // The upper bound becomes min + step, 2.0 + 0.5, and the value is held at the minimum 2.0.
  EXPECT_EQ(p.Max(), 2.5);
  EXPECT_EQ(p.CurrentValue(), 2.0);
}

TEST_F(ParameterSet, StartValuesRightAfterConstruction)
{
  // These match what the handler makes of the defaults: 0 dB is a gain of 1, the highpass off is 2
  // Hz at Q 0.5, and oversampling off is 16 samples of latency.
  EXPECT_EQ(plug->mInputGain, 1.0);
  EXPECT_EQ(plug->mOutputGain, 1.0);
  EXPECT_EQ(plug->mLowGainDb, 0.0);
  EXPECT_EQ(plug->mLowMidFreqHz, 500.0);
  EXPECT_EQ(plug->mLowMidGainDb, 0.0);
  EXPECT_EQ(plug->mHighMidFreqKHz, 5.0);
  EXPECT_EQ(plug->mHighMidGainDb, 0.0);
  EXPECT_EQ(plug->mHighGainDb, 0.0);
  EXPECT_EQ(plug->mBypassSwitch, 1);
  EXPECT_EQ(plug->mHighpassFreqHz, 2.0);
  EXPECT_EQ(plug->mHighpassQ, 0.5);
  EXPECT_EQ(plug->mLowFreqSwitch, 0.0);
  EXPECT_EQ(plug->mHighFreqSelect, 0);
  EXPECT_EQ(plug->mOversamplingSteps, 0);
  EXPECT_EQ(plug->mLatencySamples, 16);
  EXPECT_EQ(plug->ParamAt(kParamMeter)->CurrentValue(), 0.0);
}

TEST_F(ParameterSet, GainsGoThroughDecibels)
{
  const struct { double db; double linear; } cases[] = {
    {-15.0, std::pow(10.0, -0.75)}, {0.0, 1.0}, {15.0, std::pow(10.0, 0.75)}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.db);
    Change(kParamInput, c.db);
    Change(kParamOutput, c.db);
    EXPECT_EQ(plug->mInputGain, c.linear);
    EXPECT_EQ(plug->mOutputGain, c.linear);
  }
}

TEST_F(ParameterSet, ValuesPassUnchangedInTheirOwnUnits)
{
  // Values between steps, such as 0.05 and 1234.5, reach the derived values unrounded.
  Change(kParamLowGain, 0.05);
  Change(kParamLowMidFrequency, 1234.5);
  Change(kParamLowMidGain, -3.3);
  Change(kParamHighMidFrequency, 7.5);
  Change(kParamHighMidGain, 14.9);
  Change(kParamHighGain, -15.0);
  EXPECT_EQ(plug->mLowGainDb, 0.05);
  EXPECT_EQ(plug->mLowMidFreqHz, 1234.5);
  EXPECT_EQ(plug->mLowMidGainDb, -3.3);
  EXPECT_EQ(plug->mHighMidFreqKHz, 7.5);
  EXPECT_EQ(plug->mHighMidGainDb, 14.9);
  EXPECT_EQ(plug->mHighGainDb, -15.0);
}

TEST_F(ParameterSet, SwitchesSetTheirPairs)
{
  // The highpass switch sets a frequency and a Q together: on gives 12 Hz at 0.3, off 2 Hz at 0.5.
  Change(kParamHighpassFilter, 1);
  EXPECT_EQ(plug->mHighpassFreqHz, 12.0);
  EXPECT_EQ(plug->mHighpassQ, 0.3);
  Change(kParamHighpassFilter, 0);
  EXPECT_EQ(plug->mHighpassFreqHz, 2.0);
  EXPECT_EQ(plug->mHighpassQ, 0.5);

  Change(kParamLowFrequency, 1);
  EXPECT_EQ(plug->mLowFreqSwitch, 0.6);
  Change(kParamLowFrequency, 0);
  EXPECT_EQ(plug->mLowFreqSwitch, 0.0);

  Change(kParamHighFrequency, 1);
  EXPECT_EQ(plug->mHighFreqSelect, 1);

  Change(kParamOversampling, 1);
  // Oversampling on means two steps and 80 samples of latency.
  EXPECT_EQ(plug->mOversamplingSteps, 2);
  EXPECT_EQ(plug->mLatencySamples, 80);

  Change(kParamBypass, 0); // leaves the latency as it was
  EXPECT_EQ(plug->mBypassSwitch, 0);
  EXPECT_EQ(plug->mLatencySamples, 80);

  Change(kParamOversampling, 0);
  EXPECT_EQ(plug->mOversamplingSteps, 0);
  EXPECT_EQ(plug->mLatencySamples, 16);
}

TEST_F(ParameterSet, IndicesOutsideTheUserParametersChangeNothing)
{
  // The meter is given a value first, so a handler that read it at these indices would have
  // something to change.
  plug->ParamAt(kParamMeter)->Set(0.7);
  for (int idx : {13, 14, -1, 1000})
    plug->HandleParamChange(idx);
  EXPECT_EQ(plug->mInputGain, 1.0);
  EXPECT_EQ(plug->mBypassSwitch, 1);
  EXPECT_EQ(plug->mLatencySamples, 16);
  EXPECT_EQ(plug->mLowFreqSwitch, 0.0);
}

TEST_F(ParameterSet, EditorPathStoresThenCallsTheHandler)
{
  // The editor sends a normalised value; the half rounds up to 1 before the handler sees it.
  plug->SetParamFromEditor(kParamOversampling, 0.5);
  EXPECT_EQ(plug->ParamAt(kParamOversampling)->CurrentValue(), 1.0);
  EXPECT_EQ(plug->mOversamplingSteps, 2);
  plug->SetParamFromEditor(kParamInput, 1.0);
  // A normalised 1.0 is +15 dB, a gain of 10^0.75.
  EXPECT_EQ(plug->mInputGain, std::pow(10.0, 0.75));
}

namespace {

// The derived processing values, all of them.
struct Derived
{
  double inputGain, outputGain, lowGainDb, lowMidFreqHz, lowMidGainDb, highMidFreqKHz, highMidGainDb, highGainDb;
  int32_t bypass;
  double highpassFreqHz, highpassQ, lowFreqSwitch;
  int32_t highFreqSelect, oversamplingSteps, latencySamples;

  // The defaulted comparison checks every member in declaration order.
  bool operator==(const Derived&) const = default;
};

Derived Read(const VELM& p)
{
  return {p.mInputGain,      p.mOutputGain,    p.mLowGainDb,     p.mLowMidFreqHz,       p.mLowMidGainDb,
          p.mHighMidFreqKHz, p.mHighMidGainDb, p.mHighGainDb,    p.mBypassSwitch,       p.mHighpassFreqHz,
          p.mHighpassQ,      p.mLowFreqSwitch, p.mHighFreqSelect, p.mOversamplingSteps, p.mLatencySamples};
}

std::ostream& operator<<(std::ostream& os, const Derived& d)
{
  // Seventeen significant digits, so a failed comparison shows values that differ only in their
  // last bits.
  return os << std::setprecision(17) << "{" << d.inputGain << " " << d.outputGain << " " << d.lowGainDb << " "
            << d.lowMidFreqHz << " " << d.lowMidGainDb << " " << d.highMidFreqKHz << " " << d.highMidGainDb << " "
            << d.highGainDb << " | " << d.bypass << " " << d.highpassFreqHz << " " << d.highpassQ << " "
            << d.lowFreqSwitch << " " << d.highFreqSelect << " " << d.oversamplingSteps << " " << d.latencySamples
            << "}";
}

// What the handler makes of a stored value, as the parameter set defines it:
// the gains through pow(10, dB / 20), the other doubles unchanged in their
// own units (kHz for "High Mid Frequency"), the switches as whole numbers.
void Apply(Derived& d, int idx, double v)
{
  // Truncation toward zero; switches are stored as 0 or 1, so it gives them exactly.
  const int32_t whole = static_cast<int32_t>(v);
  switch (idx)
  {
  case kParamInput: d.inputGain = std::pow(10.0, v / 20.0); break;
  case kParamOutput: d.outputGain = std::pow(10.0, v / 20.0); break;
  case kParamLowGain: d.lowGainDb = v; break;
  case kParamLowMidFrequency: d.lowMidFreqHz = v; break;
  case kParamLowMidGain: d.lowMidGainDb = v; break;
  case kParamHighMidFrequency: d.highMidFreqKHz = v; break;
  case kParamHighMidGain: d.highMidGainDb = v; break;
  case kParamHighGain: d.highGainDb = v; break;
  case kParamBypass: d.bypass = whole; break;
  case kParamHighpassFilter:
    d.highpassFreqHz = whole ? 12.0 : 2.0;
    d.highpassQ = whole ? 0.3 : 0.5;
    break;
  case kParamLowFrequency: d.lowFreqSwitch = whole ? 0.6 : 0.0; break;
  case kParamHighFrequency: d.highFreqSelect = whole; break;
  case kParamOversampling:
    d.oversamplingSteps = whole ? 2 : 0;
    d.latencySamples = whole ? 80 : 16;
    break;
  }
}

struct ValueCase
{
  int idx;
  // Values are applied in this order, each from the state the last one left.
  std::vector<double> values; // applied in this order
};

// Each parameter at both ends, between its steps and back; every switch
// goes both ways twice.
const ValueCase kValueCases[] = {
  {kParamInput, {-15.0, 15.0, 0.05, -7.23, 14.99, 0.0}},
  {kParamOutput, {-15.0, 15.0, 0.05, -7.23, 14.99, 0.0}},
  {kParamLowGain, {-15.0, 15.0, 0.05, -7.23, 14.99}},
  {kParamLowMidFrequency, {100.0, 1500.0, 100.5, 999.99, 1234.5678}},
  {kParamLowMidGain, {-15.0, 15.0, 0.05, -7.23, 14.99}},
  {kParamHighMidFrequency, {1.0, 15.0, 5.005, 12.3456, 1.001, 14.995}},
  {kParamHighMidGain, {-15.0, 15.0, 0.05, -7.23, 14.99}},
  {kParamHighGain, {-15.0, 15.0, 0.05, -7.23, 14.99}},
  {kParamBypass, {0.0, 1.0, 0.0, 1.0}},
  {kParamHighpassFilter, {1.0, 0.0, 1.0, 0.0}},
  {kParamLowFrequency, {1.0, 0.0, 1.0, 0.0}},
  {kParamHighFrequency, {1.0, 0.0, 1.0, 0.0}},
  {kParamOversampling, {1.0, 0.0, 1.0, 0.0}},
};

} // namespace

// Every parameter, one value after the other: after each change every derived
// value is what the definition gives, the changed one included, the others
// untouched. Values between steps pass unrounded.
TEST_F(ParameterSet, HandlerMapsEveryValueOfEveryParameter)
{
  // The same start values as StartValuesRightAfterConstruction, in the member order of Derived.
  Derived expected{1.0, 1.0, 0.0, 500.0, 0.0, 5.0, 0.0, 0.0, 1, 2.0, 0.5, 0.0, 0, 0, 16};
  ASSERT_EQ(Read(*plug), expected) << "start values";
  // The changes accumulate: a later parameter runs with earlier ones at their last values, for
  // example "Low Gain" still at 14.99.
  for (const ValueCase& c : kValueCases)
    for (double v : c.values)
    {
      SCOPED_TRACE(testing::Message() << "parameter " << c.idx << " = " << v);
      Change(c.idx, v);
      ASSERT_EQ(plug->ParamAt(c.idx)->CurrentValue(), v) << "stored as set";
      // Only the changed entry is updated in the expectation, so the comparison also proves that
      // every other derived value stayed as it was.
      Apply(expected, c.idx, v);
      EXPECT_EQ(Read(*plug), expected);
    }
}
