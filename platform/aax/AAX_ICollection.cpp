/*
 * Each wrapper forwards a description call to the host interface it holds, and a missing interface
 * returns an error without calling anything. Factory methods ask the host for a new interface, and
 * the wrapper adopts the reference that call hands out. The new wrapper is stored as a unique_ptr
 * in its parent's list, and the parent returns a raw pointer that stays valid for as long as the
 * parent lives. Destructors clear their children before releasing their own interface, so host
 * objects are released from the leaves up: property maps, then components, then effects, then the
 * collection.
 */
#include "AAX_ICollection.h"

AAX_IPropertyMap::~AAX_IPropertyMap()
{
  if (mHost)
    mHost->Release();
}

AAX_Result AAX_IPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value)
{
  return mHost ? mHost->AddProperty(property, value) : AAX_ERROR_NULL_OBJECT;
}

AAX_IComponentDescriptor::~AAX_IComponentDescriptor()
{
  // Releases the property maps' host references before this component's own.
  mPropertyMaps.clear();
  if (mHost)
    mHost->Release();
}

AAX_Result AAX_IComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
  return mHost ? mHost->AddAudioIn(field) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
  return mHost ? mHost->AddAudioOut(field) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
  return mHost ? mHost->AddAudioBufferLength(field) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddAudioInChannelCount(AAX_CFieldIndex field)
{
  return mHost ? mHost->AddAudioInChannelCount(field) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddAudioOutChannelCount(AAX_CFieldIndex field)
{
  return mHost ? mHost->AddAudioOutChannelCount(field) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t options)
{
  return mHost ? mHost->AddPrivateData(field, dataSize, options) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType,
                                                 const char* nodeName, uint32_t channelMask)
{
  return mHost ? mHost->AddMIDINode(field, nodeType, nodeName, channelMask) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_IComponentDescriptor::NewPropertyMap()
{
  AAX_IACFPropertyMap* map = nullptr;
  // No host, a failing result or a success that yields null all return null, and nothing is
  // stored.
  if (!mHost || mHost->NewPropertyMap(&map) != AAX_SUCCESS || !map)
    return nullptr;
  // Only the unique_ptr moves when the vector grows, so pointers handed out earlier stay valid.
  mPropertyMaps.push_back(std::make_unique<AAX_IPropertyMap>(map));
  return mPropertyMaps.back().get();
}

AAX_Result AAX_IComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc processProc,
                                                           AAX_IPropertyMap* properties)
{
  if (!mHost)
    return AAX_ERROR_NULL_OBJECT;
  // A null map, or a map without a host interface, reaches the host as null properties.
  return mHost->AddProcessProc_Native(processProc, properties ? properties->HostInterface() : nullptr);
}

AAX_IEffectDescriptor::~AAX_IEffectDescriptor()
{
  // Components go first so their host references are released before the effect descriptor's.
  mComponents.clear();
  if (mHost)
    mHost->Release();
}

AAX_Result AAX_IEffectDescriptor::AddEffectNameLine(const char* name)
{
  return mHost ? mHost->AddName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_IEffectDescriptor::AddEffectCategory(uint32_t category)
{
  return mHost ? mHost->AddCategory(category) : AAX_ERROR_NULL_OBJECT;
}

AAX_IComponentDescriptor* AAX_IEffectDescriptor::NewComponentDescriptor()
{
  AAX_IACFComponentDescriptor* component = nullptr;
  if (!mHost || mHost->NewComponentDescriptor(&component) != AAX_SUCCESS || !component)
    return nullptr;
  mComponents.push_back(std::make_unique<AAX_IComponentDescriptor>(component));
  return mComponents.back().get();
}

AAX_Result AAX_IEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
  // Rejects a wrapper whose host interface is null, so the host never receives a null component.
  if (!mHost || !component || !component->HostInterface())
    return AAX_ERROR_NULL_OBJECT;
  return mHost->AddComponent(component->HostInterface());
}

AAX_Result AAX_IEffectDescriptor::RegisterCreateProc(AAX_CCreateObjectProc proc, AAX_CProcPtrID procID)
{
  return mHost ? mHost->AddProcPtr(proc, procID) : AAX_ERROR_NULL_OBJECT;
}

AAX_ICollection::AAX_ICollection(IACFUnknown* host)
{
  void* found = nullptr;
  // A successful query hands over a reference that the destructor releases. On failure mHost stays
  // null and every method returns AAX_ERROR_NULL_OBJECT.
  if (host && host->QueryInterface(IID_IAAXCollectionV1, &found) == ACF_OK)
    mHost = static_cast<AAX_IACFCollection*>(found);
}

AAX_ICollection::~AAX_ICollection()
{
  // Effect descriptors, and through them their components and maps, are released before the
  // collection's own reference.
  mEffects.clear();
  if (mHost)
    mHost->Release();
}

AAX_IEffectDescriptor* AAX_ICollection::CreateEffectDescription()
{
  AAX_IACFEffectDescriptor* descriptor = nullptr;
  if (!mHost || mHost->NewDescriptor(&descriptor) != AAX_SUCCESS || !descriptor)
    return nullptr;
  mEffects.push_back(std::make_unique<AAX_IEffectDescriptor>(descriptor));
  return mEffects.back().get();
}

AAX_Result AAX_ICollection::RegisterEffect(const char* effectID, AAX_IEffectDescriptor* descriptor)
{
  if (!mHost || !descriptor || !descriptor->HostInterface())
    return AAX_ERROR_NULL_OBJECT;
  // The host receives its own descriptor interface, not the wrapper. The wrapper stays owned by
  // this collection.
  return mHost->AddEffect(effectID, descriptor->HostInterface());
}

AAX_Result AAX_ICollection::AddBundleNameLine(const char* name)
{
  return mHost ? mHost->AddPackageName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_ICollection::SetMakerName(const char* name)
{
  return mHost ? mHost->SetManufacturerName(name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_ICollection::SetBundleVersion(uint32_t version)
{
  return mHost ? mHost->SetPackageVersion(version) : AAX_ERROR_NULL_OBJECT;
}
