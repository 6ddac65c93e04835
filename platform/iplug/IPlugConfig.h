#pragma once
// What a plug-in hands the framework when it is constructed. The framework
// copies what it keeps, so the record need not outlive the base construction.

#include <cstdint>

namespace iplug {

struct IConfigRecord
{
  int32_t mNumParams;
  int32_t mNumPresets;
  const char* mChannelConfigText;  // e.g. "1-1 2-2"
  const char* mPluginTitle;
  const char* mProductTitle;
  const char* mMakerName;
  int32_t mVersionCode;            // major << 16 | minor << 8 | patch
  int32_t mUniqueCode;             // four-character code; also the state chunk's identifier
  int32_t mMakerID;                // four-character code
  int32_t mInitialLatency;         // samples
  bool mMidiIn;
  bool mMidiOut;
  bool mMPE;
  bool mSaveStateAsChunk;
  int32_t mPluginKind;             // 0 = effect
  bool mHasEditor;
  int32_t mInitialEditorWidth;     // points at scale 1
  int32_t mInitialEditorHeight;
  int32_t mEditorMinWidth;
  int32_t mEditorMaxWidth;
  int32_t mEditorMinHeight;
  int32_t mEditorMaxHeight;
  bool mHostCanResize;
  const char* mExtraStr;
};

// Passed by the host SDK's create procedure; the framework does not read it.
struct HostInstanceInfo
{
};

} // namespace iplug
