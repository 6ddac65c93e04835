#pragma once
// The module's resources: the library carries its images and font as named,
// typed byte blocks. The library's embedded table registers them under its
// module handle when the library loads; the graphics layer finds them through
// that handle, comparing names and types without regard to case.

#include <cstddef>
#include <vector>

namespace iplug::igraphics {

struct EmbeddedResource
{
  const char* name;            // e.g. "BG@2X.PNG"
  const char* type;            // e.g. "PNG"
  const unsigned char* data;   // lives as long as the module
  std::size_t size;            // bytes
};

struct ResourceData
{
  const unsigned char* data = nullptr;
  std::size_t size = 0;

  explicit operator bool() const { return data != nullptr; }
};

// Any thread. Replaces what an earlier call registered for the same handle.
// The table itself is not copied: it must live until UnregisterModuleResources.
void RegisterModuleResources(void* moduleHandle, const EmbeddedResource* table, std::size_t count);
void UnregisterModuleResources(void* moduleHandle);

// Any thread. Empty when the handle has no resource of that name and type.
ResourceData FindModuleResource(void* moduleHandle, const char* name, const char* type);

// Any thread. The handle's resources in table order (empty when none is
// registered); the names and bytes are the table's own.
std::vector<EmbeddedResource> ListModuleResources(void* moduleHandle);

// Any thread. A number unique to each registration (0: none registered), so
// that caches keyed by it never serve data from an earlier table.
unsigned long long ModuleResourcesSerial(void* moduleHandle);

} // namespace iplug::igraphics
