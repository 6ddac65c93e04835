// The host description through a scripted host: the order of the calls, what
// each component tells the host, how failures combine and are reported, and
// what registration passes on to the host.

#include "AAX_Exception.h"
#include "AAX_Exports.h"
#include "IPlugAAX.h"
#include "IPlugAAX_Describe.h"
#include "Identity.h"
#include "ScriptedHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Contains;
using ::testing::StartsWith;

namespace {

// The calls one component makes: fields, the transport node, properties, process procedure.
std::vector<std::string> ComponentCalls(const char* nativeType, const char* audioSuiteType, int32_t stem)
{
  // Packs the characters big-endian into a number and prints it as a signed 32-bit value, matching
  // how AddProperty logs; for example "ab" gives 0x61 * 256 + 0x62 = 24930.
  const auto code = [](const std::string& fourCC) {
    uint32_t value = 0;
    for (const char ch : fourCC)
      value = value << 8 | static_cast<unsigned char>(ch);
    return std::to_string(static_cast<int32_t>(value));
  };
  // One component's calls in the order the description makes them; only the type codes and the
  // stem value differ between components.
  return {"NewComponentDescriptor",
          "AddAudioIn",
          "AddAudioOut",
          "AddAudioBufferLength",
          "AddAudioInChannelCount",
          "AddAudioOutChannelCount",
          "AddPrivateData",
          "AddMIDINode 3 Transport 65535",
          "NewPropertyMap",
          "AddProperty 11=" + code("Mrwt"),
          "AddProperty 12=" + code("Vel1"),
          "AddProperty 13=" + code(nativeType),
          "AddProperty 14=" + code(audioSuiteType),
          "AddProperty 51=" + std::to_string(stem),
          "AddProperty 52=" + std::to_string(stem),
          "AddProperty 56=0",
          "AddProperty 60=1",
          "AddProperty 306=1",
          "AddProcessProc_Native",
          "AddComponent"};
}

std::vector<std::string> FullDescription()
{
  // The effect's opening calls: descriptor, name line, package name line and category.
  std::vector<std::string> calls = {"NewDescriptor", "AddName VELM", "AddPackageName VELM", "AddCategory 1"};
  for (const auto& c : ComponentCalls("IEF1", "IEA1", 0x1))
    calls.push_back(c);
  for (const auto& c : ComponentCalls("IEF2", "IEA2", 0x10002))
    calls.push_back(c);
  // After both components come the two create procedures, the effect itself, then the maker and
  // the version.
  for (const char* c : {"AddProcPtr 0", "AddProcPtr 1", "AddEffect com.marrowtonefield.aax.VELM",
                        "SetManufacturerName Marrow Tonefield", "SetPackageVersion 393216"})
    calls.push_back(c);
  return calls;
}

// Runs the description once against host; the collection is released afterwards.
AAX_Result Describe(ScriptedHost& host)
{
  // The collection goes out of scope before the caller inspects the host, so its release is
  // already counted in OutstandingReferences.
  AAX_ICollection collection(host.Unknown());
  return DescribePlugin(&collection);
}

// Checks that every report comes from the description source with the same condition and flags,
// and returns only each report's line so tests can compare count and order.
std::vector<int32_t> ReportLines(const ScriptedHost& host)
{
  std::vector<int32_t> lines;
  for (const auto& report : host.reports)
  {
    EXPECT_THAT(report.file, EndsWith("IPlugAAX_Describe.cpp"));
    EXPECT_EQ(report.condition, "err == AAX_SUCCESS");
    EXPECT_EQ(report.flags, 1);
    lines.push_back(report.line);
  }
  return lines;
}

TEST(HostDescription, DescribesOneEffectInOrderAndReleasesEverything)
{
  ScriptedHost host;
  EXPECT_EQ(Describe(host), AAX_SUCCESS);
  EXPECT_THAT(host.log, ElementsAreArray(FullDescription()));
  EXPECT_THAT(host.reports, IsEmpty());
  // Every descriptor, component and property map the library received has been released.
  EXPECT_EQ(host.OutstandingReferences(), 0);

  const ScriptedHost::Effect& effect = *host.collection->effects.at(0);
  // Both create procedures are registered under their IDs, for parameters and for the GUI.
  EXPECT_EQ(effect.procs.at(AAX_ProcPtrID_Create_EffectParameters), &CreateEffectParametersProc);
  EXPECT_EQ(effect.procs.at(AAX_ProcPtrID_Create_EffectGUI), &CreateEffectGUIProc);
  ASSERT_EQ(effect.added.size(), 2u);
  for (const ScriptedHost::Component* component : effect.added)
  {
    EXPECT_EQ(component->processProc, &iplug::AAX_CIPlugParameters::HostProcessCallback);
    // The properties attached to the process procedure are the first map that component created.
    EXPECT_EQ(component->processProperties, component->maps.at(0));
  }
}

TEST(HostDescription, EveryCallGivesTheSameDescription)
{
  ScriptedHost first, second;
  ASSERT_EQ(Describe(first), AAX_SUCCESS);
  ASSERT_EQ(Describe(second), AAX_SUCCESS);
  // Two fresh hosts receive identical calls and procedures, so describing keeps no state between
  // calls.
  EXPECT_EQ(first.log, second.log);
  EXPECT_EQ(first.collection->effects.at(0)->procs, second.collection->effects.at(0)->procs);
}

TEST(HostDescription, NoEffectDescriptorEndsTheDescriptionAtOnce)
{
  ScriptedHost host;
  // With no descriptor the out-pointer is null, so the description must stop rather than call
  // through it.
  host.failWith["NewDescriptor"] = AAX_ERROR_NULL_OBJECT;
  EXPECT_EQ(Describe(host), AAX_ERROR_NULL_OBJECT);
  EXPECT_THAT(host.log, ElementsAre("NewDescriptor"));
  EXPECT_THAT(host.reports, IsEmpty());
  // A null collection is rejected with the same result.
  EXPECT_EQ(DescribePlugin(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(HostDescription, NameLinesWalkUpToTheFirstEmptyLine)
{
  struct Case
  {
    const char* name;
    std::vector<std::string> lines;
  };
  // Each name is split at newlines and output stops at the first empty line, so a leading newline
  // or an empty name yields nothing and a trailing newline adds nothing.
  const Case cases[] = {
    {"VELM", {"VELM"}},
    {"VELM\nEQ", {"VELM", "EQ"}},
    {"VELM\n", {"VELM"}},
    {"\nVELM", {}},
    {"", {}},
    {"VELM\n\nEQ", {"VELM"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.name)));
    ScriptedHost host;
    AAX_ICollection collection(host.Unknown());
    AAX_IEffectDescriptor* effect = collection.CreateEffectDescription();
    ASSERT_NE(effect, nullptr);
    // Drops the NewDescriptor entry logged by CreateEffectDescription so only the name calls are
    // compared.
    host.log.clear();
    EXPECT_EQ(AddNameLines(c.name, *effect, collection), AAX_SUCCESS);
    std::vector<std::string> expected;
    for (const std::string& line : c.lines)
    {
      expected.push_back("AddName " + line); // the effect's line first, then the package's
      expected.push_back("AddPackageName " + line);
    }
    EXPECT_EQ(host.log, expected);
  }
}

TEST(HostDescription, StemFormatsByChannelCount)
{
  // Pairs of channel count and expected stem format; counts 0, 11, 15, 17 and -64 all expect the
  // same fallback value.
  const std::pair<int, uint32_t> cases[] = {
    {1, 0x1},       {2, 0x10002},  {3, 0x20003},  {4, 0xE0004},      {5, 0x50005},      {6, 0x60006},
    {7, 0xB0007},   {8, 0xC0008},  {9, 0x120009}, {10, 0xD000A},     {16, 0x130010},    {0, 0xFF9C0000},
    {11, 0xFF9C0000}, {15, 0xFF9C0000}, {17, 0xFF9C0000}, {-64, 0xFF9C0000},
  };
  for (const auto& [channels, format] : cases)
  {
    iplug::ChannelConfig config;
    config.mBuses[iplug::kChannelsIn].push_back({iplug::kChannelsIn, channels});
    config.mBuses[iplug::kChannelsOut].push_back({iplug::kChannelsOut, channels});
    // The same count on the input and the output bus must give the same format.
    EXPECT_EQ(static_cast<uint32_t>(StemFormatForBus(config, iplug::kChannelsIn, 0)), format) << channels;
    EXPECT_EQ(static_cast<uint32_t>(StemFormatForBus(config, iplug::kChannelsOut, 0)), format) << channels;
  }
  iplug::ChannelConfig empty;
  // A configuration without buses gives no stem format.
  EXPECT_EQ(StemFormatForBus(empty, iplug::kChannelsIn, 0), AAX_eStemFormat_None);
}

TEST(HostDescription, SetupRecordOfEachConfiguration)
{
  std::vector<std::unique_ptr<iplug::ChannelConfig>> configs;
  int a = 0, b = 0, c = 0, d = 0;
  // kChannelIO parses into two configurations, one per component; a to d receive values this test
  // does not check.
  ASSERT_EQ(iplug::IPlugProcessor::ParseChannelConfigs(kChannelIO, configs, a, b, c, d), 2);
  const int32_t stems[] = {0x1, 0x10002};
  for (int i = 0; i < 2; ++i)
  {
    iplug::AaxComponentSetup setup;
    // Each configuration is paired with the type IDs at its own index, as in the full description.
    FillSetupInfo(*configs[static_cast<size_t>(i)], kAaxNativeTypeIds[i], kAaxAudioSuiteTypeIds[i], setup);
    EXPECT_EQ(setup.mMainInputStemFormat, stems[i]);
    EXPECT_EQ(setup.mMainOutputStemFormat, stems[i]);
    EXPECT_EQ(setup.mNumAuxOutputStems, 0);
    EXPECT_EQ(setup.mMakerCode, AAX_FourCC("Mrwt"));
    EXPECT_EQ(setup.mProductCode, AAX_FourCC("Vel1"));
    EXPECT_EQ(setup.mNativeTypeCode, i == 0 ? AAX_FourCC("IEF1") : AAX_FourCC("IEF2"));
    EXPECT_EQ(setup.mOfflineTypeCode, i == 0 ? AAX_FourCC("IEA1") : AAX_FourCC("IEA2"));
    EXPECT_TRUE(setup.mProp60);
    EXPECT_EQ(setup.mProp56, 0);
    EXPECT_FALSE(setup.mUseInputMidiNode);
    EXPECT_FALSE(setup.mUseOutputMidiNode);
    EXPECT_STREQ(setup.mInputMidiNodeLabel, "VELM Midi");
    EXPECT_STREQ(setup.mOutputMidiNodeLabel, "VELM Midi");
    EXPECT_EQ(setup.mInputMidiMask, 1u);
    EXPECT_EQ(setup.mOutputMidiMask, 1u);
    EXPECT_TRUE(setup.mUseTransportNode);
    // Fields the description leaves at the framework's defaults.
    EXPECT_FALSE(setup.mUseGlobalMidiNode);
    EXPECT_EQ(setup.mMeterCount, 0);
    EXPECT_FALSE(setup.mHasSidechainInput);
    EXPECT_EQ(setup.mHybridInputStemFormat, AAX_eStemFormat_None);
    EXPECT_FALSE(setup.mProp151);
    EXPECT_TRUE(setup.mProp304);
  }
  // The bundle ID must end in .aax. followed by the plug-in name.
  EXPECT_THAT(std::string(kBundleId), EndsWith(std::string(".aax.") + kPluginName));
}

TEST(HostDescription, FailingNameLineIsReportedAndKeepsTheEffectOut)
{
  ScriptedHost host;
  // AddName fails for every name line; the error is reported but does not stop the components from
  // being described.
  host.failWith["AddName"] = AAX_ERROR_INVALID_CHUNK_ID;
  EXPECT_EQ(Describe(host), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_THAT(ReportLines(host), ElementsAre(236, 236, 251));
  // An effect with a failed step is never added.
  EXPECT_THAT(host.log, Not(Contains(StartsWith("AddEffect"))));
  // Both components are still described; the maker and the version still given, last.
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "AddComponent"), 2);
  ASSERT_GE(host.log.size(), 2u);
  EXPECT_EQ(host.log[host.log.size() - 2], "SetManufacturerName Marrow Tonefield");
  EXPECT_EQ(host.log.back(), "SetPackageVersion 393216");
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

TEST(HostDescription, FailuresCombineByOrNotBySum)
{
  ScriptedHost host;
  host.failWith["AddName"] = AAX_ERROR_NULL_OBJECT;          // -20004
  host.failWith["AddCategory"] = AAX_ERROR_INVALID_CHUNK_ID; // -20007
  // Results are ORed: -20004 | -20007 = ~20003 | ~20006 = ~(20003 & 20006) = ~20002 = -20003,
  // whereas a sum would give -40011.
  EXPECT_EQ(Describe(host), -20003);
}

TEST(HostDescription, IgnoredResultsChangeNothing)
{
  ScriptedHost host;
  // These three results are not checked, so their failures leave the result, log and reports as on
  // success.
  host.failWith["AddPackageName"] = AAX_ERROR_NULL_OBJECT;
  host.failWith["SetManufacturerName"] = AAX_ERROR_NULL_OBJECT;
  host.failWith["SetPackageVersion"] = AAX_ERROR_NULL_OBJECT;
  EXPECT_EQ(Describe(host), AAX_SUCCESS);
  EXPECT_THAT(host.log, ElementsAreArray(FullDescription()));
  EXPECT_THAT(host.reports, IsEmpty());
}

TEST(HostDescription, FailingCreateProcOrEffectIsReportedOnceBeforeTheEffect)
{
  {
    ScriptedHost host;
    // AddProcPtr fails whenever it is called, yet only one report is made and the effect is not
    // added.
    host.failWith["AddProcPtr"] = AAX_ERROR_INVALID_PARAMETER_ID;
    EXPECT_EQ(Describe(host), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_THAT(ReportLines(host), ElementsAre(251));
    EXPECT_THAT(host.log, Not(Contains(StartsWith("AddEffect"))));
  }
  {
    ScriptedHost host;
    host.failWith["AddEffect"] = AAX_ERROR_INVALID_CHUNK_INDEX;
    EXPECT_EQ(Describe(host), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_THAT(ReportLines(host), ElementsAre(251));
    // After a failed AddEffect the maker and the version are still given, last.
    EXPECT_EQ(host.log.back(), "SetPackageVersion 393216");
  }
}

TEST(HostDescription, RefusedComponentLeavesAsResultErrorAfterReleasingEverything)
{
  ScriptedHost host;
  host.failWith["AddAudioIn"] = AAX_ERROR_INVALID_PARAMETER_ID;
  {
    AAX_ICollection collection(host.Unknown());
    try
    {
      // A refused component field is raised as ResultError instead of being returned.
      DescribePlugin(&collection);
      ADD_FAILURE() << "no result error";
    }
    catch (const AAX::Exception::ResultError& error)
    {
      EXPECT_EQ(error.Result(), AAX_ERROR_INVALID_PARAMETER_ID);
    }
  }
  EXPECT_EQ(host.log.back(), "AddAudioIn");
  // Only one component was started: the throw ends the description at the first component's first
  // field.
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "NewComponentDescriptor"), 1);
  EXPECT_EQ(host.OutstandingReferences(), 0);
}

// Registration passes the description's outcome on to the host.
TEST(Registration, PassesResultsAndExceptionsToTheHost)
{
  struct Case
  {
    const char* what;
    std::function<void(ScriptedHost&)> script;
    AAX_Result result;
    const char* trace;
  };
  const Case cases[] = {
    {"success", [](ScriptedHost&) {}, AAX_SUCCESS, nullptr},
    {"nonzero result", [](ScriptedHost& h) { h.failWith["AddName"] = AAX_ERROR_INVALID_CHUNK_ID; },
     AAX_ERROR_INVALID_CHUNK_ID, "AAXRegisterPlugin exception caught: AAX_ERROR_INVALID_CHUNK_ID (-20007)"},
    {"refused component", [](ScriptedHost& h) { h.failWith["AddProperty"] = AAX_ERROR_NULL_OBJECT; },
     AAX_ERROR_NULL_OBJECT, "AAXRegisterPlugin exception caught: AAX_ERROR_NULL_OBJECT (-20004)"},
    {"standard exception",
     [](ScriptedHost& h) { h.throwOn["AddCategory"] = [] { throw std::runtime_error("out of storage"); }; },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: out of storage"},
    {"other exception", [](ScriptedHost& h) { h.throwOn["AddCategory"] = [] { throw 7; }; },
     AAX_ERROR_UNKNOWN_EXCEPTION, "AAXRegisterPlugin exception caught: unknown"},
  };
  // A fresh host per case keeps scripted failures and traces from carrying over.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    c.script(host);
    // Preset to a non-null value so the test sees registration write null into the definition.
    IACFPluginDefinition* definition = reinterpret_cast<IACFPluginDefinition*>(&host);
    // Nonzero results and ResultErrors keep their code; other exceptions map to
    // AAX_ERROR_UNKNOWN_EXCEPTION, traced with their message or as unknown.
    EXPECT_EQ(AAXRegisterPlugin(host.Unknown(), &definition), c.result);
    EXPECT_EQ(definition, nullptr);
    // A trace is expected exactly when registration fails, naming the result and its code or the
    // exception's message.
    if (c.trace)
      EXPECT_THAT(host.traces, ElementsAre(c.trace));
    else
      EXPECT_THAT(host.traces, IsEmpty());
    // The collection and services obtained from the unknown are released even when an exception
    // escapes the description.
    EXPECT_EQ(host.OutstandingReferences(), 0);
  }
}

TEST(Registration, RefusedFirstComponentRegistersNothingFurther)
{
  ScriptedHost host;
  // Unlike a failing name, a refused AddComponent stops registration after the first component.
  host.failWith["AddComponent"] = AAX_ERROR_INVALID_PARAMETER_ID;
  EXPECT_EQ(ACFRegisterPlugin(host.Unknown(), nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "NewComponentDescriptor"), 1);
  for (const char* call : {"AddProcPtr", "AddEffect", "SetManufacturerName", "SetPackageVersion"})
    EXPECT_THAT(host.log, Not(Contains(StartsWith(call))));
}

} // namespace
