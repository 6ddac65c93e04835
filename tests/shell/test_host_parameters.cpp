// The parameters as the host sees them after initialisation, and the host's
// and the editor's ways of setting them.

#include "FakeController.h"
#include "WatchedPlugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

// One row of what the host must report for a parameter; the test reads row i as host index i + 1,
// because host index 0 is the master bypass.
struct HostParam
{
  const char* id;
  const char* name;
  AAX_EParameterType type;
  double defaultValue, min, max;
  const char* unit;
  const char* defaultText; // what the host shows for the default
};

// Shorthands that keep the rows of the table below within one line each.
constexpr auto kDouble = AAX_eParameterType_Double;
constexpr auto kInt = AAX_eParameterType_Int;

// Identifier = index + 1; doubles as numbers with two decimals and the label,
// switches as plain integers (also "Oversampling": the host shows no display texts).
const HostParam kHostParams[] = {
  {"1", "Input", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"2", "Output", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"3", "Low Gain", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"4", "Low Mid Frequency", kDouble, 500, 100, 1500, "Hz", "500.00 Hz"},
  {"5", "Low Mid Gain", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"6", "High Mid Frequency", kDouble, 5, 1, 15, "kHz", "5.00 kHz"},
  {"7", "High Mid Gain", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"8", "High Gain", kDouble, 0, -15, 15, "dB", "0.00 dB"},
  {"9", "Bypass", kInt, 1, 0, 1, "", "1"},
  {"10", "Highpass Filter", kInt, 0, 0, 1, "", "0"},
  {"11", "Low Frequency", kInt, 0, 0, 1, "", "0"},
  {"12", "High Frequency", kInt, 0, 0, 1, "", "0"},
  {"13", "Oversampling", kInt, 0, 0, 1, "", "0"},
};

// Each test starts from an instance the host has initialised; before Initialize the host sees no
// parameters, and the fatal assert in SetUp stops the test if initialisation fails.
class HostParameters : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS); }

  // The buffer starts zeroed, so the returned string is empty unless the call writes an
  // identifier; a failing call is a non-fatal expectation, so the test goes on and the comparison
  // that follows also fails.
  std::string IdAt(int32_t index)
  {
    char id[32] = {};
    EXPECT_EQ(plug->GetParameterIDFromIndex(index, id, sizeof id), AAX_SUCCESS);
    return id;
  }
  std::string Text(const char* id)
  {
    // Sixty-four characters hold every display text the table expects, such as "500.00 Hz".
    char text[64] = {};
    EXPECT_EQ(plug->GetParameterValueString(id, text, sizeof text), AAX_SUCCESS);
    return text;
  }
  double HostValue(const char* id)
  {
    // Starts at -1, a value no normalised position in 0..1 can take, so a call that writes nothing
    // cannot pass a comparison.
    double v = -1.0;
    EXPECT_EQ(plug->GetParameterNormalizedValue(id, &v), AAX_SUCCESS);
    return v;
  }
  // Everything a change could touch: parameter values, then derived values.
  std::vector<double> Snapshot()
  {
    std::vector<double> s;
    // Stored values come first, one per parameter, the meter channel included.
    for (int i = 0; i < kParamCount; ++i)
      s.push_back(plug->ParamAt(i)->CurrentValue());
    const VELM& p = *plug;
    // Integer members are cast so that every value fits one vector of doubles; the fixed order
    // lets two snapshots compare element by element.
    for (double d : {double(p.mInputGain), double(p.mOutputGain), double(p.mLowGainDb), double(p.mLowMidFreqHz),
                     double(p.mLowMidGainDb), double(p.mHighMidFreqKHz), double(p.mHighMidGainDb),
                     double(p.mHighGainDb), double(p.mBypassSwitch), double(p.mHighpassFreqHz),
                     double(p.mHighpassQ), double(p.mLowFreqSwitch), double(p.mHighFreqSelect),
                     double(p.mOversamplingSteps), double(p.mLatencySamples)})
      s.push_back(d);
    return s;
  }

  FakeController host; // outlives the plug-in, which gives it back when destroyed
  // Declared after host, so it is destroyed first: members are destroyed in reverse order of
  // declaration, which the comment on host relies on.
  WatchedPtr plug = MakeWatchedPlugin();
};

} // namespace

