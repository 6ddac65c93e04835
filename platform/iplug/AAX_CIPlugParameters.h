#pragma once
// The framework's side of the host SDK's parameters object, and the taper
// that maps a host parameter through the framework parameter's own shape.

#include "AAX_CEffectParameters.h"
#include "IParam.h"

namespace iplug {

class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  AAX_CIPlugParameters() = default;
  ~AAX_CIPlugParameters() override = default;
};

template <typename T>
class AAX_CIPlugTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  explicit AAX_CIPlugTaperDelegate(const IParam& param) : mParam(param) {}
  T NormalizedToReal(double normalized) const override { return static_cast<T>(mParam.FromNormalized(normalized)); }
  double RealToNormalized(T real) const override { return mParam.ToNormalized(static_cast<double>(real)); }
  T GetMinimumValue() const override { return static_cast<T>(mParam.Min()); }
  T GetMaximumValue() const override { return static_cast<T>(mParam.Max()); }

private:
  const IParam& mParam;
};

} // namespace iplug
