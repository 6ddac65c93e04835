#pragma once
// The editor of one instance: the effect's editor object, made by its
// registered create procedure, with its view opened either in a window of the
// host (on the X display) or off screen, read back as pixels, for a host
// without a display. UI thread (the thread that created the instance); an open
// window's events and redraws run in that thread's PumpMessages.

#include "AAX_IACFEffectGUI.h"
#include "HostDescription.h"
#include "HostInstance.h"
#include "HostWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vhost {

struct ViewPixels
{
  int width = 0;   // pixels
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom
};

// The editor's view size as the editor object reports it (pixels at a screen
// scale of 1).
struct ViewSize
{
  int width = 0;
  int height = 0;
};

class HostEditor
{
public:
  // Creates the editor object for the instance; its view is not open yet.
  // Throws HostError on failure.
  HostEditor(const EffectRecord& effect, HostInstance& instance);
  // Creates the editor object for the instance and opens its view off screen
  // at screenScale pixels per point. Throws HostError on failure.
  HostEditor(const EffectRecord& effect, HostInstance& instance, float screenScale);
  // Creates the editor object and opens its view inside the host's window
  // parentWindow (an X window id as a pointer). Throws HostError when the
  // editor does not open there.
  HostEditor(const EffectRecord& effect, HostInstance& instance, void* parentWindow);
  // Opens the view of an editor made closed inside parentWindow. Throws
  // HostError when it does not open there (or is open already); the editor
  // stays closed then.
  void OpenInWindow(void* parentWindow);
  // Closes the view and releases the editor object.
  ~HostEditor();
  HostEditor(const HostEditor&) = delete;
  HostEditor& operator=(const HostEditor&) = delete;

  // The off-screen view as drawn now.
  ViewPixels Snapshot();
  // The size of the view: the size it opens at while closed, its size while
  // open. Throws HostError when the editor object gives none.
  ViewSize GetViewSize() const;

private:
  // Makes the editor object and initialises it for the instance.
  void Create(const EffectRecord& effect, HostInstance& instance, bool offscreen);
  void Release();

  std::string mEffectId;
  AAX_IACFEffectGUI* mGUI = nullptr;
  AAX_IACFEffectGUI_Offscreen* mOffscreen = nullptr;
  bool mOpen = false;
};

// An editor in a host window of its own: the window is made at the size
// the editor object reports for its view, then the view opens in it. The
// editor closes before the window goes. UI thread.
class EditorWindow
{
public:
  // Throws HostError when there is no display or the editor does not open.
  EditorWindow(const EffectRecord& effect, HostInstance& instance, const std::string& title);
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  HostWindow& Window() { return *mWindow; }
  HostEditor& Editor() { return *mEditor; }

private:
  // Destroyed in the reverse order: the editor first.
  std::unique_ptr<HostWindow> mWindow;
  std::unique_ptr<HostEditor> mEditor;
};

} // namespace vhost
