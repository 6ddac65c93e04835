/*
 * Stands in for the host during description. Make creates each host object, keeps it in mObjects
 * for the host's lifetime and returns a raw pointer. Every descriptor method goes through Call,
 * which appends to log and then consults throwOn and failWith by the bare call name. Created
 * objects are also kept in their parent's vectors for inspection. Reference counts only move up
 * and down and free nothing, so OutstandingReferences can sum what the library still holds.
 */
#pragma once
// A host-side description that records every call in order and fails on
// demand: a call named in failWith returns that result, one named in throwOn
// raises. All host objects live as long as the host; their references are
// counted so a test can see that the library released every one.

#include "AAX_CHostServices.h"
#include "AAX_IACFDescription.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ScriptedHost
{
public:
  struct Counted
  {
    virtual ~Counted() = default;
    // Starts at 1 for the reference handed out with the new object; the constructor zeroes it for
    // the collection and the services.
    int refs = 1;
  };

private:
  std::vector<std::unique_ptr<Counted>> mObjects; // first: the members below are made into it

public:
  std::vector<std::string> log;
  // Keyed by the bare call name, so a scripted result applies to every call of that name whatever
  // its detail.
  std::map<std::string, AAX_Result> failWith;
  std::map<std::string, std::function<void()>> throwOn;

  struct Report
  {
    std::string file;
    int32_t line;
    std::string condition;
    int32_t flags;
  };
  std::vector<Report> reports;
  std::vector<std::string> traces;

  // Records the call and gives the scripted result for it.
  AAX_Result Call(const std::string& name, const std::string& detail = "")
  {
    log.push_back(detail.empty() ? name : name + " " + detail);
    // Logged before the throw, so a raising call still appears in log; a throw skips failWith
    // altogether.
    if (const auto t = throwOn.find(name); t != throwOn.end())
      t->second();
    const auto f = failWith.find(name);
    return f == failWith.end() ? AAX_SUCCESS : f->second;
  }

  // References the library holds to host objects, its hold on the services aside.
  int OutstandingReferences() const
  {
    int total = 0;
    // The cast moves services to its Counted base, the address mObjects holds, so the comparison
    // can match it.
    for (const auto& object : mObjects)
      if (object.get() != static_cast<const Counted*>(services))
        total += object->refs;
    return total;
  }

  // The unknown handed to registration: answers for the collection and the services.
  IACFUnknown* Unknown() { return &mUnknown; }

  template <class Object, class... Args>
  Object* Make(Args&&... args)
  {
    // Each host object receives this host as its first constructor argument and uses it later to
    // reach Call.
    auto object = std::make_unique<Object>(*this, std::forward<Args>(args)...);
    Object* raw = object.get();
    mObjects.push_back(std::move(object));
    return raw;
  }

private:
  template <class Interface>
  struct HostObject : Interface, Counted
  {
    explicit HostObject(ScriptedHost& host) : mHost(host) {}
    // Host objects answer no interface queries; the library reaches them only through the pointers
    // the descriptor methods return.
    ACFRESULT QueryInterface(const acfIID&, void** out) override
    {
      if (out)
        *out = nullptr;
      return ACF_E_NOINTERFACE;
    }
    // Release never frees: a count left above zero or dropped below it stays visible to
    // OutstandingReferences.
    uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
    uint32_t Release() override { return static_cast<uint32_t>(--refs); }
    ScriptedHost& mHost;
  };

public:
  struct PropertyMap : HostObject<AAX_IACFPropertyMap>
  {
    using HostObject::HostObject;
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override
    {
      // Stored before Call, so a property whose addition fails is still kept in the map.
      properties[property] = value;
      return mHost.Call("AddProperty", std::to_string(property) + "=" + std::to_string(value));
    }
    std::map<int32_t, int32_t> properties;
  };

  struct Component : HostObject<AAX_IACFComponentDescriptor>
  {
    using HostObject::HostObject;
    AAX_Result AddAudioIn(AAX_CFieldIndex) override { return mHost.Call("AddAudioIn"); }
    AAX_Result AddAudioOut(AAX_CFieldIndex) override { return mHost.Call("AddAudioOut"); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex) override { return mHost.Call("AddAudioBufferLength"); }
    AAX_Result AddAudioInChannelCount(AAX_CFieldIndex) override { return mHost.Call("AddAudioInChannelCount"); }
    AAX_Result AddAudioOutChannelCount(AAX_CFieldIndex) override { return mHost.Call("AddAudioOutChannelCount"); }
    AAX_Result AddPrivateData(AAX_CFieldIndex, int32_t, int32_t) override { return mHost.Call("AddPrivateData"); }
    AAX_Result AddMIDINode(AAX_CFieldIndex, AAX_EMIDINodeType type, const char* name, uint32_t mask) override
    {
      return mHost.Call("AddMIDINode", std::to_string(type) + " " + name + " " + std::to_string(mask));
    }
    AAX_Result NewPropertyMap(AAX_IACFPropertyMap** map) override
    {
      *map = maps.emplace_back(mHost.Make<PropertyMap>());
      // The new map is already in *map and in maps when a scripted failure is returned, carrying a
      // reference the caller must give back.
      return mHost.Call("NewPropertyMap");
    }
    AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IACFPropertyMap* properties) override
    {
      processProc = proc;
      // Assumes the map came from this host; tests compare it with maps to see which one was
      // attached.
      processProperties = static_cast<PropertyMap*>(properties);
      return mHost.Call("AddProcessProc_Native");
    }
    std::vector<PropertyMap*> maps;
    AAX_CProcessProc processProc = nullptr;
    PropertyMap* processProperties = nullptr;
  };

  struct Effect : HostObject<AAX_IACFEffectDescriptor>
  {
    using HostObject::HostObject;
    AAX_Result AddName(const char* name) override { return mHost.Call("AddName", name); }
    AAX_Result AddCategory(uint32_t category) override { return mHost.Call("AddCategory", std::to_string(category)); }
    AAX_Result NewComponentDescriptor(AAX_IACFComponentDescriptor** component) override
    {
      *component = components.emplace_back(mHost.Make<Component>());
      return mHost.Call("NewComponentDescriptor");
    }
    AAX_Result AddComponent(AAX_IACFComponentDescriptor* component) override
    {
      added.push_back(static_cast<Component*>(component));
      return mHost.Call("AddComponent");
    }
    AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_CProcPtrID id) override
    {
      procs[id] = proc;
      return mHost.Call("AddProcPtr", std::to_string(id));
    }
    std::vector<Component*> components;
    std::vector<Component*> added;
    std::map<AAX_CProcPtrID, AAX_CCreateObjectProc> procs;
  };

  struct Collection : HostObject<AAX_IACFCollection>
  {
    using HostObject::HostObject;
    AAX_Result NewDescriptor(AAX_IACFEffectDescriptor** descriptor) override
    {
      // Unlike the other factory methods, this one calls first and makes an Effect only on
      // success; on failure the out-pointer is null and nothing is created.
      const AAX_Result result = mHost.Call("NewDescriptor");
      *descriptor = result == AAX_SUCCESS ? effects.emplace_back(mHost.Make<Effect>()) : nullptr;
      return result;
    }
    AAX_Result AddEffect(const char* id, AAX_IACFEffectDescriptor*) override { return mHost.Call("AddEffect", id); }
    AAX_Result SetManufacturerName(const char* name) override { return mHost.Call("SetManufacturerName", name); }
    AAX_Result AddPackageName(const char* name) override { return mHost.Call("AddPackageName", name); }
    AAX_Result SetPackageVersion(uint32_t version) override
    {
      return mHost.Call("SetPackageVersion", std::to_string(version));
    }
    std::vector<Effect*> effects;
  };

  struct Services : HostObject<AAX_IACFHostServices>
  {
    using HostObject::HostObject;
    AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags) override
    {
      mHost.reports.push_back({file, line, condition, flags});
      return AAX_SUCCESS;
    }
    AAX_Result Trace(int32_t, const char* message) override
    {
      mHost.traces.emplace_back(message);
      return AAX_SUCCESS;
    }
  };

  // The collection and the services belong to the host: no reference of the library's yet.
  ScriptedHost() : collection(Make<Collection>()), services(Make<Services>())
  {
    // Zeroed so that only references the library takes through the unknown show up in the count.
    collection->refs = 0;
    services->refs = 0;
    // Installed here and cleared in the destructor body, which runs before the members holding the
    // services are destroyed.
    AAX_CHostServices::Set(services);
  }
  ~ScriptedHost() { AAX_CHostServices::Set(nullptr); }
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  Collection* collection;
  Services* services;

private:
  struct HostUnknown : IACFUnknown
  {
    explicit HostUnknown(ScriptedHost& host) : mHost(host) {}
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
      *out = nullptr;
      // Only the collection and the services are answered; any other ID leaves *out null.
      if (iid == IID_IAAXCollectionV1)
        *out = static_cast<AAX_IACFCollection*>(mHost.collection);
      else if (iid == IID_IAAXHostServicesV1)
        *out = static_cast<AAX_IACFHostServices*>(mHost.services);
      else
        return ACF_E_NOINTERFACE;
      // Every successful query adds a reference on the returned object, which the library has to
      // release for OutstandingReferences to reach zero.
      static_cast<IACFUnknown*>(*out)->AddRef();
      return ACF_OK;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    ScriptedHost& mHost;
  };

  HostUnknown mUnknown{*this};
};
