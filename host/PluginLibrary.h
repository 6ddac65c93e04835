#pragma once
// A plug-in library loaded the way a host loads it: through dlopen, reached
// only through its exported entry points. Loading starts the library with the
// host's services; destruction shuts it down and unloads it once it allows.

#include "AAX_Exports.h"
#include "HostDescription.h"

#include <memory>
#include <string>

namespace vhost {

class PluginLibrary
{
public:
  // Throws HostError when the library does not load or lacks an entry point.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Host thread: registration. Everything the library described, with its
  // result and the assertion reports and trace messages it made meanwhile.
  struct Registration
  {
    Description description;
    std::vector<AssertRecord> asserts;
    std::vector<std::string> traces;
  };
  Registration Register();

  const std::string& Path() const { return mPath; }

private:
  class HostContext;

  std::string mPath;
  void* mHandle = nullptr;
  decltype(&ACFRegisterPlugin) mRegisterPlugin = nullptr;
  decltype(&ACFCanUnloadNow) mCanUnloadNow = nullptr;
  decltype(&ACFStartup) mStartup = nullptr;
  decltype(&ACFShutdown) mShutdown = nullptr;
  HostServices mServices;
  std::unique_ptr<HostContext> mContext;
};

} // namespace vhost
