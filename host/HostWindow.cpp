#include "HostWindow.h"

#include "HostError.h"
#include "Win.h"

#include <algorithm>
#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vhost {
namespace {

// Xlib's own handler prints several lines about the broken connection; the
// loss is reported by the command instead. Each connection's exit handler then
// decides what happens: ours and the editor's return, so the process goes on.
int QuietIOError(Display*) { return 0; }

} // namespace

HostWindow::HostWindow(const std::string& title, int width, int height)
{
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name)
    throw HostError("no X display: DISPLAY is not set");
  Display* dpy = XOpenDisplay(name);
  if (!dpy)
    throw HostError(std::string("cannot open the X display ") + name);
  mDisplay = dpy;
  XSetIOErrorExitHandler(dpy, [](Display* d, void* self) { OnConnectionLost(d, self); }, this);
  mPreviousIOErrorHandler = reinterpret_cast<int (*)(void*)>(XSetIOErrorHandler(&QuietIOError));

  mWidth = std::max(1, width);
  mHeight = std::max(1, height);
  const int screen = DefaultScreen(dpy);
  mWindow = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(mWidth),
                                static_cast<unsigned>(mHeight), 0, BlackPixel(dpy, screen), BlackPixel(dpy, screen));
  // The child's size changes (the editor resizing itself) arrive as its ConfigureNotify.
  XSelectInput(dpy, mWindow, SubstructureNotifyMask | StructureNotifyMask);
  XStoreName(dpy, mWindow, title.c_str());
  mDeleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  Atom protocols[] = {mDeleteAtom};
  XSetWMProtocols(dpy, mWindow, protocols, 1);
  FixSize(mWidth, mHeight);
  XMapWindow(dpy, mWindow);
  XSync(dpy, False);
  mSource = AddEventSource(ConnectionNumber(dpy), &HostWindow::OnReadable, this);
}

HostWindow::~HostWindow()
{
  Display* dpy = static_cast<Display*>(mDisplay);
  if (mSource)
    RemoveEventSource(mSource);
  if (!mDestroyed && !mConnectionLost)
    XDestroyWindow(dpy, mWindow);
  XCloseDisplay(dpy);  // after a loss it frees the client side only
  // Hand back the earlier handler, unless someone installed another after ours.
  const XIOErrorHandler current = XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(mPreviousIOErrorHandler));
  if (current != &QuietIOError)
    XSetIOErrorHandler(current);
}

void* HostWindow::Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }

void HostWindow::OnReadable(void* self, int) { static_cast<HostWindow*>(self)->ProcessEvents(); }

// Xlib, on the UI thread, inside the call that met the broken connection.
void HostWindow::OnConnectionLost(void*, void* self)
{
  auto& window = *static_cast<HostWindow*>(self);
  window.mConnectionLost = true;
  window.mCloseRequested = true;
  if (window.mSource)
    RemoveEventSource(window.mSource);
  window.mSource = 0;
}

void HostWindow::ProcessEvents()
{
  Display* dpy = static_cast<Display*>(mDisplay);
  while (!mConnectionLost && XPending(dpy) > 0)
  {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == ClientMessage && ev.xclient.window == mWindow &&
        static_cast<Atom>(ev.xclient.data.l[0]) == mDeleteAtom)
      mCloseRequested = true;
    else if (ev.type == DestroyNotify && ev.xdestroywindow.window == mWindow)
    {
      // Destroyed from outside (a tool, another client): closed all the same.
      mDestroyed = true;
      mCloseRequested = true;
    }
    else if (ev.type == ConfigureNotify && ev.xconfigure.window != mWindow)
      TakeChildSize(ev.xconfigure.width, ev.xconfigure.height);
  }
}

// The editor resized itself to width x height (the corner handle, a restored
// state): the window takes that size.
void HostWindow::TakeChildSize(int width, int height)
{
  if (mDestroyed || mConnectionLost || width < 1 || height < 1 || (width == mWidth && height == mHeight))
    return;
  mWidth = width;
  mHeight = height;
  FixSize(mWidth, mHeight);
  XResizeWindow(static_cast<Display*>(mDisplay), mWindow, static_cast<unsigned>(mWidth),
                static_cast<unsigned>(mHeight));
  XFlush(static_cast<Display*>(mDisplay));
}

// The editor decides the size; the window manager is asked not to resize it.
void HostWindow::FixSize(int width, int height)
{
  XSizeHints hints{};
  hints.flags = PMinSize | PMaxSize;
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  XSetWMNormalHints(static_cast<Display*>(mDisplay), mWindow, &hints);
}

} // namespace vhost
