#pragma once
// Creates plug-in objects the way the host does and releases them the same way.

#include "VELM.h"

#include <memory>

struct ReleasePlugin
{
  void operator()(VELM* plug) const { plug->Release(); }
};
using PluginPtr = std::unique_ptr<VELM, ReleasePlugin>;

inline PluginPtr MakePlugin()
{
  iplug::HostInstanceInfo info;
  return PluginPtr(CreateInstanceLocked(&info));
}
