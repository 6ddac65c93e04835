/*
 * Keeps a host parameter as an atomic normalised value in 0..1, with a taper delegate that
 * converts between that value and the typed value and a display delegate that turns the typed
 * value into text. AAX_CParameter owns one of each. GetValue runs the stored value through the
 * taper, and ValueString hands that result to the display. Info builds the host's description from
 * T, the default, the taper's bounds and the display's unit. The constructor calls the taper at
 * once, so the taper passed in must not be null.
 */
#pragma once
// Host parameters of the SDK: a normalised value 0..1 with a taper that maps
// it to the parameter's own value and a display that turns that into text.

#include "AAX.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

template <typename T>
class AAX_ITaperDelegate
{
public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual T NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(T real) const = 0;
  virtual T GetMinimumValue() const = 0;
  virtual T GetMaximumValue() const = 0;
};

template <typename T>
class AAX_IDisplayDelegate
{
public:
  virtual ~AAX_IDisplayDelegate() = default;
  virtual std::string ValueToString(T value) const = 0;
  virtual std::string Unit() const { return {}; }
};

// Linear taper over min..max; RealPrecision 1 rounds integers to whole values.
template <typename T, int RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  AAX_CLinearTaperDelegate(T min, T max) : mMin(min), mMax(max) {}
  T NormalizedToReal(double normalized) const override
  {
    // Out-of-range input is clamped before mapping: with min 0 and max 10, 0.25 gives 2.5, and 1.7
    // gives 10.
    const double real = static_cast<double>(mMin) + std::clamp(normalized, 0.0, 1.0) * (mMax - mMin);
    // Integral T is rounded to the nearest whole value, and RealPrecision plays no part there.
    // Floating T is rounded to steps of 1/RealPrecision, so with 1000, 2.34567 becomes 2.346.
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(std::round(real));
    else
      return static_cast<T>(std::round(real * RealPrecision) / RealPrecision);
  }
  double RealToNormalized(T real) const override
  {
    // The inverse of the mapping above, with no clamp or rounding: with min 0 and max 10, 2.5
    // gives 0.25, and 12 gives 1.2.
    return (static_cast<double>(real) - mMin) / (static_cast<double>(mMax) - mMin);
  }
  T GetMinimumValue() const override { return mMin; }
  T GetMaximumValue() const override { return mMax; }

private:
  T mMin;
  T mMax;
};

// Two states: normalised values below one half are false.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
  // Exactly one half already counts as true.
  T NormalizedToReal(double normalized) const override { return normalized >= 0.5; }
  double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
  T GetMinimumValue() const override { return false; }
  T GetMaximumValue() const override { return true; }
};

// A number with Precision decimals; SpaceAfter spaces before a unit.
template <typename T, int Precision = 2, int SpaceAfter = 0>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
  std::string ValueToString(T value) const override
  {
    char text[64];
    // Uses fixed notation with Precision decimals, so 3.14159 with Precision 2 gives "3.14". Text
    // longer than the buffer is cut off by snprintf.
    std::snprintf(text, sizeof text, "%.*f", Precision, static_cast<double>(value));
    return text;
  }
};

template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
  AAX_CBinaryDisplayDelegate(const char* falseText, const char* trueText) : mFalse(falseText), mTrue(trueText) {}
  // Any nonzero value shows the true text.
  std::string ValueToString(T value) const override { return value ? mTrue : mFalse; }

private:
  std::string mFalse;
  std::string mTrue;
};

// Adds a unit text after another display's number.
template <typename T>
class AAX_CUnitDisplayDelegateDecorator : public AAX_IDisplayDelegate<T>
{
public:
  AAX_CUnitDisplayDelegateDecorator(std::unique_ptr<AAX_IDisplayDelegate<T>> inner, const char* unit)
    : mInner(std::move(inner)), mUnit(unit ? unit : "")
  {
  }
  std::string ValueToString(T value) const override
  {
    // With inner text "2.50" and unit "dB", the result is "2.50 dB".
    return mUnit.empty() ? mInner->ValueToString(value) : mInner->ValueToString(value) + " " + mUnit;
  }
  std::string Unit() const override { return mUnit; }

private:
  std::unique_ptr<AAX_IDisplayDelegate<T>> mInner;
  std::string mUnit;
};

// One registered host parameter, whatever its value type.
class AAX_IParameter
{
public:
  virtual ~AAX_IParameter() = default;
  virtual const std::string& Identifier() const = 0;
  virtual const std::string& Name() const = 0;
  virtual AAX_SParameterInfo Info() const = 0;
  virtual double GetNormalizedValue() const = 0;
  virtual void SetNormalizedValue(double normalized) = 0;
  virtual std::string ValueString() const = 0;
};

template <typename T>
class AAX_CParameter : public AAX_IParameter
{
public:
  AAX_CParameter(const char* identifier, const char* name, T defaultValue,
                 std::unique_ptr<AAX_ITaperDelegate<T>> taper, std::unique_ptr<AAX_IDisplayDelegate<T>> display,
                 bool automatable, int32_t numSteps)
    : mId(identifier), mName(name), mDefault(defaultValue), mTaper(std::move(taper)), mDisplay(std::move(display)),
      mAutomatable(automatable), mNumSteps(numSteps), mNormalized(mTaper->RealToNormalized(defaultValue))
  {
  }

  const std::string& Identifier() const override { return mId; }
  const std::string& Name() const override { return mName; }
  AAX_SParameterInfo Info() const override
  {
    AAX_SParameterInfo info{};
    // bool is tested first because bool is also an integral type and would otherwise be reported
    // as Int.
    if constexpr (std::is_same_v<T, bool>)
      info.mType = AAX_eParameterType_Bool;
    else if constexpr (std::is_integral_v<T>)
      info.mType = AAX_eParameterType_Int;
    else
      info.mType = AAX_eParameterType_Double;
    info.mDefault = static_cast<double>(mDefault);
    info.mMin = static_cast<double>(mTaper->GetMinimumValue());
    info.mMax = static_cast<double>(mTaper->GetMaximumValue());
    info.mNumSteps = mNumSteps;
    info.mAutomatable = mAutomatable;
    // The unit is copied truncated to fit mUnit and always null-terminated. An empty unit leaves
    // an empty string.
    std::snprintf(info.mUnit, sizeof info.mUnit, "%s", mDisplay->Unit().c_str());
    return info;
  }
  // Any thread: the host sets values on its threads, the editor's edits arrive on the UI thread.
  double GetNormalizedValue() const override { return mNormalized.load(std::memory_order_relaxed); }
  void SetNormalizedValue(double normalized) override
  {
    // A value of 1.2 is stored as 1.0. Relaxed ordering makes only this value atomic and orders
    // nothing else around it.
    mNormalized.store(std::clamp(normalized, 0.0, 1.0), std::memory_order_relaxed);
  }
  std::string ValueString() const override { return mDisplay->ValueToString(GetValue()); }
  // Recomputed through the taper on every call. No typed value is cached, so host and editor
  // always see the last stored normalised value.
  T GetValue() const { return mTaper->NormalizedToReal(GetNormalizedValue()); }

private:
  std::string mId;
  std::string mName;
  T mDefault;
  std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
  std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
  bool mAutomatable;
  int32_t mNumSteps;
  std::atomic<double> mNormalized; // 0..1
};
