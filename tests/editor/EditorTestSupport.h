#pragma once
// Shared pieces of the graphics-layer tests: a delegate that records what the
// controls hand it, and small images made in memory.

#include <IGEditorDelegate.h>
#include <IGraphicsResources.h>
#include <IGraphicsWin.h>
#include <IParam.h>

#include <stb_image_write.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velm_test {

using namespace iplug::igraphics;

// Records user edits and gestures; parameter 0 is a -15..15 dB double,
// parameter 1 a switch, parameter 2 an undeclared 0..1 channel.
class RecordingDelegate : public IGEditorDelegate
{
public:
  explicit RecordingDelegate(int nParams = 3) : IGEditorDelegate(nParams)
  {
    ParamAt(0)->SetupDoubleParam("Gain", 0.0, -15.0, 15.0, 0.1, "dB");
    if (nParams > 1)
      ParamAt(1)->SetupIntParam("Switch", 0, 0, 1);
  }

  void SetParamFromEditor(int idx, double normalized) override
  {
    edits.push_back({idx, normalized});
    IGEditorDelegate::SetParamFromEditor(idx, normalized);
  }
  // A typed value, in the parameter's unit: recorded with its normalised place.
  void SetParamValueFromEditor(int idx, double value) override
  {
    edits.push_back({idx, ParamAt(idx)->ToNormalized(value), value});
    IGEditorDelegate::SetParamValueFromEditor(idx, value);
  }
  void BeginInformHostOfParamChangeFromUI(int idx) override { gestures.push_back("begin " + std::to_string(idx)); }
  void EndInformHostOfParamChangeFromUI(int idx) override { gestures.push_back("end " + std::to_string(idx)); }

  struct Edit
  {
    int idx;
    double normalized;
    double value = std::numeric_limits<double>::quiet_NaN();  // as handed over in the unit; NaN for a normalised edit
  };
  std::vector<Edit> edits;
  std::vector<std::string> gestures;
};

// A PNG of w x h pixels; each pixel's colour comes from fn(x, y) as 0xAARRGGBB.
template <class Fn>
std::vector<unsigned char> MakePng(int w, int h, Fn fn)
{
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const uint32_t c = fn(x, y);
      unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(c >> 16);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c);
      p[3] = static_cast<unsigned char>(c >> 24);
    }
  std::vector<unsigned char> png;
  stbi_write_png_to_func(
    [](void* ctx, void* data, int size) {
      auto* v = static_cast<std::vector<unsigned char>*>(ctx);
      v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    },
    &png, w, h, 4, rgba.data(), w * 4);
  return png;
}

// A resource table that owns its bytes and registers itself under its own
// address as the module handle.
class TestModule
{
public:
  ~TestModule() { UnregisterModuleResources(Handle()); }
  void Add(std::string name, std::string type, std::vector<unsigned char> bytes)
  {
    mEntries.push_back({std::move(name), std::move(type), std::move(bytes)});
  }
  void Register()
  {
    mTable.clear();
    for (const Entry& e : mEntries)
      mTable.push_back({e.name.c_str(), e.type.c_str(), e.bytes.data(), e.bytes.size()});
    RegisterModuleResources(Handle(), mTable.data(), mTable.size());
  }
  void* Handle() { return this; }

private:
  struct Entry
  {
    std::string name, type;
    std::vector<unsigned char> bytes;
  };
  std::vector<Entry> mEntries;
  std::vector<EmbeddedResource> mTable;
};

} // namespace velm_test
