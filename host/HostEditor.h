#pragma once
// The editor of one instance as a host without a display opens it: the
// effect's editor object, made by its registered create procedure, with its
// view opened off screen and read back as pixels. UI thread (the thread that
// created the instance).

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
  // Closes the view and releases the editor object.
  ~HostEditor();
  HostEditor(const HostEditor&) = delete;
  HostEditor& operator=(const HostEditor&) = delete;

  // The view as drawn now.
  ViewPixels Snapshot();

private:
  void Release();

  AAX_IACFEffectGUI* mGUI = nullptr;
  AAX_IACFEffectGUI_Offscreen* mOffscreen = nullptr;
  bool mOpen = false;
};

} // namespace vhost
