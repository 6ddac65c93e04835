#pragma once
// The editor of one instance: the effect's editor object, made by its
// registered create procedure, with its view opened either in a window of the
// host (on the X display) or off screen, read back as pixels, for a host
// without a display. UI thread (the thread that created the instance); an open
// window's events and redraws run in that thread's PumpMessages.

#include "AAX_IACFEffectGUI.h"
#include "HostDescription.h"
#include "HostInstance.h"

#include <cstdint>
#include <vector>

namespace vhost {

struct ViewPixels
{
  int width = 0;   // pixels
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom
};

class HostEditor
{
public:
  // Creates the editor object for the instance and opens its view off screen
  // at screenScale pixels per point. Throws HostError on failure.
  HostEditor(const EffectRecord& effect, HostInstance& instance, float screenScale);
  // Creates the editor object and opens its view inside the host's window
  // parentWindow (an X window id as a pointer). Throws HostError when the
  // editor does not open there.
  HostEditor(const EffectRecord& effect, HostInstance& instance, void* parentWindow);
  // Closes the view and releases the editor object.
  ~HostEditor();
  HostEditor(const HostEditor&) = delete;
  HostEditor& operator=(const HostEditor&) = delete;

  // The off-screen view as drawn now.
  ViewPixels Snapshot();

private:
  // Makes the editor object and initialises it for the instance.
  void Create(const EffectRecord& effect, HostInstance& instance, bool offscreen);
  void Release();

  AAX_IACFEffectGUI* mGUI = nullptr;
  AAX_IACFEffectGUI_Offscreen* mOffscreen = nullptr;
  bool mOpen = false;
};

} // namespace vhost
