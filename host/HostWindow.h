#pragma once
// The host's window for an open editor: a top-level window on the X display
// named in DISPLAY that the editor opens its own window in. It opens at the
// size it is given (the editor's view size), takes its child's size whenever
// the editor resizes itself (the corner handle), and notes when the user
// closes it. Its events run in PumpMessages of the thread that created it
// (the UI thread); UI thread only.

#include <cstdint>
#include <string>

namespace vhost {

class HostWindow
{
public:
  // Opens and shows the window, width x height pixels. Throws HostError when
  // no X display can be opened.
  HostWindow(const std::string& title, int width, int height);
  // Destroys the window and closes the connection; close the editor first.
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The parent handle for the editor: the window's id as a pointer.
  void* Handle() const;
  // The user asked the window to close (the window manager's close button),
  // the window was destroyed from outside, or the connection was lost.
  bool CloseRequested() const { return mCloseRequested; }
  // The connection to the X server broke (the server went away). Xlib's
  // message for it is not printed: the caller reports the loss.
  bool ConnectionLost() const { return mConnectionLost; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  static void OnReadable(void* self, int fd);
  static void OnConnectionLost(void* display, void* self);
  void ProcessEvents();
  void TakeChildSize(int width, int height);
  void FixSize(int width, int height);

  void* mDisplay = nullptr;  // the connection (Xlib's Display)
  unsigned long mWindow = 0;
  unsigned long mDeleteAtom = 0;
  uintptr_t mSource = 0;
  int mWidth = 0, mHeight = 0;
  bool mCloseRequested = false;
  bool mDestroyed = false;  // by someone else; the id is no longer ours to use
  bool mConnectionLost = false;  // nothing is sent on the connection any more
  int (*mPreviousIOErrorHandler)(void*) = nullptr;  // Xlib's process-wide one before ours
};

} // namespace vhost
