#pragma once
// The library's exported entry points: the only way a host reaches the
// plug-in. The host calls ACFStartup first, ACFShutdown last.

#include "ACF.h"

#include <cstdint>

using acfCLSID = acfIID;
// Definition objects a host may ask for; this library hands out none.
class IACFPluginDefinition;
class IACFComponentDefinition;

constexpr ACFRESULT ACF_FALSE = 1;
constexpr ACFRESULT ACF_E_CLASSNOTREG = static_cast<ACFRESULT>(0x80040154u);

// Version of the interfaces this library is built against.
constexpr uint64_t kAAXInterfaceVersion = 0x0001000000000000ull;

#if defined(__GNUC__)
#define ACF_EXPORT __attribute__((visibility("default")))
#else
#define ACF_EXPORT
#endif

extern "C" {
// Registration: describes the library's effects into the host's collection.
ACF_EXPORT ACFRESULT ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
ACF_EXPORT ACFRESULT ACFRegisterComponent(IACFUnknown* pUnkHost, uint32_t index,
                                          IACFComponentDefinition** ppComponentDefinition);
ACF_EXPORT ACFRESULT ACFGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid,
                                        void** ppOut);
// ACF_OK once no object of this library is alive any more, else ACF_FALSE.
ACF_EXPORT ACFRESULT ACFCanUnloadNow(IACFUnknown* pUnkHost);
// Keeps the host's services (trace messages, assertion reports) when it offers them.
ACF_EXPORT ACFRESULT ACFStartup(IACFUnknown* pUnkHost);
ACF_EXPORT ACFRESULT ACFShutdown(IACFUnknown* pUnkHost);
ACF_EXPORT ACFRESULT ACFGetSDKVersion(uint64_t* oSDKVersion);
}

// The library's module handle (its load address), kept when the library is
// loaded; the graphics layer finds the library's resources through it.
extern void* gModuleHandle;

// Wraps the host's description interface in a collection, has the plug-in
// describe itself once, and passes the outcome on. A failure reaches the host
// as its result code and as a trace message.
ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
