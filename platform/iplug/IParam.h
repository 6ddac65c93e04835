#pragma once
// The framework's parameter object: a value in the parameter's own unit,
// held as one 64-bit atomic, plus its declared attributes.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// Text fields hold at most 31 characters plus the terminator; longer texts are cut.
constexpr int kParamTextLen = 32;

// Where a parameter change comes from; passed to IEditorDelegate::OnParamChange.
enum EParamChangeSource
{
  kSourceHost,
  kSourceUI,
  kSourcePreset,
  kSourceDelegate,
  kSourceUnknown
};

// Unit code of parameters declared without a unit of their own.
constexpr int kUnitCustom = 21;

class IParam
{
public:
  enum EParamKind
  {
    kKindNone,
    kKindInt,
    kKindDouble
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kParamNotAutomatable = 1 << 0,
    kParamStepped = 1 << 1
  };

  // Maps the value linearly onto 0..1 over the parameter's range.
  struct ShapeLinear
  {
    double ToNormalized(double value, double min, double max) const { return (value - min) / (max - min); }
    double FromNormalized(double normalized, double min, double max) const { return min + normalized * (max - min); }
  };

  // Formats a value for display; empty means "use the number or a display text".
  using DisplayFunc = std::function<void(double value, std::string& text)>;

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Declaration. The kind is set only when the entry has none yet.
  void SetupDoubleParam(const char* name, double defaultValue, double min, double max, double step,
                        const char* label = "", int flags = 0, const char* group = "",
                        const ShapeLinear& shape = ShapeLinear{}, int unit = kUnitCustom,
                        DisplayFunc displayFunc = nullptr);
  void SetupIntParam(const char* name, int defaultValue, int min, int max, const char* label = "",
                     int flags = 0, const char* group = "");
  void AddValueText(double value, const char* text);

  // Any thread: the stored value is always constrained and read/written whole.
  double CurrentValue() const { return mValue.load(std::memory_order_relaxed); }
  // A value that is not a number is ignored: the parameter keeps its value.
  void Set(double value)
  {
    if (!std::isnan(value))
      mValue.exchange(Constrain(value), std::memory_order_relaxed);
  }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }

  // Stepped values round to the nearest multiple of the step (halves away
  // from zero); then every value is clamped to min..max.
  double Constrain(double value) const;
  double ToNormalized(double value) const { return mShape.ToNormalized(value, mMin, mMax); }
  double FromNormalized(double normalized) const { return mShape.FromNormalized(normalized, mMin, mMax); }
  double NormalizedFromValue() const { return ToNormalized(CurrentValue()); }

  // The value text: the matching display text, else the number with the display precision.
  std::string ValueText(double value) const;
  std::string ValueText() const { return ValueText(CurrentValue()); }
  // The value a typed text stands for (UI thread, the text-entry box), already
  // constrained like any stored value, so out of range it is clamped: one of
  // the parameter's display texts, or a decimal number in the parameter's own
  // unit with an optional sign, optionally followed by the label ("7.5",
  // "7.5 kHz", "+3", "-3.5 dB"). Letter case and surrounding blanks do not
  // matter. Nothing for any other text, and for a number that is not finite or
  // does not fit a double ("nan", "inf", "1e400").
  std::optional<double> ValueFromText(std::string_view text) const;

  EParamKind Kind() const { return mKind; }
  const char* Name() const { return mName; }
  const char* Label() const { return mLabel; }
  const char* Group() const { return mGroup; }
  double Default() const { return mDefault; }
  double Min() const { return mMin; }
  double Max() const { return mMax; }
  double Step() const { return mStep; }
  int Flags() const { return mFlags; }
  int Unit() const { return mUnit; }
  int DisplayPrecision() const { return mDisplayPrecision; }
  bool IsStepped() const { return (mFlags & kParamStepped) != 0; }
  bool IsAutomatable() const { return (mFlags & kParamNotAutomatable) == 0; }
  const ShapeLinear& Shape() const { return mShape; }
  int NumDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* DisplayText(int i, double* value = nullptr) const;

private:
  struct DisplayText_
  {
    double mValue;
    char mText[kParamTextLen];
  };

  void Declare(EParamKind kind, const char* name, double defaultValue, double min, double max, double step,
               const char* label, int flags, const char* group, const ShapeLinear& shape, int unit,
               DisplayFunc displayFunc);

  EParamKind mKind = kKindNone;
  char mName[kParamTextLen] = {};
  char mLabel[kParamTextLen] = {};
  char mGroup[kParamTextLen] = {};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mFlags = kFlagsNone;
  int mUnit = kUnitCustom;
  int mDisplayPrecision = 0;
  ShapeLinear mShape;
  DisplayFunc mDisplayFunc;
  std::vector<DisplayText_> mDisplayTexts;
  std::atomic<double> mValue{0.0};
};

// Copies text into a fixed field, cutting it at size - 1 characters.
void CopyTextField(char* field, int size, const char* text);

} // namespace iplug
