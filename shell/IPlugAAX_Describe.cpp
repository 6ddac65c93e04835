/*
 * DescribePlugin builds the host's description of the plug-in from constants alone. It asks the
 * collection for an effect descriptor and adds the name lines and category. It then parses
 * kChannelIO into channel configurations, fills one component record per configuration through
 * FillSetupInfo and StemFormatForBus, and passes each record to the framework's component
 * describer. Finally it registers the two create procedures and the effect. Results are ORed
 * together, and each failing check goes to the host's assertion hook while the description carries
 * on.
 */
#include "IPlugAAX_Describe.h"

#include "AAX_CHostServices.h"
#include "IPlugAAX.h"
#include "Identity.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Configuration i takes the native and AudioSuite codes at index i, so both tables must have the
// same length for the loop to pair them.
static_assert(std::size(kAaxNativeTypeIds) == std::size(kAaxAudioSuiteTypeIds),
              "one native and one AudioSuite type code per channel configuration");

namespace {

// Line numbers the host's assertion reports carry, one per test of the result.
constexpr int32_t kComponentReportLine = 236;
constexpr int32_t kEffectReportLine = 251;

// The line number passed in is reported in place of a real source line, next to this file's name.
void ReportFailure(int32_t line)
{
  AAX_CHostServices::ReportAssertFailure(__FILE__, line, "err == AAX_SUCCESS", 1);
}

} // namespace

AAX_Result AddNameLines(const char* name, AAX_IEffectDescriptor& effect, AAX_ICollection& collection)
{
  AAX_Result err = AAX_SUCCESS;
  // A null name becomes an empty string, whose first line is empty, so nothing is added and
  // AAX_SUCCESS is returned.
  const std::string copy = name ? name : "";
  size_t start = 0;
  for (;;)
  {
    const size_t feed = copy.find('\n', start);
    // Takes the text from start up to the feed, or to the end when there is no feed; for example
    // "A\nB" gives "A", then "B".
    const std::string line = copy.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    // An empty line ends the walk, so with "A\n\nB" only "A" is added, and a trailing feed adds
    // nothing more.
    if (line.empty())
      break;
    err |= effect.AddEffectNameLine(line.c_str());
    collection.AddBundleNameLine(line.c_str()); // the package name's result is not looked at
    if (feed == std::string::npos)
      break;
    start = feed + 1;
  }
  return err;
}

int32_t StemFormatForBus(const iplug::ChannelConfig& config, int32_t direction, int32_t busIdx)
{
  struct StemEntry
  {
    int32_t channels;
    int32_t format;
  };
  // Channel count -> stem format (format index << 16 | channel count).
  static constexpr StemEntry kStemFormats[] = {
    {1, AAX_STEM_FORMAT(0, 1)},   {2, AAX_STEM_FORMAT(1, 2)},   {3, AAX_STEM_FORMAT(2, 3)},
    {4, AAX_STEM_FORMAT(14, 4)},  {5, AAX_STEM_FORMAT(5, 5)},   {6, AAX_STEM_FORMAT(6, 6)},
    {7, AAX_STEM_FORMAT(11, 7)},  {8, AAX_STEM_FORMAT(12, 8)},  {9, AAX_STEM_FORMAT(18, 9)},
    {10, AAX_STEM_FORMAT(13, 10)}, {16, AAX_STEM_FORMAT(19, 16)},
  };
  if (direction != iplug::kChannelsIn && direction != iplug::kChannelsOut)
    return AAX_eStemFormat_None;
  // The cast is made only after direction has been checked as one of the two routes.
  const iplug::ChannelBus* bus = config.GetBusInfo(static_cast<iplug::ERoute>(direction), busIdx);
  if (!bus)
    return AAX_eStemFormat_None;
  // A linear search on the bus's channel count: 2 channels give AAX_STEM_FORMAT(1, 2), while 11 to
  // 15 channels, or more than 16, find no entry.
  for (const StemEntry& entry : kStemFormats)
    if (entry.channels == bus->mNChans)
      return entry.format;
  return AAX_eStemFormat_None;
}

