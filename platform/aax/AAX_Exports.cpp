// The library's entry points and its load-time hook.

#include "AAX_CHostServices.h"
#include "AAX_Exports.h"

#include <dlfcn.h>

void* gModuleHandle = nullptr;

namespace {
// Runs when the library is loaded, before any entry point is called.
__attribute__((constructor)) void KeepModuleHandle()
{
  Dl_info info{};
  if (dladdr(&gModuleHandle, &info))
    gModuleHandle = info.dli_fbase;
}
} // namespace

extern "C" {

ACFRESULT ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  return AAXRegisterPlugin(pUnkHost, ppPluginDefinition);
}

ACFRESULT ACFRegisterComponent(IACFUnknown*, uint32_t, IACFComponentDefinition** ppComponentDefinition)
{
  // The effect and its components are described through registration alone.
  if (ppComponentDefinition)
    *ppComponentDefinition = nullptr;
  return ACF_OK;
}

ACFRESULT ACFGetClassFactory(IACFUnknown*, const acfCLSID&, const acfIID&, void** ppOut)
{
  // Objects are made only by the create procedures the description registers.
  if (ppOut)
    *ppOut = nullptr;
  return ACF_E_CLASSNOTREG;
}

ACFRESULT ACFCanUnloadNow(IACFUnknown*)
{
  return CACFUnknown::ActiveObjects() == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT ACFStartup(IACFUnknown* pUnkHost)
{
  void* found = nullptr;
  if (pUnkHost && pUnkHost->QueryInterface(IID_IAAXHostServicesV1, &found) == ACF_OK && found)
  {
    auto* services = static_cast<AAX_IACFHostServices*>(found);
    AAX_CHostServices::Set(services);
    services->Release(); // Set keeps its own reference
  }
  return ACF_OK;
}

ACFRESULT ACFShutdown(IACFUnknown*)
{
  AAX_CHostServices::Set(nullptr);
  return ACF_OK;
}

ACFRESULT ACFGetSDKVersion(uint64_t* oSDKVersion)
{
  if (!oSDKVersion)
    return ACF_E_INVALIDARG;
  *oSDKVersion = kAAXInterfaceVersion;
  return ACF_OK;
}
}
