/*
 * Builds the one algorithm component an effect registers with the host. Each field of
 * AAX_SIPlugRenderInfo is mapped to an audio, MIDI or private-data slot of the host's render
 * context. The codes, stem formats and flags of AaxComponentSetup go into a property map, and
 * HostProcessCallback is named as the native render procedure. ResetFieldData later writes the
 * owning instance into the private-data slot, and that is how the static callback reaches its
 * plug-in.
 */
#include "AAX_CIPlugParameters.h"

#include "AAX_Exception.h"
#include "AAX_ICollection.h"

namespace iplug {

AAX_Result AAX_CIPlugParameters::DescribeProcessingComponent(AAX_IEffectDescriptor* effect,
                                                              const AaxComponentSetup& setup)
{
  // Assigning a failing result to err throws, so any refused call ends the description before the
  // component is added to the effect.
  AAX_CheckedResult err;
  if (!effect)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
  AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
  if (!component)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);

  err = component->AddAudioIn(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioInputs));
  err = component->AddAudioOut(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mAudioOutputs));
  err = component->AddAudioBufferLength(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumSamples));
  err = component->AddAudioInChannelCount(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumInputChannels));
  err = component->AddAudioOutChannelCount(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mNumOutputChannels));
  // The slot is sized for exactly one AAX_SIPlugPrivateData, and ResetFieldData accepts only a
  // block of that size.
  err = component->AddPrivateData(kPrivateDataField, static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData)),
                                  AAX_ePrivateDataOptions_DefaultOptions);
  if (setup.mUseInputMidiNode)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mInputMidiNode),
                                 AAX_eMIDINodeType_LocalInput, setup.mInputMidiNodeLabel, setup.mInputMidiMask);
  if (setup.mUseOutputMidiNode)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mOutputMidiNode),
                                 AAX_eMIDINodeType_LocalOutput, setup.mOutputMidiNodeLabel, setup.mOutputMidiMask);
  if (setup.mUseTransportNode)
    err = component->AddMIDINode(AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mTransportNode), AAX_eMIDINodeType_Transport,
                                 "Transport", 0xFFFF);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (!properties)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT);
  err = properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setup.mMakerCode));
  err = properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setup.mProductCode));
  err = properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setup.mNativeTypeCode));
  // With AAX_CTypeID_None the offline identifier is left out of the map entirely.
  if (setup.mOfflineTypeCode != AAX_CTypeID_None)
    err = properties->AddProperty(AAX_eProperty_PlugInID_AudioSuite,
                                  static_cast<AAX_CPropertyValue>(setup.mOfflineTypeCode));
  err = properties->AddProperty(AAX_eProperty_InputStemFormat, setup.mMainInputStemFormat);
  err = properties->AddProperty(AAX_eProperty_OutputStemFormat, setup.mMainOutputStemFormat);
  err = properties->AddProperty(AAX_eProperty_Flag56, setup.mProp56);
  err = properties->AddProperty(AAX_eProperty_Flag60, setup.mProp60 ? 1 : 0);
  if (setup.mProp151)
    err = properties->AddProperty(AAX_eProperty_Flag151, 1);
  // Only a false mProp304 adds this flag, with value 0; when it is true the map carries no entry
  // for it.
  if (!setup.mProp304)
    err = properties->AddProperty(AAX_eProperty_Flag304, 0);
  if (setup.mUseTransportNode)
    err = properties->AddProperty(AAX_eProperty_UsesTransport, 1);

  // The property map is bound to the render procedure here, so every property must be added before
  // this call, and the component joins the effect only once it is complete.
  err = component->AddProcessProc_Native(&AAX_CIPlugParameters::HostProcessCallback, properties);
  err = effect->AddComponent(component);
  return AAX_SUCCESS;
}

} // namespace iplug
