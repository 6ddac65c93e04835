#pragma once
// The host's create procedures for a plug-in built on IPlugAAX. A plug-in
// includes this file in exactly one of its sources, after declaring
//   PlugClass* CreateInstanceLocked(const iplug::HostInstanceInfo* info);
// so that the procedures are linked with the plug-in that they create.
// Exceptions never reach the host: a failed creation gives null.

#include "AAX_CEffectGUI_IPLUG.h"
#include "IPlugAAX.h"

// Host thread: one plug-in instance with one reference, as its parameters interface.
IACFUnknown* CreateEffectParametersProc()
{
  try
  {
    const iplug::HostInstanceInfo info;
    iplug::IPlugAAX* plug = CreateInstanceLocked(&info);
    return plug ? static_cast<AAX_IACFEffectParameters*>(plug) : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}

// Host thread: one editor object with one reference.
IACFUnknown* CreateEffectGUIProc()
{
  try
  {
    return static_cast<AAX_IACFEffectGUI*>(new iplug::AAX_CEffectGUI_IPLUG);
  }
  catch (...)
  {
    return nullptr;
  }
}
