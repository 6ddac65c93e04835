#pragma once
// The host's side of registration: the interfaces through which a host
// collects a library's description, and its services for trace messages and
// assertion reports. A host implements them; the SDK's wrappers call them.
// Objects handed out by the New... calls carry one reference for the caller.

#include "AAX_Enums.h"
#include "ACF.h"

class AAX_IACFPropertyMap : public IACFUnknown
{
public:
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
};

class AAX_IACFComponentDescriptor : public IACFUnknown
{
public:
  // Context fields the host fills before every render call.
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;            // float* const*: input channels
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;           // float* const*: output channels
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;  // int32_t*: frames in the block
  virtual AAX_Result AddAudioInChannelCount(AAX_CFieldIndex field) = 0;  // int32_t*: channels of the input stem
  virtual AAX_Result AddAudioOutChannelCount(AAX_CFieldIndex field) = 0; // int32_t*: channels of the output stem
  // A per-instance block of dataSize bytes that the effect fills through ResetFieldData.
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* nodeName,
                                 uint32_t channelMask) = 0;
  virtual AAX_Result NewPropertyMap(AAX_IACFPropertyMap** propertyMap) = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc processProc, AAX_IACFPropertyMap* properties) = 0;
};

class AAX_IACFEffectDescriptor : public IACFUnknown
{
public:
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result NewComponentDescriptor(AAX_IACFComponentDescriptor** component) = 0;
  virtual AAX_Result AddComponent(AAX_IACFComponentDescriptor* component) = 0;
  virtual AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_CProcPtrID procID) = 0;
};

class AAX_IACFCollection : public IACFUnknown
{
public:
  virtual AAX_Result NewDescriptor(AAX_IACFEffectDescriptor** descriptor) = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IACFEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;
};
inline constexpr acfIID IID_IAAXCollectionV1{0x41415843, 0x0002, 0x0001, {'A', 'A', 'X', 'C', 'O', 'L', 'L', '1'}};

class AAX_IACFHostServices : public IACFUnknown
{
public:
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) = 0;
  virtual AAX_Result Trace(int32_t priority, const char* message) = 0;
};
inline constexpr acfIID IID_IAAXHostServicesV1{0x41415853, 0x0001, 0x0001, {'A', 'A', 'X', 'H', 'S', 'R', 'V', '1'}};
