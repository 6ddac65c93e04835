#include "IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug {

void CopyTextField(char* field, int size, const char* text)
{
  if (size <= 0)
    return;
  const size_t n = text ? strnlen(text, static_cast<size_t>(size - 1)) : 0;
  if (n)
    std::memcpy(field, text, n);
  field[n] = '\0';
}

namespace {
// Number of decimals after which the step becomes a whole number, at most 6.
int PrecisionFromStep(double step)
{
  int digits = 0;
  double scaled = std::fabs(step);
  while (digits < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled))
  {
    scaled *= 10.0;
    ++digits;
  }
  return digits;
}
} // namespace

IParam::IParam() = default;

void IParam::Declare(EParamKind kind, const char* name, double defaultValue, double min, double max, double step,
                     const char* label, int flags, const char* group, const ShapeLinear& shape, int unit,
                     DisplayFunc displayFunc)
{
  if (mKind == kKindNone)
    mKind = kind;
  CopyTextField(mName, kParamTextLen, name);
  CopyTextField(mLabel, kParamTextLen, label);
  CopyTextField(mGroup, kParamTextLen, group);
  mMin = min;
  mMax = std::max(max, min + step);
  mStep = step;
  mDefault = defaultValue;
  mFlags = flags;
  mUnit = unit;
  mShape = shape;
  mDisplayFunc = std::move(displayFunc);
  mDisplayPrecision = PrecisionFromStep(step);
  Set(defaultValue);
}

void IParam::SetupDoubleParam(const char* name, double defaultValue, double min, double max, double step,
                              const char* label, int flags, const char* group, const ShapeLinear& shape,
                              int unit, DisplayFunc displayFunc)
{
  Declare(kKindDouble, name, defaultValue, min, max, step, label, flags, group, shape, unit,
          std::move(displayFunc));
}

void IParam::SetupIntParam(const char* name, int defaultValue, int min, int max, const char* label, int flags,
                           const char* group)
{
  Declare(kKindInt, name, defaultValue, min, max, 1.0, label, flags | kParamStepped, group, ShapeLinear{},
          kUnitCustom, nullptr);
}

void IParam::AddValueText(double value, const char* text)
{
  DisplayText_ entry{value, {}};
  CopyTextField(entry.mText, kParamTextLen, text);
  mDisplayTexts.push_back(entry);
}

const char* IParam::DisplayText(int i, double* value) const
{
  if (i < 0 || i >= NumDisplayTexts())
    return nullptr;
  if (value)
    *value = mDisplayTexts[static_cast<size_t>(i)].mValue;
  return mDisplayTexts[static_cast<size_t>(i)].mText;
}

double IParam::Constrain(double value) const
{
  if (IsStepped() && mStep > 0.0)
    value = std::round(value / mStep) * mStep; // std::round: halves away from zero
  return std::clamp(value, mMin, mMax);
}

std::string IParam::ValueText(double value) const
{
  std::string text;
  if (mDisplayFunc)
  {
    mDisplayFunc(value, text);
    return text;
  }
  for (const DisplayText_& entry : mDisplayTexts)
    if (entry.mValue == value)
      return entry.mText;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", mDisplayPrecision, value);
  return buffer;
}

} // namespace iplug
