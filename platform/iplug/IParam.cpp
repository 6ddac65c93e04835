/*
 * Declares parameters, constrains their values and converts between values and display text.
 * Declare lies behind both setup functions; it fixes range, step and precision before storing the
 * default through Set. Text conversion in both directions checks the display texts before falling
 * back to plain decimal numbers.
 */
#include "IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug {

void CopyTextField(char* field, int size, const char* text)
{
  // A non-positive size leaves the field untouched, and a null text stores an empty string; with
  // size 32, a 40-character text keeps its first 31 characters.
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
  // The tolerance grows with the scaled value so that rounding error does not add digits. Step
  // 0.25 goes 0.25, 2.5, 25 and gives 2; step 1 or 0 gives 0.
  while (digits < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled))
  {
    scaled *= 10.0;
    ++digits;
  }
  return digits;
}
// Blanks as the C locale has them; the parsing below never depends on the
// process locale (a host may run with a decimal comma).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}
} // namespace

IParam::IParam() = default;

void IParam::Declare(EParamKind kind, const char* name, double defaultValue, double min, double max, double step,
                     const char* label, int flags, const char* group, const ShapeLinear& shape, int unit,
                     DisplayFunc displayFunc)
{
  // A kind once set survives a second declaration; only the attributes are replaced.
  if (mKind == kKindNone)
    mKind = kind;
  CopyTextField(mName, kParamTextLen, name);
  CopyTextField(mLabel, kParamTextLen, label);
  CopyTextField(mGroup, kParamTextLen, group);
  mMin = min;
  // Keeps the range at least one step wide: min 0, max 0, step 1 gives max 1.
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
  // Integer parameters always get step 1 and the stepped flag, so Constrain rounds them to whole
  // numbers.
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
  // Step 0.5, value 1.3: 1.3 / 0.5 = 2.6 rounds to 3, giving 1.5 before the clamp.
  if (IsStepped() && mStep > 0.0)
    value = std::round(value / mStep) * mStep; // std::round: halves away from zero
  return std::clamp(value, mMin, mMax);
}

std::optional<double> IParam::ValueFromText(std::string_view text) const
{
  const std::string_view t = Trim(text);
  if (t.empty())
    return std::nullopt;
  // Display texts are tried before numbers, with both sides trimmed, so a text stored as " Off "
  // matches "off".
  for (const DisplayText_& entry : mDisplayTexts)
    if (EqualsIgnoringCase(t, Trim(entry.mText)))
      return Constrain(entry.mValue);

  // [+|-] digits [. digits] [e [+|-] digits], at least one digit before the
  // exponent. from_chars reads the part after the sign; the first character
  // after the sign must begin a plain number, so that neither a second sign
  // nor "inf" or "nan" get through.
  size_t at = 0;
  bool negative = false;
  if (t[at] == '+' || t[at] == '-')
    negative = t[at++] == '-';
  // from_chars takes no leading '+', so the sign is read here; this test then refuses a second
  // sign, "inf", "nan" and a lone ".".
  if (at == t.size() || !(IsDigit(t[at]) || (t[at] == '.' && at + 1 < t.size() && IsDigit(t[at + 1]))))
    return std::nullopt;
  double number = 0.0;
  const char* first = t.data() + at;
  const auto [end, ec] = std::from_chars(first, t.data() + t.size(), number, std::chars_format::general);
  // An out-of-range number such as "1e400" comes back as an error code and is refused.
  if (ec != std::errc() || !std::isfinite(number))
    return std::nullopt;
  const std::string_view unit = Trim(std::string_view(end, static_cast<size_t>(t.data() + t.size() - end)));
  // The rest must be empty or the label, so with no label any trailing text fails. Label "dB",
  // text "-3.5 dB": number 3.5, unit "dB", result -3.5.
  if (!unit.empty() && !(mLabel[0] && EqualsIgnoringCase(unit, Trim(mLabel))))
    return std::nullopt;
  return Constrain(negative ? -number : number);
}

std::string IParam::ValueText(double value) const
{
  std::string text;
  // A display function decides the whole text, bypassing display texts and precision.
  if (mDisplayFunc)
  {
    mDisplayFunc(value, text);
    return text;
  }
  for (const DisplayText_& entry : mDisplayTexts)
    if (entry.mValue == value)
      return entry.mText;
  char buffer[64];
  // Precision 2 and value 0.5 give "0.50".
  std::snprintf(buffer, sizeof buffer, "%.*f", mDisplayPrecision, value);
  return buffer;
}

} // namespace iplug
