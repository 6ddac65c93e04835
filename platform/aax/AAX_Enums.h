#pragma once
// Codes of the host description: effect categories, stem formats, component
// properties, node types, field indices and the procedures a host calls.

#include "AAX.h"

#include <cstddef>
#include <cstdint>

class IACFUnknown;

// Effect category bits.
enum AAX_EPlugInCategory : uint32_t
{
  AAX_ePlugInCategory_None = 0,
  AAX_ePlugInCategory_EQ = 1
};

// A stem format: the format's index in the high 16 bits, its channel count in the low 16.
constexpr int32_t AAX_STEM_FORMAT(int32_t index, int32_t channels)
{
  return static_cast<int32_t>((static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(channels) & 0xFFFFu));
}
constexpr int32_t AAX_STEM_FORMAT_CHANNEL_COUNT(int32_t format) { return format & 0xFFFF; }

enum AAX_EStemFormat : int32_t
{
  AAX_eStemFormat_Mono = AAX_STEM_FORMAT(0, 1),
  AAX_eStemFormat_Stereo = AAX_STEM_FORMAT(1, 2),
  AAX_eStemFormat_None = AAX_STEM_FORMAT(-100, 0) // 0xFF9C0000: no channels
};

// Properties of one algorithm component, by number.
using AAX_CPropertyValue = int32_t;
enum AAX_EProperty : int32_t
{
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  // Further component flags that a description passes on by number.
  AAX_eProperty_Flag56 = 56,
  AAX_eProperty_Flag60 = 60,
  AAX_eProperty_Flag151 = 151,
  AAX_eProperty_Flag304 = 304,
  AAX_eProperty_UsesTransport = 306
};

// Kinds of node a component may ask the host for.
enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3
};

enum AAX_EPrivateDataOptions : int32_t
{
  AAX_ePrivateDataOptions_DefaultOptions = 0
};

// The "no code" four-character code.
inline constexpr AAX_CTypeID AAX_CTypeID_None = AAX_FourCC("none");

// A field of an algorithm's context: the pointer-sized slot the host fills.
using AAX_CFieldIndex = int32_t;
#define AAX_FIELD_INDEX(context, member) static_cast<AAX_CFieldIndex>(offsetof(context, member) / sizeof(void*))

// Identifiers of the create procedures an effect registers.
using AAX_CProcPtrID = int32_t;
enum : AAX_CProcPtrID
{
  AAX_ProcPtrID_Create_EffectParameters = 0,
  AAX_ProcPtrID_Create_EffectGUI = 1
};

// Host thread: creates one object with one reference, or returns null.
using AAX_CCreateObjectProc = IACFUnknown* (*)();
// Audio thread: renders one block for each context from instancesBegin up to instancesEnd.
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
