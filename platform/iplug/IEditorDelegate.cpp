#include "IEditorDelegate.h"

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams)
{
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

void IEditorDelegate::SetParamFromEditor(int paramIdx, double normalizedValue)
{
  if (IParam* param = ParamAt(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kSourceUI);
  }
}

} // namespace iplug
