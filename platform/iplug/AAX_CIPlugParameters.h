#pragma once
// The framework's side of the host SDK's parameters object, the taper that
// maps a host parameter through the framework parameter's own shape, and the
// description of one algorithm component with its render context.

#include "AAX_CEffectParameters.h"
#include "AAX_Enums.h"
#include "IParam.h"

class AAX_IEffectDescriptor;

namespace iplug {

class IPlugAAX;

// The framework's record of one algorithm component, holding its defaults
// until a plug-in's description fills it.
struct AaxComponentSetup
{
  int32_t mMainInputStemFormat = AAX_eStemFormat_Mono;
  int32_t mMainOutputStemFormat = AAX_eStemFormat_Mono;
  int32_t mHybridInputStemFormat = AAX_eStemFormat_None;
  int32_t mHybridOutputStemFormat = AAX_eStemFormat_None;
  int32_t mNumAuxOutputStems = 0;
  bool mHasSidechainInput = false;
  AAX_CTypeID mMakerCode = 0;
  AAX_CTypeID mProductCode = 0;
  AAX_CTypeID mNativeTypeCode = 0;
  AAX_CTypeID mOfflineTypeCode = AAX_CTypeID_None; // given to the host unless 'none'
  bool mProp60 = true;
  int32_t mProp56 = 0;
  bool mProp151 = false;
  bool mProp304 = true;
  bool mUseInputMidiNode = false;
  const char* mInputMidiNodeLabel = "";
  uint32_t mInputMidiMask = 0;
  bool mUseOutputMidiNode = false;
  const char* mOutputMidiNodeLabel = "";
  uint32_t mOutputMidiMask = 0;
  bool mUseGlobalMidiNode = false;
  int32_t mNumAdditionalInputMIDINodes = 0;
  bool mUseTransportNode = false;
  int32_t mMeterCount = 0;
};

// The instance's private data in the render context, written by ResetFieldData.
struct AAX_SIPlugPrivateData
{
  IPlugAAX* mPlug;
};

// One instance's render context: every field is one pointer-sized slot the
// host fills before each call of the render callback.
struct AAX_SIPlugRenderInfo
{
  float* const* mAudioInputs;
  float* const* mAudioOutputs;
  int32_t* mNumSamples;
  int32_t* mNumInputChannels;
  int32_t* mNumOutputChannels;
  AAX_SIPlugPrivateData* mPrivateData;
  void* mInputMidiNode;
  void* mOutputMidiNode;
  void* mTransportNode;
};

class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  static constexpr AAX_CFieldIndex kPrivateDataField = AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData);

  AAX_CIPlugParameters() = default;
  ~AAX_CIPlugParameters() override = default;

  // Host thread, during registration: adds one algorithm component built from
  // setup to the effect, rendering through HostProcessCallback. Returns
  // AAX_SUCCESS; raises AAX::Exception::ResultError when the host refuses any part.
  static AAX_Result DescribeProcessingComponent(AAX_IEffectDescriptor* effect, const AaxComponentSetup& setup);

  // Audio thread: the render callback of every component; one block per context.
  static void HostProcessCallback(void* const instancesBegin[], const void* instancesEnd);
};

template <typename T>
class AAX_CIPlugTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  explicit AAX_CIPlugTaperDelegate(const IParam& param) : mParam(param) {}
  T NormalizedToReal(double normalized) const override { return static_cast<T>(mParam.FromNormalized(normalized)); }
  double RealToNormalized(T real) const override { return mParam.ToNormalized(static_cast<double>(real)); }
  T GetMinimumValue() const override { return static_cast<T>(mParam.Min()); }
  T GetMaximumValue() const override { return static_cast<T>(mParam.Max()); }

private:
  const IParam& mParam;
};

} // namespace iplug
