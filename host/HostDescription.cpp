/*
 * Records what a plug-in reports while it registers. The collection hands out effect descriptors,
 * each effect hands out component descriptors, and each component hands out property maps. Every
 * parent keeps the objects it made in a Children list, and accepts back only pointers it finds
 * there. Committing calls copy the child's record upward: AddProcessProc_Native copies a map's
 * properties, AddComponent copies a component, and AddEffect copies an effect into the caller's
 * Description. Changes made to a child after its commit therefore never reach the parent.
 * HostServices separately collects assertion reports and trace messages.
 */
#include "HostDescription.h"

#include <algorithm>

namespace vhost {

int32_t ComponentRecord::Property(AAX_EProperty property, int32_t fallback) const
{
  // A property the plug-in never added yields the caller's fallback, so a missing stem format
  // reads as AAX_eStemFormat_None.
  const auto it = properties.find(property);
  return it == properties.end() ? fallback : it->second;
}

int32_t ComponentRecord::NumFields() const
{
  // The -1 defaults mean a component that asked for no field gets 0. Example: audioIn 0, audioOut
  // 1, bufferLength 2, the rest -1, one node at field 5: highest is 5, so 6 fields.
  AAX_CFieldIndex highest = std::max({audioIn, audioOut, bufferLength, inChannelCount, outChannelCount, privateData});
  for (const NodeRecord& node : nodes)
    highest = std::max(highest, node.field);
  return highest + 1;
}

AAX_CCreateObjectProc EffectRecord::CreateProc(AAX_CProcPtrID id) const
{
  // AddProcPtr keeps duplicate ids, so the procedure registered first for an id wins.
  for (const auto& [procId, proc] : createProcs)
    if (procId == id)
      return proc;
  return nullptr;
}

ACFRESULT HostServices::QueryInterface(const acfIID& iid, void** interfaceOut)
{
  if (!interfaceOut)
    return ACF_E_INVALIDARG;
  if (iid == IID_IACFUnknown || iid == IID_IAAXHostServicesV1)
  {
    *interfaceOut = static_cast<AAX_IACFHostServices*>(this);
    // The reference handed out is counted as the interface rules require; the counter never
    // deletes this object.
    AddRef();
    return ACF_OK;
  }
  *interfaceOut = nullptr;
  return ACF_E_NOINTERFACE;
}

AAX_Result HostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags)
{
  // Null strings from the plug-in become empty, since a std::string cannot be built from null.
  asserts.push_back({file ? file : "", line, condition ? condition : "", flags});
  return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(int32_t, const char* message)
{
  traces.emplace_back(message ? message : "");
  return AAX_SUCCESS;
}

namespace {

// Reference counting for the objects the host hands to the plug-in.
template <class Interface>
class HostObject : public Interface, public CACFUnknown
{
public:
  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override
  {
    if (!interfaceOut)
      return ACF_E_INVALIDARG;
    *interfaceOut = nullptr;
    // Only the base identity is answered here; a subclass that must answer its own interface id
    // checks it first, as RecordingCollection does.
    if (!(iid == IID_IACFUnknown))
      return ACF_E_NOINTERFACE;
    *interfaceOut = static_cast<Interface*>(this);
    AddRef();
    return ACF_OK;
  }
  uint32_t AddRef() override { return AddRefCount(); }
  uint32_t Release() override { return ReleaseCount(); }
};

// The objects an object made; only these may be handed back to it.
template <class Object>
class Children
{
public:
  Children() = default;
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;
  // Drops the reference Add took; the plug-in's own reference is separate, so a child it still
  // holds outlives its parent's list.
  ~Children()
  {
    for (Object* child : mChildren)
      child->Release();
  }
  // Takes a new child (its one reference is the caller's) and keeps a reference of its own.
  Object* Add(Object* child)
  {
    // The kept reference keeps the child alive for the life of this list, so a pointer the plug-in
    // hands back later can still be matched by Find.
    child->AddRef();
    mChildren.push_back(child);
    return child;
  }
  template <class Interface>
  Object* Find(Interface* candidate) const
  {
    // Each child is cast to the interface type the plug-in was given, so the comparison is made on
    // the same base subobject. A null or foreign pointer matches nothing and yields null.
    for (Object* child : mChildren)
      if (static_cast<Interface*>(child) == candidate)
        return child;
    return nullptr;
  }

private:
  std::vector<Object*> mChildren;
};

class RecordingPropertyMap : public HostObject<AAX_IACFPropertyMap>
{
public:
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override
  {
    // A property added again overwrites its earlier value.
    properties[property] = value;
    return AAX_SUCCESS;
  }
  std::map<int32_t, int32_t> properties;
};

class RecordingComponent : public HostObject<AAX_IACFComponentDescriptor>
{
public:
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return SetField(record.audioIn, field); }
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return SetField(record.audioOut, field); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return SetField(record.bufferLength, field); }
  AAX_Result AddAudioInChannelCount(AAX_CFieldIndex field) override { return SetField(record.inChannelCount, field); }
  AAX_Result AddAudioOutChannelCount(AAX_CFieldIndex field) override
  {
    return SetField(record.outChannelCount, field);
  }
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, int32_t) override
  {
    if (dataSize <= 0)
      return AAX_ERROR_INVALID_PARAMETER_ID;
    record.privateDataSize = dataSize;
    return SetField(record.privateData, field);
  }
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType, const char* nodeName,
                         uint32_t channelMask) override
  {
    // Uses the same 0..63 range as SetField. Nodes sharing a field are all kept.
    if (field < 0 || field >= kMaxFields)
      return AAX_ERROR_INVALID_PARAMETER_ID;
    record.nodes.push_back({field, nodeType, nodeName ? nodeName : "", channelMask});
    return AAX_SUCCESS;
  }
  AAX_Result NewPropertyMap(AAX_IACFPropertyMap** propertyMap) override
  {
    if (!propertyMap)
      return AAX_ERROR_NULL_OBJECT;
    auto* map = new RecordingPropertyMap;
    *propertyMap = mMaps.Add(map);
    return AAX_SUCCESS;
  }
  AAX_Result AddProcessProc_Native(AAX_CProcessProc processProc, AAX_IACFPropertyMap* properties) override
  {
    // Only a map made by this component is accepted. Its properties are copied now, so properties
    // added to the map afterwards are not recorded. A second call replaces both the procedure and
    // the properties.
    const RecordingPropertyMap* map = mMaps.Find(properties);
    if (!processProc || !map)
      return AAX_ERROR_NULL_OBJECT;
    record.processProc = processProc;
    record.properties = map->properties;
    return AAX_SUCCESS;
  }

  ComponentRecord record;

