#include "VELM.h"

#include "EditorLayout.h"
#include "IMutex.h"

#include <cstdlib>
#include <new>

#ifdef VELM_CONSTRUCTION_PROBE
// Test builds only; production builds compile to nothing here.
#include "ConstructionProbe.h"
#define VELM_PROBE(event) VelmConstructionProbe(event)
#else
#define VELM_PROBE(event) ((void)0)
#endif

// Designated in declaration order: the compiler refuses any other order.
iplug::IConfigRecord VELM::MakeConfig()
{
  return {
    .mNumParams = kParamCount,
    .mNumPresets = kPresetCount,
    .mChannelConfigText = kChannelIO,
    .mPluginTitle = kPluginName,
    .mProductTitle = kPluginName,
    .mMakerName = kMakerName,
    .mVersionCode = kVersion,
    .mUniqueCode = kUniqueId,
    .mMakerID = kMakerId,
    .mInitialLatency = 0, // block processing reports the real one
    .mMidiIn = false,
    .mMidiOut = false,
    .mMPE = false,
    .mSaveStateAsChunk = true,
    .mPluginKind = 0, // an effect
    .mHasEditor = true,
    .mInitialEditorWidth = kEditorWidth,
    .mInitialEditorHeight = kEditorHeight,
    .mEditorMinWidth = kEditorMinWidth,
    .mEditorMaxWidth = kEditorMaxWidth,
    .mEditorMinHeight = kEditorMinHeight,
    .mEditorMaxHeight = kEditorMaxHeight,
    .mHostCanResize = false,
    .mExtraStr = "",
  };
}

VELM::VELM(const iplug::HostInstanceInfo* info)
  : iplug::IPlugAAX(info, MakeConfig())
{
  VELM_PROBE(kConstructionBegins);
  // Room for the longest latency block processing reports, so that no report
  // allocates on the audio thread.
  ReserveLatency(kLatencyOversamplingOn);
  DeclareParameters();
  SetStartValues();
  // Last: the editor's two callbacks. The factory makes one context per
  // opening for this plug-in; the layout needs nothing but the context.
  mGraphicsFactory = [this]() { return CreateEditorGraphics(*this); };
  mLayoutCallback = [](iplug::igraphics::IGraphics* pGraphics) { LayoutEditor(pGraphics); };
  VELM_PROBE(kConstructionEnds);
}

VELM::~VELM()
{
  VELM_PROBE(kDestroyed);
}

VELM* CreateInstanceLocked(const iplug::HostInstanceInfo* info)
{
  // Created on the first call (a thread arriving meanwhile waits for the end of
  // that initialisation); deleted when the module unloads.
  static iplug::IMutex* const sCreationLock = [] {
    auto* lock = new iplug::IMutex;
    std::atexit([] { delete sCreationLock; });
    return lock;
  }();
  // Held for the allocation and the construction only. A construction that
  // throws frees the storage again; the guard leaves the lock on every path.
  iplug::IMutexGuard guard(*sCreationLock);
  return new VELM(info);
}

// The host's create procedures for VELM, linked with it.
#include "IPlugAAX_Procs.h"
