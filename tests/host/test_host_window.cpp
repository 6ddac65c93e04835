// The host's editor window on a virtual X server: it follows its child's size
// and reports the window manager's close request; without a display it fails
// with a clear error.

#include "../editor/XvfbServer.h"

#include <HostError.h>
#include <HostWindow.h>
#include <Win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()>& pred)
{
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!pred())
  {
    if (Clock::now() > end)
      return false;
    PumpMessages(20);
  }
  return true;
}

TEST(HostWindowTest, WithoutADisplayFailsClearly)
{
  const char* old = getenv("DISPLAY");
  const std::string saved = old ? old : "";
  unsetenv("DISPLAY");
  EXPECT_THROW(vhost::HostWindow("VELM", 362, 506), vhost::HostError);
  setenv("DISPLAY", ":65000", 1);
  try
  {
    vhost::HostWindow w("VELM", 362, 506);
    ADD_FAILURE() << "opened a window without a server";
  }
  catch (const vhost::HostError& e)
  {
    EXPECT_NE(std::string(e.what()).find(":65000"), std::string::npos) << e.what();
  }
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST(HostWindowTest, FollowsItsChildAndReportsTheCloseRequest)
{
  velm_test::XvfbServer server;
  const std::string why = server.Start();
  if (!why.empty())
    GTEST_SKIP() << "no X server for the window tests: " << why;

  vhost::HostWindow host("VELM", 362, 506);
  const Window id = static_cast<Window>(reinterpret_cast<uintptr_t>(host.Handle()));
  Display* dpy = XOpenDisplay(nullptr);  // the editor's side
  ASSERT_NE(dpy, nullptr);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(dpy, id, &a));
  EXPECT_EQ(a.width, 362);
  EXPECT_EQ(a.height, 506);
  EXPECT_EQ(a.map_state, IsViewable);

  const Window child = XCreateSimpleWindow(dpy, id, 0, 0, 362, 506, 0, 0, 0);
  XMapWindow(dpy, child);
  XResizeWindow(dpy, child, 543, 759);
  XSync(dpy, False);
  ASSERT_TRUE(PumpUntil([&] { return host.Width() == 543 && host.Height() == 759; }));
  ASSERT_TRUE(PumpUntil([&] {
    XGetWindowAttributes(dpy, id, &a);
    return a.width == 543 && a.height == 759;
  })) << a.width << " x " << a.height;

  // The window manager's close button.
  EXPECT_FALSE(host.CloseRequested());
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = id;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  XSendEvent(dpy, id, False, NoEventMask, &ev);
  XSync(dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return host.CloseRequested(); }));
  XCloseDisplay(dpy);
}

} // namespace
