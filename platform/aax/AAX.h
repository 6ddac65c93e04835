#pragma once
// Basic types and result codes of the host SDK, as far as the plug-in uses them.

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CBoolean = uint8_t;
using AAX_CParamID = const char*;
using AAX_CSampleRate = double;

// Result codes: every code a host may receive from this plug-in, in one place.
enum : AAX_Result
{
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001, // no registered host parameter has this identifier
  AAX_ERROR_NULL_OBJECT = -20004,          // a required object or out-pointer is missing
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INVALID_PARAMETER_VALUE = -20008, // a normalised value that is not a number; nothing stored
  AAX_ERROR_UNKNOWN_EXCEPTION = -20042     // an exception without a result code of its own
};

// A four-character code with its first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5])
{
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

// The host's record of one state chunk: a header, then fSize bytes of data.
struct AAX_SPlugInChunkHeader
{
  int32_t fSize;    // bytes of data in fData
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  unsigned char fName[32];
};

struct AAX_SPlugInChunk : AAX_SPlugInChunkHeader
{
  char fData[1]; // the host allocates room for fSize bytes
};

// What a host may learn of one registered parameter.
enum AAX_EParameterType : int32_t
{
  AAX_eParameterType_Bool,
  AAX_eParameterType_Int,
  AAX_eParameterType_Double
};

struct AAX_SParameterInfo
{
  AAX_EParameterType mType;
  double mDefault;     // in the parameter's own unit
  double mMin;
  double mMax;
  int32_t mNumSteps;
  AAX_CBoolean mAutomatable;
  char mUnit[32];      // unit text of the display, empty for none
};
