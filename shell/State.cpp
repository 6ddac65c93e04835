// The state chunk the host keeps for each instance: 124 bytes, little-endian,
// no header or version of its own; hosts have stored it, so the layout is fixed:
//   0  int32    editor width in points (scale 1)
//   4  int32    editor height in points
//   8  float32  editor drawing scale
//   12 float64  x kParamCount: every parameter's stored value in its own unit, index order

#include "VELM.h"

static_assert(iplug::igraphics::IGEditorDelegate::kEditorStateBytes + 8 * kParamCount == 124,
              "the stored state chunk is 124 bytes");

bool VELM::SerializePluginState(iplug::IStateChunk& chunk) const
{
  WriteEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int VELM::UnserializePluginState(const iplug::IStateChunk& chunk, int startPos)
{
  const int paramsPos = ReadEditorState(chunk, startPos);
  return UnserializeParams(chunk, paramsPos);
}
