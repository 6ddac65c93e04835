#include "IPluginBase.h"

namespace iplug {

IPluginBase::IPluginBase(int nParams, int nPresets)
  : IGEditorDelegate(nParams)
{
  // The plug-in defines no presets: every slot is an empty one.
  mPresetNames.assign(static_cast<size_t>(nPresets > 0 ? nPresets : 0), "empty");
}

IPluginBase::~IPluginBase() = default;

void IPluginBase::SetIdentity(const IConfigRecord& config)
{
  mPluginName = config.mPluginTitle ? config.mPluginTitle : "";
  mProductName = config.mProductTitle ? config.mProductTitle : "";
  mMfrName = config.mMakerName ? config.mMakerName : "";
  mExtraStr = config.mExtraStr ? config.mExtraStr : "";
  mVersion = config.mVersionCode;
  mUniqueID = config.mUniqueCode;
  mMfrID = config.mMakerID;
  mSaveStateAsChunk = config.mSaveStateAsChunk;
}

const char* IPluginBase::GetPresetName(int index) const
{
  return index >= 0 && index < NPresets() ? mPresetNames[static_cast<size_t>(index)].c_str() : nullptr;
}

void IPluginBase::AnnounceAllParams(EParamChangeSource source)
{
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, source, -1);
}

} // namespace iplug