TEST_F(HostParameters, MasterBypassFirstThenThirteenInIndexOrder)
{
  int32_t n = 0;
  ASSERT_EQ(plug->GetNumberOfParameters(&n), AAX_SUCCESS);
  // Fourteen entries: the master bypass at index 0 and the thirteen rows of kHostParams.
  ASSERT_EQ(n, 14);

  const std::string bypassId = IdAt(0);
  char named[32] = {};
  ASSERT_EQ(plug->GetMasterBypassParameter(named, sizeof named), AAX_SUCCESS);
  EXPECT_EQ(bypassId, named);
  char name[64] = {};
  ASSERT_EQ(plug->GetParameterName(bypassId.c_str(), name, sizeof name), AAX_SUCCESS);
  EXPECT_STREQ(name, "Master Bypass");
  // The master bypass is a two-state Boolean that starts off (0), unlike the plug-in's own
  // "Bypass" row, which defaults to 1.
  AAX_SParameterInfo info{};
  ASSERT_EQ(plug->GetParameterInfo(bypassId.c_str(), &info), AAX_SUCCESS);
  EXPECT_EQ(info.mType, AAX_eParameterType_Bool);
  EXPECT_EQ(info.mDefault, 0.0);
  EXPECT_EQ(info.mNumSteps, 2);
  EXPECT_TRUE(info.mAutomatable);

  for (int32_t i = 0; i < 13; ++i)
  {
    const HostParam& e = kHostParams[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(IdAt(i + 1), e.id);
    ASSERT_EQ(plug->GetParameterName(e.id, name, sizeof name), AAX_SUCCESS);
    EXPECT_STREQ(name, e.name);
    ASSERT_EQ(plug->GetParameterInfo(e.id, &info), AAX_SUCCESS);
    EXPECT_EQ(info.mType, e.type);
    EXPECT_EQ(info.mDefault, e.defaultValue);
    EXPECT_EQ(info.mMin, e.min);
    EXPECT_EQ(info.mMax, e.max);
    // Every one of the thirteen reports 128 steps, the two-state switches included.
    EXPECT_EQ(info.mNumSteps, 128);
    EXPECT_TRUE(info.mAutomatable);
    EXPECT_STREQ(info.mUnit, e.unit);
    EXPECT_EQ(Text(e.id), e.defaultText);
    // The host's position is the default's share of the range; for "Low Mid Frequency" that is
    // (500 - 100) / 1400, for "Bypass" (1 - 0) / 1 = 1, and for the dB rows 15 / 30 = 0.5.
    EXPECT_EQ(HostValue(e.id), (e.defaultValue - e.min) / (e.max - e.min));
  }

  // The meter channel has no host parameter.
  EXPECT_EQ(plug->GetParameterInfo("14", &info), AAX_ERROR_INVALID_PARAMETER_ID);
  char id[32];
  // Index 14 is one past the last host index.
  EXPECT_EQ(plug->GetParameterIDFromIndex(14, id, sizeof id), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST_F(HostParameters, DisplayFollowsTheValue)
{
  // 0.25 of the range -15..15 is -15 + 0.25 * 30 = -7.5, shown with two decimals and the label.
  ASSERT_EQ(plug->SetParameterNormalizedValue("1", 0.25), AAX_SUCCESS);
  EXPECT_EQ(Text("1"), "-7.50 dB");
  ASSERT_EQ(plug->SetParameterNormalizedValue("6", 1.0), AAX_SUCCESS);
  EXPECT_EQ(Text("6"), "15.00 kHz");
  // "Oversampling" at its top shows the plain integer "1", not the editor's display text.
  ASSERT_EQ(plug->SetParameterNormalizedValue("13", 1.0), AAX_SUCCESS);
  EXPECT_EQ(Text("13"), "1");
}

TEST_F(HostParameters, SetByIdentifierMapsConstrainsStoresQueuesAndHandles)
{
  // One host write: the identifier, the normalised value sent, the parameter index it must reach
  // and the plain value it must store.
  struct Case
  {
    const char* id;
    double normalized;
    int paramIdx;
    double stored;
  };
  const Case cases[] = {
    {"1", 0.75, kParamInput, 7.5},
    {"1", 1.5, kParamInput, 15.0},   // clamped
    {"1", -2.0, kParamInput, -15.0}, // clamped
    {"4", 0.25, kParamLowMidFrequency, 450.0},
    {"6", 0.5, kParamHighMidFrequency, 8.0},
    {"10", 0.5, kParamHighpassFilter, 1.0}, // a switch: the half rounds up
    {"10", 0.49, kParamHighpassFilter, 0.0},
    {"13", 1.0, kParamOversampling, 1.0},
  };
  // Every case runs through both setters, which must agree on mapping, clamping, storing and
  // queueing.
  for (bool throughHostEntry : {false, true})
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.normalized) + (throughHostEntry ? " host" : ""));
      // Cleared per case so that the size check below sees only this case's push.
      plug->mPushes.clear();
      const AAX_Result r = throughHostEntry ? plug->SetParameterNormalizedValue(c.id, c.normalized)
                                            : plug->SetHostParamNormalized(c.id, c.normalized);
      ASSERT_EQ(r, AAX_SUCCESS);
      EXPECT_EQ(plug->ParamAt(c.paramIdx)->CurrentValue(), c.stored);
      plug->OnTimer(); // queued for the editor
      ASSERT_EQ(plug->mPushes.size(), 1u);
      EXPECT_EQ(plug->mPushes[0].paramIdx, c.paramIdx);
      EXPECT_EQ(plug->mPushes[0].value, c.stored);
    }
  }
  // The handler ran with the stored values.
  EXPECT_EQ(plug->mInputGain, std::pow(10.0, -15.0 / 20.0));
  EXPECT_EQ(plug->mLowMidFreqHz, 450.0);
  EXPECT_EQ(plug->mHighMidFreqKHz, 8.0);
  // The last "10" case sent 0.49, which stores 0, so the highpass is back at 2 Hz.
  EXPECT_EQ(plug->mHighpassFreqHz, 2.0);
  // The last "13" case stored 1, which the handler turns into two oversampling steps.
  EXPECT_EQ(plug->mOversamplingSteps, 2);
  ASSERT_EQ(plug->SetHostParamNormalized("10", 0.5), AAX_SUCCESS);
  EXPECT_EQ(plug->mHighpassFreqHz, 12.0);
  EXPECT_EQ(plug->mHighpassQ, 0.3);
}

