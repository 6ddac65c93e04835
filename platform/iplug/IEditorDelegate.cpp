/*
 * Keeps the parameter list and the editor size bounds, and sends each change made from an editor
 * through the stored value first and OnParamChange second.
 */
#include "IEditorDelegate.h"

#include <algorithm>
#include <cmath>

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams)
{
  // A negative count is treated as zero, so the list starts empty instead of the reserve
  // converting a negative number to a huge size.
  mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::ParamAt(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::ParamAt(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

void IEditorDelegate::OnParamChange(int paramIdx, EParamChangeSource source, int sampleOffset)
{
  (void)source, (void)sampleOffset;
  HandleParamChange(paramIdx);
}

void IEditorDelegate::SetSizeConstraints(int widthA, int widthB, int heightA, int heightB)
{
  // For example, widths 800 and 400 give a minimum of 400 and a maximum of 800, whichever order
  // they come in.
  mMinWidth = std::min(widthA, widthB);
  mMaxWidth = std::max(widthA, widthB);
  mMinHeight = std::min(heightA, heightB);
  mMaxHeight = std::max(heightA, heightB);
}

void IEditorDelegate::SetParamValueFromEditor(int paramIdx, double value)
{
  IParam* param = ParamAt(paramIdx);
  // NaN is rejected here as well as in Set, so that no change is reported for a value that was
  // never stored.
  if (param && !std::isnan(value))
  {
    param->Set(value);
    OnParamChange(paramIdx, kSourceUI);
  }
}

void IEditorDelegate::SetParamFromEditor(int paramIdx, double normalizedValue)
{
  IParam* param = ParamAt(paramIdx);
  if (param && !std::isnan(normalizedValue))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kSourceUI);
  }
}

} // namespace iplug
