// Applies arbitrary bytes as a state chunk, with and without an open editor,
// compares them with the state, then saves: whatever the bytes held, every
// stored value lies in its parameter's range, the saved chunk is 124 bytes,
// equals the state and survives another restore unchanged.

#include "FuzzHost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kStateBytes = 124;
constexpr size_t kEditorBytes = 12;

[[noreturn]] void Fail(const char* what, int index)
{
  std::fprintf(stderr, "state chunk check failed: %s (index %d)\n", what, index);
  std::abort();
}

void Check(bool ok, const char* what, int index = -1)
{
  if (!ok)
    Fail(what, index);
}

double StoredValue(const std::vector<unsigned char>& bytes, int index)
{
  return iplug::LoadLittleEndian<double>(bytes.data() + kEditorBytes + 8 * static_cast<size_t>(index));
}

// The plug-in with an open editor, kept across inputs because opening an
// editor costs far more than a restore. Each input starts it from the same
// state: its first save, restored and taken by the UI tick.
VELM& OpenEditorRig(FuzzController& controller)
{
  static VelmPtr plug;
  static std::vector<unsigned char> initial;
  if (!plug)
  {
    plug = MakeInitialisedPlugin(controller);
    OpenBareEditor(*plug);
    Check(plug->EditorIsOpen(), "editor opens");
    initial = SaveChunk(*plug);
  }
  const auto id = static_cast<AAX_CTypeID>(kUniqueId);
  FuzzRecord record(initial.size());
  record.Get()->fChunkID = id;
  std::memcpy(record.Data(), initial.data(), initial.size());
  Check(plug->ApplyChunk(id, record.Get()) == AAX_SUCCESS, "apply initial");
  plug->OnTimer();
  Check(SaveChunk(*plug) == initial, "rig back at its initial state");
  return *plug;
}

void Run(VELM& plugin, const uint8_t* data, size_t size, bool editorOpen)
{
  const auto id = static_cast<AAX_CTypeID>(kUniqueId);
  VELM* plug = &plugin;

  FuzzRecord record(size);
  record.Get()->fChunkID = id;
  if (size > 0)
    std::memcpy(record.Data(), data, size);

  Check(plug->ApplyChunk(id, record.Get()) == AAX_SUCCESS, "apply");
  AAX_CBoolean equal = 2;
  Check(plug->CompareChunkWithState(record.Get(), &equal) == AAX_SUCCESS && equal <= 1, "compare input");
  plug->OnTimer(); // the UI thread's part of the restore

  const std::vector<unsigned char> saved = SaveChunk(*plug);
  Check(saved.size() == kStateBytes, "saved size");
  for (int i = 0; i < kParamCount; ++i)
  {
    const iplug::IParam& param = *plug->ParamAt(i);
    const double value = StoredValue(saved, i);
    Check(std::isfinite(value) && value >= param.Min() && value <= param.Max(), "value in range", i);
    Check(value == param.CurrentValue(), "saved value is the stored value", i);
    Check(!param.IsStepped() || value == std::round(value), "switch is whole", i);
  }
  if (editorOpen)
  {
    const int32_t width = iplug::LoadLittleEndian<int32_t>(saved.data());
    const int32_t height = iplug::LoadLittleEndian<int32_t>(saved.data() + 4);
    const float scale = iplug::LoadLittleEndian<float>(saved.data() + 8);
    Check(width >= kEditorMinWidth && width <= kEditorMaxWidth, "open width within bounds");
    Check(height >= kEditorMinHeight && height <= kEditorMaxHeight, "open height within bounds");
    Check(scale >= 0.5f && scale <= 2.0f, "open scale within bounds");
  }

  FuzzRecord again(saved.size());
  again.Get()->fChunkID = id;
  std::memcpy(again.Data(), saved.data(), saved.size());
  Check(plug->CompareChunkWithState(again.Get(), &equal) == AAX_SUCCESS && equal == 1, "saved equals state");
  Check(plug->ApplyChunk(id, again.Get()) == AAX_SUCCESS, "apply saved");
  plug->OnTimer();
  Check(SaveChunk(*plug) == saved, "restore of a saved chunk saves the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static FuzzController controller;
  VelmPtr fresh = MakeInitialisedPlugin(controller);
  Run(*fresh, data, size, false);
  Run(OpenEditorRig(controller), data, size, true);
  return 0;
}
