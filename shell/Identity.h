#pragma once
// Who the plug-in is: compile-time identity and editor-size constants.

#include "AAX.h"

#include <cstdint>

inline constexpr const char* kPluginName = "VELM";
inline constexpr const char* kMakerName = "MarrowTonefield";
inline constexpr int32_t kUniqueId = static_cast<int32_t>(AAX_FourCC("Vel1"));
inline constexpr int32_t kMakerId = static_cast<int32_t>(AAX_FourCC("Mrwt"));
inline constexpr int32_t kVersion = 0x60000; // 6.0.0: major << 16 | minor << 8 | patch
inline constexpr const char* kChannelIO = "1-1 2-2";
inline constexpr int32_t kPresetCount = 1;

// Editor size in points at scale 1, and its bounds.
inline constexpr int32_t kEditorWidth = 362;
inline constexpr int32_t kEditorHeight = 506;
inline constexpr int32_t kEditorMinWidth = 181;
inline constexpr int32_t kEditorMaxWidth = 724;
inline constexpr int32_t kEditorMinHeight = 253;
inline constexpr int32_t kEditorMaxHeight = 1012;
