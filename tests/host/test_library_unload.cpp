// The plug-in library's creation lock over the life of a process that loads
// the library, creates instances and unloads it, as a host does.
//
// This program defines the operating system's critical-section calls
// InitializeCriticalSection and DeleteCriticalSection itself (exported, so the
// plug-in library binds to them) and passes each on to the stand-in: it sees
// every section the library initialises and deletes.

#include <HostInstance.h>
#include <PluginLibrary.h>
#include <Win.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

namespace {

using SectionCall = void (*)(CRITICAL_SECTION*);

// The stand-in's own call. The stand-in is loaded by then, as a dependency of
// the plug-in library; the handle is kept for the rest of the process.
SectionCall Real(const char* name)
{
  void* standIn = dlopen("libvelm_win.so", RTLD_NOW | RTLD_NOLOAD);
  SectionCall call = standIn ? reinterpret_cast<SectionCall>(dlsym(standIn, name)) : nullptr;
  if (!call)
    std::abort();
  return call;
}

std::mutex gMutex;
std::set<CRITICAL_SECTION*> gLive; // initialised and not deleted yet
int gDeletes = 0;

std::set<CRITICAL_SECTION*> Live()
{
  std::lock_guard<std::mutex> lock(gMutex);
  return gLive;
}

} // namespace

extern "C" void InitializeCriticalSection(CRITICAL_SECTION* section)
{
  static const SectionCall real = Real("InitializeCriticalSection");
  real(section);
  std::lock_guard<std::mutex> lock(gMutex);
  gLive.insert(section);
}

extern "C" void DeleteCriticalSection(CRITICAL_SECTION* section)
{
  static const SectionCall real = Real("DeleteCriticalSection");
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gLive.erase(section);
    ++gDeletes;
  }
  real(section);
}

namespace {

const vhost::ComponentRecord& Stereo(const vhost::EffectRecord& effect)
{
  for (const vhost::ComponentRecord& c : effect.components)
    if (AAX_STEM_FORMAT_CHANNEL_COUNT(c.InputStem()) == 2)
      return c;
  throw std::runtime_error("no stereo component");
}

// The lock is made by the first creation, outlives every instance, serves
// the later creations, and is deleted when the library is unloaded.
TEST(CreationLock, LivesFromTheFirstCreationUntilTheLibraryUnloads)
{
  std::set<CRITICAL_SECTION*> lock;
  {
    vhost::PluginLibrary library(VELM_PLUGIN_PATH);
    const vhost::PluginLibrary::Registration reg = library.Register();
    ASSERT_FALSE(reg.description.effects.empty());
    const vhost::EffectRecord& effect = reg.description.effects.front();
    const std::set<CRITICAL_SECTION*> before = Live();

    {
      vhost::HostInstance first(effect, Stereo(effect), 48000.0);
    }
    for (CRITICAL_SECTION* section : Live())
      if (!before.count(section))
        lock.insert(section);
    ASSERT_EQ(lock.size(), 1u) << "one section, the creation lock, outlives the first instance";

    {
      vhost::HostInstance second(effect, Stereo(effect), 48000.0);
    }
    EXPECT_EQ(Live().size(), before.size() + 1) << "a later creation uses the same lock";
    EXPECT_EQ(Live().count(*lock.begin()), 1u);
  }
  void* stillLoaded = dlopen(VELM_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (stillLoaded)
    dlclose(stillLoaded);
  ASSERT_EQ(stillLoaded, nullptr) << "the library stayed loaded after the host let it go";
  EXPECT_EQ(Live().count(*lock.begin()), 0u) << "unloading the library deletes the creation lock";
}

} // namespace
