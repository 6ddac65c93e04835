#include "VELM.h"

#include "IMutex.h"

#include <cstdlib>
#include <new>

iplug::IConfigRecord VELM::MakeConfig()
{
  return {
    kParamCount,     // mNumParams
    kPresetCount,    // mNumPresets
    kChannelIO,      // mChannelConfigText
    kPluginName,     // mPluginTitle
    kPluginName,     // mProductTitle
    kMakerName,      // mMakerName
    kVersion,        // mVersionCode
    kUniqueId,       // mUniqueCode
    kMakerId,        // mMakerID
    0,               // mInitialLatency: block processing reports the real one
    false,           // mMidiIn
    false,           // mMidiOut
    false,           // mMPE
    true,            // mSaveStateAsChunk
    0,               // mPluginKind: an effect
    true,            // mHasEditor
    kEditorWidth,    // mInitialEditorWidth
    kEditorHeight,   // mInitialEditorHeight
    kEditorMinWidth, // mEditorMinWidth
    kEditorMaxWidth, // mEditorMaxWidth
    kEditorMinHeight,// mEditorMinHeight
    kEditorMaxHeight,// mEditorMaxHeight
    false,           // mHostCanResize
    "",              // mExtraStr
  };
}

VELM::VELM(const iplug::HostInstanceInfo* info)
  : iplug::IPlugAAX(info, MakeConfig())
{
  DeclareParameters();
  SetStartValues();
}

VELM::~VELM() = default;

VELM* CreateInstanceLocked(const iplug::HostInstanceInfo* info)
{
  // Created on first use (thread-safe); deleted when the module unloads.
  static iplug::IMutex* sCreationLock = [] {
    auto* lock = new iplug::IMutex;
    std::atexit([] { delete sCreationLock; });
    return lock;
  }();
  iplug::IMutexGuard guard(*sCreationLock);
  return new VELM(info);
}

// The host's create procedures for VELM, linked with it.
#include "IPlugAAX_Procs.h"