void FillSetupInfo(const iplug::ChannelConfig& config, AAX_CTypeID nativeTypeId, AAX_CTypeID audioSuiteTypeId,
                   iplug::AaxComponentSetup& setupInfo)
{
  setupInfo.mMainInputStemFormat = StemFormatForBus(config, iplug::kChannelsIn, 0);
  setupInfo.mMainOutputStemFormat = StemFormatForBus(config, iplug::kChannelsOut, 0);
  // Counts the output buses after the first one, which is described as the main output stem.
  setupInfo.mNumAuxOutputStems = config.NBuses(iplug::kChannelsOut) - 1;
  setupInfo.mMakerCode = static_cast<AAX_CTypeID>(kMakerId);
  setupInfo.mProductCode = static_cast<AAX_CTypeID>(kUniqueId);
  setupInfo.mNativeTypeCode = nativeTypeId;
  setupInfo.mOfflineTypeCode = audioSuiteTypeId;
  setupInfo.mProp60 = true;
  setupInfo.mUseInputMidiNode = false;
  setupInfo.mInputMidiNodeLabel = kMidiNodeName;
  setupInfo.mInputMidiMask = 1;
  setupInfo.mUseOutputMidiNode = false;
  setupInfo.mOutputMidiNodeLabel = kMidiNodeName;
  setupInfo.mOutputMidiMask = 1;
  setupInfo.mUseTransportNode = true;
  setupInfo.mProp56 = 0;
}

AAX_Result DescribePlugin(AAX_ICollection* collection)
{
  AAX_Result err = AAX_SUCCESS;
  // A null collection and a descriptor the collection fails to give both return before anything
  // else is touched.
  AAX_IEffectDescriptor* effect = collection ? collection->CreateEffectDescription() : nullptr;
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;

  err |= AddNameLines(kPluginName, *effect, *collection);
  err |= effect->AddEffectCategory(kAaxCategory);

  std::vector<std::unique_ptr<iplug::ChannelConfig>> configs;
  int maxNInChans = 0, maxNOutChans = 0, maxNInBuses = 0, maxNOutBuses = 0;
  const int nConfigs =
    iplug::IPlugProcessor::ParseChannelConfigs(kChannelIO, configs, maxNInChans, maxNOutChans, maxNInBuses, maxNOutBuses);

  // A configuration without its type codes gets no component (kChannelIO has one pair each).
  for (int i = 0; i < nConfigs && i < static_cast<int>(std::size(kAaxNativeTypeIds)); ++i)
  {
    iplug::AaxComponentSetup setupInfo;
    FillSetupInfo(*configs[static_cast<size_t>(i)], kAaxNativeTypeIds[i], kAaxAudioSuiteTypeIds[i], setupInfo);
    err |= iplug::AAX_CIPlugParameters::DescribeProcessingComponent(effect, setupInfo);
    // Because err accumulates, one failed component is reported again on every later
    // configuration.
    if (err != AAX_SUCCESS)
      ReportFailure(kComponentReportLine);
  }

  err |= effect->RegisterCreateProc(&CreateEffectParametersProc, AAX_ProcPtrID_Create_EffectParameters);
  err |= effect->RegisterCreateProc(&CreateEffectGUIProc, AAX_ProcPtrID_Create_EffectGUI);

  // The effect is registered only when every result ORed so far is success.
  if (err != AAX_SUCCESS)
    ReportFailure(kEffectReportLine);
  else
  {
    // Overwrites err, which is AAX_SUCCESS at this point, with the registration result alone.
    err = collection->RegisterEffect(kBundleId, effect);
    if (err != AAX_SUCCESS)
      ReportFailure(kEffectReportLine);
  }

  // The maker name and bundle version are set whether or not the effect was registered.
  collection->SetMakerName(kMakerDisplayName);
  collection->SetBundleVersion(static_cast<uint32_t>(kVersion));
  return err;
}
