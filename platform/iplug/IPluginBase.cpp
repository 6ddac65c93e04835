/*
 * Keeps the plug-in's identity strings and codes and a list of preset names. It saves parameter
 * values as consecutive little-endian float64 values in index order, and on restore reads them
 * back and then announces every parameter. CompareStateWithParams reads the same layout straight
 * from raw bytes.
 */
#include "IPluginBase.h"

#include <cmath>
#include <cstdint>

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
  // A null title becomes an empty string, so the getters never return null.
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

bool IPluginBase::SerializeParams(IStateChunk& chunk) const
{
  bool hasData = true;
  for (int i = 0; i < NParams(); ++i)
  {
    const double value = ParamAt(i)->CurrentValue();
    // Put is evaluated before hasData, so every value is appended. With no parameters the result
    // stays true.
    hasData = chunk.Put(&value) > 0 && hasData;
  }
  return hasData;
}

int IPluginBase::UnserializeParams(const IStateChunk& chunk, int startPos)
{
  int pos = startPos;
  // Reading stops at the first shortfall, leaving the later parameters as they were.
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos >= 0 && std::isfinite(value))
      ParamAt(i)->Set(value);
  }
  // Runs even when the data was short, so handlers see every parameter once.
  AnnounceAllParams(kSourcePreset);
  return pos;
}

bool IPluginBase::CompareStateWithParams(const unsigned char* data, int size, int startPos) const
{
  constexpr int64_t kValueBytes = 8;
  if (!data || startPos < 0 || size < 0)
    return false;
  // startPos counts values and the product is computed in 64 bits: startPos 2 starts at byte 16.
  const int64_t first = startPos * kValueBytes;
  if (first + NParams() * kValueBytes > size)
    return false;
  for (int i = 0; i < NParams(); ++i)
  {
    const double stored = LoadLittleEndian<double>(data + first + i * kValueBytes);
    // Rounding both to float hides tiny differences, such as 1e-9 on a value near 1.
    const float difference = static_cast<float>(stored) - static_cast<float>(ParamAt(i)->CurrentValue());
    if (!(std::fabs(static_cast<double>(difference)) < 1e-5)) // a NaN difference misses too
      return false;
  }
  return true;
}

} // namespace iplug
