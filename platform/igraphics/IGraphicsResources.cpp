/*
 * Keeps a process-wide map from module handle to a resource table that is borrowed, not copied,
 * guarded by one mutex so every function may run on any thread. Registering stores the table's
 * pointer and count and stamps it with a fresh serial. Lookups walk the entries in table order,
 * matching name and type without regard to case.
 */
#include "IGraphicsResources.h"

#include <cctype>
#include <map>
#include <mutex>

namespace iplug::igraphics {
namespace {

struct Table
{
  const EmbeddedResource* entries;
  std::size_t count;
  unsigned long long serial;
};

// Starts at 1 so that 0 can mean "nothing registered" in ModuleResourcesSerial.
unsigned long long gNextSerial = 1;  // guarded by RegistryMutex

std::mutex& RegistryMutex()
{
  static std::mutex m;
  return m;
}

// A function-local static is built on first use, so callers during static initialisation of other
// files still find it constructed.
std::map<void*, Table>& Registry()
{
  static std::map<void*, Table> registry;
  return registry;
}

// Casting to unsigned char keeps tolower defined for bytes above 127. After the loop, the strings
// match only if both ended together: "abc" against "ab" stops with 'c' against the terminator and
// returns false.
bool EqualNoCase(const char* a, const char* b)
{
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

} // namespace

void RegisterModuleResources(void* moduleHandle, const EmbeddedResource* table, std::size_t count)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // A null table is stored with count 0, so lookups find nothing but the handle still gets a new
  // serial.
  Registry()[moduleHandle] = Table{table, table ? count : 0, gNextSerial++};
}

void UnregisterModuleResources(void* moduleHandle)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(moduleHandle);
}

ResourceData FindModuleResource(void* moduleHandle, const char* name, const char* type)
{
  if (!name || !type)
    return {};
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto it = Registry().find(moduleHandle);
  if (it == Registry().end())
    return {};
  for (std::size_t i = 0; i < it->second.count; ++i)
  {
    const EmbeddedResource& r = it->second.entries[i];
    // Entries with a null name or type are skipped; with duplicates, the first in table order
    // wins.
    if (r.name && r.type && EqualNoCase(r.name, name) && EqualNoCase(r.type, type))
      return {r.data, r.size};
  }
  return {};
}

std::vector<EmbeddedResource> ListModuleResources(void* moduleHandle)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto it = Registry().find(moduleHandle);
  if (it == Registry().end())
    return {};
  return {it->second.entries, it->second.entries + it->second.count};
}

unsigned long long ModuleResourcesSerial(void* moduleHandle)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto it = Registry().find(moduleHandle);
  return it == Registry().end() ? 0 : it->second.serial;
}

} // namespace iplug::igraphics