TEST_F(HostParameters, UnknownIdentifiersAndNonNumbersStoreNothing)
{
  const auto before = Snapshot();
  // An identifier must match exactly: leading zeros, spaces, signs and trailing characters are all
  // refused, as are "0" and the past-the-end "14".
  for (const char* id : {"14", "0", "x", "", "01", "1x", " 1", "-1", "MasterBypass"})
  {
    SCOPED_TRACE(id);
    EXPECT_EQ(plug->SetHostParamNormalized(id, 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  }
  EXPECT_EQ(plug->SetHostParamNormalized(nullptr, 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  for (const char* id : {"14", "0", "x", ""})
    EXPECT_EQ(plug->SetParameterNormalizedValue(id, 1.0), AAX_ERROR_INVALID_PARAMETER_ID) << id;

  // A NaN value is refused as a value, not as an identifier, and the host still reads the default
  // position 0.5.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(plug->SetHostParamNormalized("1", nan), AAX_ERROR_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(plug->SetParameterNormalizedValue("1", nan), AAX_ERROR_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(HostValue("1"), 0.5);
  // The editor path returns nothing, so its NaN is checked only through the snapshot and the empty
  // queues below.
  plug->SetParamFromEditor(kParamInput, nan);

  EXPECT_EQ(Snapshot(), before);
  plug->OnTimer();
  EXPECT_TRUE(plug->mPushes.empty());
  // Nothing refused was posted to the host either.
  EXPECT_TRUE(host.Posted().empty());
}

TEST_F(HostParameters, EditorEditsAreStoredToldToTheHostAndHandled)
{
  plug->SetParamFromEditor(kParamInput, 0.25);
  // 0.25 of -15..15 is -7.5 dB, so the gain is 10^(-7.5 / 20).
  EXPECT_EQ(plug->ParamAt(kParamInput)->CurrentValue(), -7.5);
  EXPECT_EQ(plug->mInputGain, std::pow(10.0, -7.5 / 20.0));
  EXPECT_EQ(HostValue("1"), 0.25);

  // The half rounds up to 1, which the handler turns into 80 samples of latency.
  plug->SetParamFromEditor(kParamOversampling, 0.5); // the host is told the stored value's position
  EXPECT_EQ(plug->mLatencySamples, 80);
  EXPECT_EQ(HostValue("13"), 1.0);

  const auto posted = host.Posted();
  // One post per edit, in the order the edits were made.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].first, "1");
  EXPECT_EQ(posted[0].second, 0.25);
  EXPECT_EQ(posted[1].first, "13");
  EXPECT_EQ(posted[1].second, 1.0);

  plug->OnTimer(); // an edit from the editor is not sent back to it
  EXPECT_TRUE(plug->mPushes.empty());
}
