#include "PluginLibrary.h"

#include "HostError.h"

#include <dlfcn.h>

namespace vhost {

// The unknown the host hands to the library: its services, and during
// registration the collection that records the description.
class PluginLibrary::HostContext : public IACFUnknown
{
public:
  explicit HostContext(HostServices& services) : mServices(services) {}

  ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) override
  {
    if (!interfaceOut)
      return ACF_E_INVALIDARG;
    *interfaceOut = nullptr;
    if (iid == IID_IAAXHostServicesV1)
      return mServices.QueryInterface(iid, interfaceOut);
    if (iid == IID_IAAXCollectionV1 && mCollection)
      return mCollection->QueryInterface(iid, interfaceOut);
    if (iid == IID_IACFUnknown)
    {
      *interfaceOut = static_cast<IACFUnknown*>(this);
      return ACF_OK;
    }
    return ACF_E_NOINTERFACE;
  }
  // Owned by the library object; references do not end it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  AAX_IACFCollection* mCollection = nullptr;

private:
  HostServices& mServices;
};

namespace {

template <typename Proc>
Proc Lookup(void* handle, const char* name)
{
  return reinterpret_cast<Proc>(dlsym(handle, name));
}

} // namespace

PluginLibrary::PluginLibrary(const std::string& path)
  : mPath(path), mContext(std::make_unique<HostContext>(mServices))
{
  // A name without a slash would send dlopen through the library search
  // path; the user means the file of that name in the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  mHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle)
  {
    const char* why = dlerror();
    throw HostError("cannot load plug-in library " + path + ": " + (why ? why : "unknown error"));
  }

  const char* const kEntryPoints[] = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                      "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                      "ACFGetSDKVersion"};
  std::string missing;
  int found = 0;
  for (const char* name : kEntryPoints)
  {
    if (dlsym(mHandle, name))
      ++found;
    else
      missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (!missing.empty())
  {
    dlclose(mHandle);
    throw HostError(found == 0 ? "plug-in library " + path + " exports no entry points"
                               : "plug-in library " + path + " lacks entry points: " + missing);
  }

  mRegisterPlugin = Lookup<decltype(mRegisterPlugin)>(mHandle, "ACFRegisterPlugin");
  mCanUnloadNow = Lookup<decltype(mCanUnloadNow)>(mHandle, "ACFCanUnloadNow");
  mStartup = Lookup<decltype(mStartup)>(mHandle, "ACFStartup");
  mShutdown = Lookup<decltype(mShutdown)>(mHandle, "ACFShutdown");
  mStartup(mContext.get());
}

PluginLibrary::~PluginLibrary()
{
  mShutdown(mContext.get());
  // A library with objects still alive stays loaded.
  if (mCanUnloadNow(mContext.get()) == ACF_OK)
    dlclose(mHandle);
}

PluginLibrary::Registration PluginLibrary::Register()
{
  Registration registration;
  mServices.asserts.clear();
  mServices.traces.clear();
  AAX_IACFCollection* collection = NewRecordingCollection(registration.description);
  mContext->mCollection = collection;
  IACFPluginDefinition* definition = nullptr;
  registration.description.result = mRegisterPlugin(mContext.get(), &definition);
  mContext->mCollection = nullptr;
  collection->Release();
  registration.asserts = std::move(mServices.asserts);
  registration.traces = std::move(mServices.traces);
  return registration;
}

} // namespace vhost
