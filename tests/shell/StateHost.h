#pragma once
// What the state tests need of a host: chunk records as the host allocates
// them, the state written out by hand, a plug-in that records its handler
// calls and the values its controls receive, and the editor's opening as the
// graphics layer drives it.

#include "VELM.h"

#include <IGraphicsWin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A plug-in that records the handler's indices and what reaches the controls.
class ObservedPlugin : public VELM
{
public:
  using VELM::VELM;

  void HandleParamChange(int paramIdx) override
  {
    handled.push_back(paramIdx);
    VELM::HandleParamChange(paramIdx);
  }
  void PushParamValueToControls(int paramIdx, double value, bool normalized) override
  {
    pushed.push_back({paramIdx, value, normalized});
    VELM::PushParamValueToControls(paramIdx, value, normalized);
  }

  struct Push
  {
    int index;
    double value;
    bool normalized;
  };
  std::vector<int> handled;
  std::vector<Push> pushed;
};

struct ReleaseObserved
{
  void operator()(ObservedPlugin* plug) const { plug->Release(); }
};
using ObservedPtr = std::unique_ptr<ObservedPlugin, ReleaseObserved>;

// A chunk record as the host allocates it: the header, then room for the data.
class ChunkRecord
{
public:
  explicit ChunkRecord(std::size_t room = 0)
    : mBytes(sizeof(AAX_SPlugInChunk) + room)
    , mStorage(new std::max_align_t[mBytes / sizeof(std::max_align_t) + 1])
  {
    std::memset(Get(), 0, mBytes);
  }
  ChunkRecord(AAX_CTypeID chunkId, const std::vector<unsigned char>& data) : ChunkRecord(data.size())
  {
    Get()->fChunkID = chunkId;
    Get()->fSize = static_cast<int32_t>(data.size());
    if (!data.empty())
      std::memcpy(Get()->fData, data.data(), data.size());
  }

  AAX_SPlugInChunk* Get() { return reinterpret_cast<AAX_SPlugInChunk*>(mStorage.get()); }
  std::vector<unsigned char> Data()
  {
    const auto* bytes = reinterpret_cast<const unsigned char*>(Get()->fData);
    return {bytes, bytes + (Get()->fSize > 0 ? Get()->fSize : 0)};
  }
  // The whole record, header included.
  std::size_t Bytes() const { return mBytes; }

private:
  std::size_t mBytes;
  std::unique_ptr<std::max_align_t[]> mStorage;
};

// The state chunk written out by hand, independently of the framework's buffer.
struct StateImage
{
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.0f;
  std::array<double, kParamCount> values{};

  std::vector<unsigned char> Bytes() const
  {
    std::vector<unsigned char> out;
    auto put = [&out](uint64_t bits, int n) {
      for (int i = 0; i < n; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    };
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    uint32_t scaleBits;
    std::memcpy(&scaleBits, &scale, 4);
    put(scaleBits, 4);
    for (double v : values)
    {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      put(bits, 8);
    }
    return out;
  }

  static StateImage From(const std::vector<unsigned char>& bytes)
  {
    StateImage image;
    auto get = [&bytes](std::size_t pos, int n) {
      uint64_t bits = 0;
      for (int i = 0; i < n; ++i)
        bits |= static_cast<uint64_t>(bytes.at(pos + static_cast<std::size_t>(i))) << (8 * i);
      return bits;
    };
    image.width = static_cast<int32_t>(static_cast<uint32_t>(get(0, 4)));
    image.height = static_cast<int32_t>(static_cast<uint32_t>(get(4, 4)));
    const auto scaleBits = static_cast<uint32_t>(get(8, 4));
    std::memcpy(&image.scale, &scaleBits, 4);
    for (int i = 0; i < kParamCount; ++i)
    {
      const uint64_t bits = get(12 + 8 * static_cast<std::size_t>(i), 8);
      std::memcpy(&image.values[static_cast<std::size_t>(i)], &bits, 8);
    }
    return image;
  }
};

// Opens the plug-in's editor as a host does. Unless the plug-in installed
// its own, the editor is a bare context at the initial size, without layout.
inline void OpenEditor(iplug::igraphics::IGEditorDelegate& dlg)
{
  if (!dlg.mGraphicsFactory)
    dlg.mGraphicsFactory = [&dlg]() -> iplug::igraphics::IGraphics* {
      return new iplug::igraphics::IGraphicsWin(dlg, kEditorWidth, kEditorHeight, 60, 1.f);
    };
  dlg.OpenEditorWindow(nullptr);
}
