#pragma once
// The framework's plug-in base: identity, presets and parameter announcements.

#include "IGEditorDelegate.h"
#include "IPlugConfig.h"
#include "IPlugStructs.h"

#include <string>
#include <vector>

namespace iplug {

class IPluginBase : public igraphics::IGEditorDelegate
{
public:
  IPluginBase(int nParams, int nPresets);
  ~IPluginBase() override;

  const char* GetPluginName() const { return mPluginName.c_str(); }
  const char* GetProductName() const { return mProductName.c_str(); }
  const char* GetMfrName() const { return mMfrName.c_str(); }
  int GetPluginVersion() const { return mVersion; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  int NPresets() const { return static_cast<int>(mPresetNames.size()); }
  const char* GetPresetName(int index) const;

  // Runs the change handler for every parameter in index order.
  void AnnounceAllParams(EParamChangeSource source);

  // Host thread: appends every parameter's stored value as float64, index 0
  // first. Returns whether the buffer holds data.
  bool SerializeParams(IStateChunk& chunk) const;
  // Host thread: from byte position startPos, one float64 per parameter in
  // index order, each constrained and stored; then every parameter is
  // announced with kSourcePreset, whatever the data held. A value the data
  // does not hold in full, or one that is not a finite number, leaves its
  // parameter as it was (and the data ends at the first incomplete one).
  // Returns the position after the last value read, or -1 when the data ran out.
  int UnserializeParams(const IStateChunk& chunk, int startPos);
  // Whether float64 values stored at data (startPos counts 8-byte values)
  // equal the current parameter values once both are rounded to float32.
  // Reads nothing beyond size bytes; data too short for every parameter is unequal.
  bool CompareStateWithParams(const unsigned char* data, int size, int startPos) const;

  // The whole saved state of the plug-in; by default its parameter values.
  virtual bool SerializePluginState(IStateChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializePluginState(const IStateChunk& chunk, int startPos)
  {
    return UnserializeParams(chunk, startPos);
  }

protected:
  void SetIdentity(const IConfigRecord& config);

private:
  std::string mPluginName;
  std::string mProductName;
  std::string mMfrName;
  std::string mExtraStr;
  int mVersion = 0;
  int mUniqueID = 0;
  int mMfrID = 0;
  bool mSaveStateAsChunk = true;
  std::vector<std::string> mPresetNames;
};

} // namespace iplug