private:
  // Bounds every field index, so NumFields is at most 64 and the host's render context stays that
  // small.
  static constexpr AAX_CFieldIndex kMaxFields = 64;
  static AAX_Result SetField(AAX_CFieldIndex& slot, AAX_CFieldIndex field)
  {
    if (field < 0 || field >= kMaxFields)
      return AAX_ERROR_INVALID_PARAMETER_ID;
    slot = field;
    return AAX_SUCCESS;
  }
  Children<RecordingPropertyMap> mMaps;
};

class RecordingEffect : public HostObject<AAX_IACFEffectDescriptor>
{
public:
  AAX_Result AddName(const char* name) override
  {
    if (!name)
      return AAX_ERROR_NULL_OBJECT;
    record.names.emplace_back(name);
    return AAX_SUCCESS;
  }
  AAX_Result AddCategory(uint32_t category) override
  {
    // Categories accumulate by bitwise OR, so repeated calls combine their bits.
    record.category |= category;
    return AAX_SUCCESS;
  }
  AAX_Result NewComponentDescriptor(AAX_IACFComponentDescriptor** component) override
  {
    if (!component)
      return AAX_ERROR_NULL_OBJECT;
    auto* made = new RecordingComponent;
    *component = mComponents.Add(made);
    return AAX_SUCCESS;
  }
  AAX_Result AddComponent(AAX_IACFComponentDescriptor* component) override
  {
    const RecordingComponent* found = mComponents.Find(component);
    if (!found)
      return AAX_ERROR_NULL_OBJECT;
    // Copies the component as it stands now. Adding the same component twice records two copies.
    record.components.push_back(found->record);
    return AAX_SUCCESS;
  }
  AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_CProcPtrID procID) override
  {
    if (!proc)
      return AAX_ERROR_NULL_OBJECT;
    record.createProcs.emplace_back(procID, proc);
    return AAX_SUCCESS;
  }

  EffectRecord record;

private:
  Children<RecordingComponent> mComponents;
};

class RecordingCollection : public HostObject<AAX_IACFCollection>
{
public:
  explicit RecordingCollection(Description& description) : mDescription(description) {}

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override
  {
    // The collection also answers its own interface id. Every other id, and a null out pointer,
    // falls through to the base, which answers only the base identity.
    if (interfaceOut && iid == IID_IAAXCollectionV1)
    {
      *interfaceOut = static_cast<AAX_IACFCollection*>(this);
      AddRef();
      return ACF_OK;
    }
    return HostObject::QueryInterface(iid, interfaceOut);
  }
  AAX_Result NewDescriptor(AAX_IACFEffectDescriptor** descriptor) override
  {
    if (!descriptor)
      return AAX_ERROR_NULL_OBJECT;
    auto* made = new RecordingEffect;
    *descriptor = mEffects.Add(made);
    return AAX_SUCCESS;
  }
  AAX_Result AddEffect(const char* effectID, AAX_IACFEffectDescriptor* descriptor) override
  {
    const RecordingEffect* found = mEffects.Find(descriptor);
    if (!found || !effectID)
      return AAX_ERROR_NULL_OBJECT;
    // The record is copied before the id is set, so one descriptor can be added under several ids,
    // each as a separate effect.
    EffectRecord effect = found->record;
    effect.id = effectID;
    mDescription.effects.push_back(std::move(effect));
    return AAX_SUCCESS;
  }
  AAX_Result SetManufacturerName(const char* name) override
  {
    if (!name)
      return AAX_ERROR_NULL_OBJECT;
    // Each call replaces the manufacturer name, so the last call wins.
    mDescription.maker = name;
    return AAX_SUCCESS;
  }
  AAX_Result AddPackageName(const char* name) override
  {
    if (!name)
      return AAX_ERROR_NULL_OBJECT;
    mDescription.bundleNames.emplace_back(name);
    return AAX_SUCCESS;
  }
  AAX_Result SetPackageVersion(uint32_t version) override
  {
    mDescription.version = version;
    return AAX_SUCCESS;
  }

private:
  // The description is written through this reference, so it must outlive the collection.
  Description& mDescription;
  Children<RecordingEffect> mEffects;
};

} // namespace

AAX_IACFCollection* NewRecordingCollection(Description& description)
{
  // The caller releases this reference once registration ends; the Children lists then release
  // every descriptor and map that was made.
  return new RecordingCollection(description);
}

} // namespace vhost
