#pragma once
// The editor's window on an X display: a child of the host's window that shows
// the graphics context's frame buffer and turns pointer events into the
// context's mouse calls and key presses (through an input method, as the
// locale types them, UTF-8) into its key calls. While the context's text-entry
// box is open the window holds the keyboard focus, hands it back when the box
// closes, and cancels the box when the focus goes elsewhere. Its events and
// its refresh timer run in the message loop (PumpMessages) of the thread that
// opened it, the UI thread; every function below is for that thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace iplug::igraphics {

class IGraphics;

class IGraphicsX11Window
{
public:
  // Interval of the refresh timer: 1000 / fps ms rounded to the nearest whole
  // number, 15 ms when that is below 20 (fps of 0 or less counts as 1).
  static int RefreshIntervalMs(int fps);
  // Two presses of the left button this close in time (ms) and place (pixels
  // either way) make a double-click.
  static constexpr unsigned long kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistancePx = 4;

  // Opens a child window of parent (an X window id) on the display named in
  // DISPLAY, the size of the context's frame buffer, and starts its refresh
  // timer. Null on failure; the reason is then in error.
  static std::unique_ptr<IGraphicsX11Window> Open(IGraphics& graphics, uint64_t parent, std::string& error);
  // Stops the timer, destroys the window (unless the server already did, with
  // its parent) and closes the display connection.
  ~IGraphicsX11Window();
  IGraphicsX11Window(const IGraphicsX11Window&) = delete;
  IGraphicsX11Window& operator=(const IGraphicsX11Window&) = delete;

  uint64_t WindowId() const;
  // False once the window was destroyed from outside (its parent closed) or
  // the connection to the display broke (the server went away); from then on
  // the window sends nothing and leaves the message loop.
  bool IsAlive() const;
  // Number of frames drawn into the frame buffer and shown.
  int FramesDrawn() const;

private:
  struct Impl;
  explicit IGraphicsX11Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
