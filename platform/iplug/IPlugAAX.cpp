/*
 * Connects the framework plug-in to the host's parameter interface. InitialiseEffect registers a
 * bypass parameter and one host parameter "1".."N" per declared parameter. Host changes come back
 * through UpdateParameterNormalizedValue into the IParam list, and editor changes go out through
 * TellHostParamValue and the gesture requests. ResetFieldData puts this instance into each render
 * context, and from there the static HostProcessCallback reaches RenderAudio.
 */
#include "IPlugAAX.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace iplug {

IPlugAAX::IPlugAAX(const HostInstanceInfo* info, const IConfigRecord& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
{
  (void)info;
}

IPlugAAX::~IPlugAAX() = default;

AAX_Result IPlugAAX::InitialiseEffect()
{
  // The bypass lives outside the IParam list: UpdateParameterNormalizedValue catches its changes
  // by identifier, so they never reach ParamAt.
  AddParameter(std::make_unique<AAX_CParameter<bool>>(
    kMasterBypassID, "Master Bypass", false, std::make_unique<AAX_CBinaryTaperDelegate<bool>>(),
    std::make_unique<AAX_CBinaryDisplayDelegate<bool>>("off", "on"), true, 2));
  SetMasterBypassID(kMasterBypassID);

  for (int i = 0; i < NParams(); ++i)
  {
    const IParam& p = *ParamAt(i);
    const std::string id = HostParamID(i);
    switch (p.Kind())
    {
    case IParam::kKindDouble:
      // The taper keeps a reference to p, so the host maps through the IParam's own shape and
      // range; the parameter list must outlive these host parameters.
      AddParameter(std::make_unique<AAX_CParameter<double>>(
        id.c_str(), p.Name(), p.Default(), std::make_unique<AAX_CIPlugTaperDelegate<double>>(p),
        std::make_unique<AAX_CUnitDisplayDelegateDecorator<double>>(
          std::make_unique<AAX_CNumberDisplayDelegate<double, 2, 0>>(), p.Label()),
        true, kNumHostSteps));
      break;
    case IParam::kKindInt:
      // Integer parameters use a linear taper built from Min and Max as they stand at
      // registration.
      AddParameter(std::make_unique<AAX_CParameter<int>>(
        id.c_str(), p.Name(), static_cast<int>(p.Default()),
        std::make_unique<AAX_CLinearTaperDelegate<int, 1>>(static_cast<int>(p.Min()), static_cast<int>(p.Max())),
        std::make_unique<AAX_CUnitDisplayDelegateDecorator<int>>(
          std::make_unique<AAX_CNumberDisplayDelegate<int, 0, 0>>(), p.Label()),
        true, kNumHostSteps));
      break;
    case IParam::kKindNone: break; // never seen by the host
    }
  }

  AAX_CSampleRate sampleRate = 0.0;
  // The rate is stored only when a controller reports a positive one; the processor is reset
  // either way.
  if (Controller() && Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS && sampleRate > 0.0)
    SetSampleRate(sampleRate);
  OnProcessorReset();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double normalizedValue)
{
  if (std::strcmp(id, kMasterBypassID) == 0)
  {
    // Any value of 0.5 or more counts as bypass on.
    mMasterBypass.store(normalizedValue >= 0.5, std::memory_order_relaxed);
    return AAX_SUCCESS;
  }
  return SetHostParamNormalized(id, normalizedValue);
}

AAX_Result IPlugAAX::SetHostParamNormalized(AAX_CParamID id, double normalizedValue)
{
  if (!id || !FindParameter(id))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  if (std::isnan(normalizedValue))
    return AAX_ERROR_INVALID_PARAMETER_VALUE;
  int number = 0;
  const char* end = id + std::strlen(id);
  const auto [ptr, ec] = std::from_chars(id, end, number);
  // Identifier "3" gives index 2. "0", text after the digits or a number past the list gives null,
  // and the call fails with nothing stored.
  IParam* param = ec == std::errc() && ptr == end ? ParamAt(number - 1) : nullptr;
  if (!param)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  const int paramIdx = number - 1;
  // The value is stored before the editor is queued and before OnParamChange runs, so both read
  // the new value.
  param->SetNormalized(normalizedValue);
  QueueParamChangeToUI(paramIdx);
  OnParamChange(paramIdx, kSourceHost, -1);
  return AAX_SUCCESS;
}

void IPlugAAX::TellHostParamValue(int paramIdx, double normalizedValue)
{
  SetParameterValueFromPlugin(HostParamID(paramIdx).c_str(), normalizedValue);
}

void IPlugAAX::InformHostOfParamGesture(int paramIdx, bool begin)
{
  if (!Controller())
    return;
  const std::string id = HostParamID(paramIdx);
  if (begin)
    Controller()->PostTouchRequest(id.c_str());
  else
    Controller()->PostReleaseRequest(id.c_str());
}

AAX_Result IPlugAAX::ResetFieldData(int32_t fieldIndex, void* data, uint32_t dataSize) const
{
  // Any other field, a null block or a block of another size goes on to the base class.
  if (fieldIndex != kPrivateDataField || !data || dataSize != sizeof(AAX_SIPlugPrivateData))
    return AAX_CIPlugParameters::ResetFieldData(fieldIndex, data, dataSize);
  // The host holds the block; the render callback only renders through it.
  const AAX_SIPlugPrivateData privateData{const_cast<IPlugAAX*>(this)};
  // The const_cast is needed because this method is const while the render path needs a non-const
  // instance; the pointer is copied byte by byte into the host's block.
  std::memcpy(data, &privateData, sizeof privateData);
  return AAX_SUCCESS;
}

void AAX_CIPlugParameters::HostProcessCallback(void* const instancesBegin[], const void* instancesEnd)
{
  // Walks the host's array of context pointers up to the end address; a null array renders
  // nothing.
  for (void* const* instance = instancesBegin; instance && instance < instancesEnd; ++instance)
  {
    const auto* info = static_cast<const AAX_SIPlugRenderInfo*>(*instance);
    // A context lacking the instance, the sample count or either buffer list is skipped, and that
    // block is not rendered.
    if (!info || !info->mPrivateData || !info->mPrivateData->mPlug || !info->mNumSamples || !info->mAudioInputs ||
        !info->mAudioOutputs)
      continue;
    const int nIn = info->mNumInputChannels ? *info->mNumInputChannels : 0;
    const int nOut = info->mNumOutputChannels ? *info->mNumOutputChannels : 0;
    info->mPrivateData->mPlug->RenderAudio(info->mAudioInputs, nIn, info->mAudioOutputs, nOut, *info->mNumSamples);
  }
}

void IPlugAAX::ReportLatency(int latency)
{
  if (Controller())
    Controller()->SetSignalLatency(latency); // the host's answer changes nothing here
  // The base class keeps the value even when no controller exists.
  IPlugProcessor::ReportLatency(latency);
}

} // namespace iplug
