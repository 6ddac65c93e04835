#pragma once
// The host side the fuzz programs need: a controller, and chunk records of
// exactly the size the host allocates, so any read past the data is caught.

#include "VELM.h"

#include <IGraphicsWin.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

class FuzzController : public AAX_IACFController
{
public:
  ACFRESULT QueryInterface(const acfIID& iid, void** out) override
  {
    if (!out)
      return ACF_E_INVALIDARG;
    *out = nullptr;
    if (!(iid == IID_IAAXControllerV1) && !(iid == IID_IACFUnknown))
      return ACF_E_NOINTERFACE;
    *out = this;
    return ACF_OK;
  }
  uint32_t AddRef() override { return 1; }  // static lifetime: no counting
  uint32_t Release() override { return 1; }
  AAX_Result GetSampleRate(AAX_CSampleRate* rate) const override
  {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t) override { return AAX_SUCCESS; }
  AAX_Result GetSignalLatency(int32_t* n) const override
  {
    *n = 0;
    return AAX_SUCCESS;
  }
  AAX_Result PostCurrentValue(AAX_CParamID, double) override { return AAX_SUCCESS; }
  AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
  AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }
};

// A record: the header, then exactly dataSize bytes.
class FuzzRecord
{
public:
  explicit FuzzRecord(size_t dataSize) : mStorage(new unsigned char[DataOffset() + dataSize]())
  {
    Get()->fSize = static_cast<int32_t>(dataSize);
  }
  AAX_SPlugInChunk* Get() { return reinterpret_cast<AAX_SPlugInChunk*>(mStorage.get()); }
  unsigned char* Data() { return mStorage.get() + DataOffset(); }

  static size_t DataOffset()
  {
    static const size_t offset = [] {
      AAX_SPlugInChunk probe{};
      return static_cast<size_t>(reinterpret_cast<const unsigned char*>(probe.fData) -
                                 reinterpret_cast<const unsigned char*>(&probe));
    }();
    return offset;
  }

private:
  std::unique_ptr<unsigned char[]> mStorage;
};

struct ReleaseVelm
{
  void operator()(VELM* plug) const { plug->Release(); }
};
using VelmPtr = std::unique_ptr<VELM, ReleaseVelm>;

inline VelmPtr MakeInitialisedPlugin(FuzzController& controller)
{
  iplug::HostInstanceInfo info;
  VelmPtr plug(CreateInstanceLocked(&info));
  plug->Initialize(&controller);
  return plug;
}

// Opens a bare editor: the context at the initial size, without layout.
inline void OpenBareEditor(VELM& plug)
{
  plug.mGraphicsFactory = [&plug]() -> iplug::igraphics::IGraphics* {
    return new iplug::igraphics::IGraphicsWin(plug, kEditorWidth, kEditorHeight, 60, 1.f);
  };
  plug.mLayoutCallback = nullptr;
  plug.OpenEditorWindow(nullptr);
}

// The host's save: the size, then the data.
inline std::vector<unsigned char> SaveChunk(VELM& plug)
{
  const auto id = static_cast<AAX_CTypeID>(kUniqueId);
  uint32_t size = 0;
  if (plug.ChunkSizeForId(id, &size) != AAX_SUCCESS)
    return {};
  FuzzRecord record(size);
  if (plug.FillChunk(id, record.Get()) != AAX_SUCCESS || record.Get()->fSize != static_cast<int32_t>(size))
    return {};
  return {record.Data(), record.Data() + size};
}
