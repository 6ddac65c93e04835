#pragma once
// The SDK's description objects as a plug-in's description sees them. Each
// wraps the host's interface of the same role and forwards to it; each call
// returns AAX_ERROR_NULL_OBJECT when the host interface behind it is missing,
// and otherwise the host's result. The collection owns the effect
// descriptors it creates, an effect descriptor its components, a component
// its property maps; all of them release their host interfaces when destroyed.

#include "AAX_IACFDescription.h"

#include <memory>
#include <vector>

class AAX_IPropertyMap
{
public:
  explicit AAX_IPropertyMap(AAX_IACFPropertyMap* host) : mHost(host) {}
  ~AAX_IPropertyMap();
  AAX_IPropertyMap(const AAX_IPropertyMap&) = delete;
  AAX_IPropertyMap& operator=(const AAX_IPropertyMap&) = delete;

  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value);
  AAX_IACFPropertyMap* HostInterface() const { return mHost; }

private:
  AAX_IACFPropertyMap* mHost;
};

class AAX_IComponentDescriptor
{
public:
  explicit AAX_IComponentDescriptor(AAX_IACFComponentDescriptor* host) : mHost(host) {}
  ~AAX_IComponentDescriptor();
  AAX_IComponentDescriptor(const AAX_IComponentDescriptor&) = delete;
  AAX_IComponentDescriptor& operator=(const AAX_IComponentDescriptor&) = delete;

  AAX_Result AddAudioIn(AAX_CFieldIndex field);
  AAX_Result AddAudioOut(AAX_CFieldIndex field);
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field);
  AAX_Result AddAudioInChannelCount(AAX_CFieldIndex field);
  AAX_Result AddAudioOutChannelCount(AAX_CFieldIndex field);
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options);
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* nodeName,
                         uint32_t channelMask);
  // Null when the host gives no property map.
  AAX_IPropertyMap* NewPropertyMap();
  AAX_Result AddProcessProc_Native(AAX_CProcessProc processProc, AAX_IPropertyMap* properties);
  AAX_IACFComponentDescriptor* HostInterface() const { return mHost; }

private:
  AAX_IACFComponentDescriptor* mHost;
  std::vector<std::unique_ptr<AAX_IPropertyMap>> mPropertyMaps;
};

class AAX_IEffectDescriptor
{
public:
  explicit AAX_IEffectDescriptor(AAX_IACFEffectDescriptor* host) : mHost(host) {}
  ~AAX_IEffectDescriptor();
  AAX_IEffectDescriptor(const AAX_IEffectDescriptor&) = delete;
  AAX_IEffectDescriptor& operator=(const AAX_IEffectDescriptor&) = delete;

  AAX_Result AddEffectNameLine(const char* name);
  AAX_Result AddEffectCategory(uint32_t category);
  // Null when the host gives no component descriptor.
  AAX_IComponentDescriptor* NewComponentDescriptor();
  AAX_Result AddComponent(AAX_IComponentDescriptor* component);
  AAX_Result RegisterCreateProc(AAX_CCreateObjectProc proc, AAX_CProcPtrID procID);
  AAX_IACFEffectDescriptor* HostInterface() const { return mHost; }

private:
  AAX_IACFEffectDescriptor* mHost;
  std::vector<std::unique_ptr<AAX_IComponentDescriptor>> mComponents;
};

class AAX_ICollection
{
public:
  // host: the unknown the host passed to registration; asked for its collection.
  explicit AAX_ICollection(IACFUnknown* host);
  ~AAX_ICollection();
  AAX_ICollection(const AAX_ICollection&) = delete;
  AAX_ICollection& operator=(const AAX_ICollection&) = delete;

  // A new effect descriptor owned by the collection, or null when the host gives none.
  AAX_IEffectDescriptor* CreateEffectDescription();
  AAX_Result RegisterEffect(const char* effectID, AAX_IEffectDescriptor* descriptor);
  AAX_Result AddBundleNameLine(const char* name);
  AAX_Result SetMakerName(const char* name);
  AAX_Result SetBundleVersion(uint32_t version);

private:
  AAX_IACFCollection* mHost = nullptr;
  std::vector<std::unique_ptr<AAX_IEffectDescriptor>> mEffects;
};
