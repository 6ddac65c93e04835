/*
 * Builds JSON text into one string as calls arrive. Open and Close push and pop a per-level flag.
 * Each key or value first calls Separate, which puts a comma after an earlier sibling and a new
 * line indented two spaces per open level. A value written right after Key skips that step, so it
 * stays on the key's line. Each End call must match an earlier Begin call.
 */
#pragma once
// A small JSON writer: values in the order written, two-space indentation.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vhost {

class JsonWriter
{
public:
  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }
  JsonWriter& Key(const std::string& key)
  {
    Separate();
    Quote(key);
    mText += ": ";
    mAfterKey = true;
    return *this;
  }
  JsonWriter& String(const std::string& value)
  {
    Separate();
    Quote(value);
    return *this;
  }
  JsonWriter& Int(long long value)
  {
    Separate();
    mText += std::to_string(value);
    return *this;
  }
  JsonWriter& Number(double value)
  {
    Separate();
    if (!std::isfinite(value))
    {
      mText += "null";
      return *this;
    }
    char text[32];
    // Seventeen significant digits are enough for the text to read back as the same double.
    std::snprintf(text, sizeof text, "%.17g", value);
    mText += text;
    return *this;
  }
  JsonWriter& Bool(bool value)
  {
    Separate();
    mText += value ? "true" : "false";
    return *this;
  }
  const std::string& Text() const { return mText; }

private:
  JsonWriter& Open(char bracket)
  {
    Separate();
    mText += bracket;
    mHasItems.push_back(false);
    return *this;
  }
  JsonWriter& Close(char bracket)
  {
    const bool hadItems = mHasItems.back();
    mHasItems.pop_back();
    // The level is popped first, so the bracket lines up with the enclosing level. An empty
    // container stays "{}", while Key("a"), Int(1) gives "{\n  \"a\": 1\n}".
    if (hadItems)
      NewLine();
    mText += bracket;
    return *this;
  }
  // Before a key or a value: a comma after an earlier item, then a new line.
  void Separate()
  {
    if (mAfterKey)
    {
      mAfterKey = false;
      return;
    }
    if (mHasItems.empty())
      return;
    if (mHasItems.back())
      mText += ',';
    mHasItems.back() = true;
    NewLine();
  }
  void NewLine()
  {
    mText += '\n';
    mText.append(2 * mHasItems.size(), ' ');
  }
  void Quote(const std::string& text)
  {
    mText += '"';
    for (const char ch : text)
    {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\')
        (mText += '\\') += ch;
      else if (c == '\n')
        mText += "\\n";
      else if (c < 0x20)
      {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        mText += escaped;
      }
      else
        mText += ch;
    }
    mText += '"';
  }

  std::string mText;
  std::vector<bool> mHasItems; // per open object or array: has it items yet
  bool mAfterKey = false;
};

} // namespace vhost
