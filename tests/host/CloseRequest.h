#pragma once
// The window manager's close button as a client sees it: a WM_PROTOCOLS
// message with WM_DELETE_WINDOW sent to the top-level window.

#include <X11/Xlib.h>

namespace velm_test {

// Nonzero when the server took the message; the caller syncs.
inline Status SendCloseRequest(Display* dpy, Window top)
{
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = top;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  return XSendEvent(dpy, top, False, NoEventMask, &ev);
}

} // namespace velm_test
