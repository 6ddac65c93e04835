#pragma once
// The framework's plug-in base: identity, presets and parameter announcements.

#include "IGEditorDelegate.h"
#include "IPlugConfig.h"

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
