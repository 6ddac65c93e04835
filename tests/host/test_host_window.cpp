// The host's editor window on a virtual X server: it follows its child's size
// and reports the window manager's close request; without a display it fails
// with a clear error. The plug-in's editor opened in it, and refused where it
// cannot open; the editor's view size, which the window is made at.

#include "../editor/XvfbServer.h"

#include <HostEditor.h>
#include <HostError.h>
#include <HostInstance.h>
#include <HostWindow.h>
#include <PluginLibrary.h>
#include <Win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

#include "CloseRequest.h" // with Xlib, last: its macros stay out of the headers above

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

// DISPLAY as it was before the test.
class DisplayVariable
{
public:
  DisplayVariable()
  {
    const char* old = getenv("DISPLAY");
    mSet = old != nullptr;
    mValue = old ? old : "";
  }
  ~DisplayVariable()
  {
    if (mSet)
      setenv("DISPLAY", mValue.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

private:
  bool mSet = false;
  std::string mValue;
};

TEST(HostWindowTest, WithoutADisplayFailsClearly)
{
  DisplayVariable restore;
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
  velm_test::SendCloseRequest(dpy, id);
  XSync(dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return host.CloseRequested(); }));
  XCloseDisplay(dpy);
}

TEST(HostWindowTest, DestroyedFromOutsideCountsAsClosed)
{
  velm_test::XvfbServer server;
  const std::string why = server.Start();
  if (!why.empty())
    GTEST_SKIP() << "no X server for the window tests: " << why;

  vhost::HostWindow host("VELM", 362, 506);
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  XDestroyWindow(dpy, static_cast<Window>(reinterpret_cast<uintptr_t>(host.Handle())));
  XSync(dpy, False);
  EXPECT_TRUE(PumpUntil([&] { return host.CloseRequested(); }));
  XCloseDisplay(dpy);
  // The destructor leaves the destroyed window alone (Xlib would end the process on the error).
}

class HostEditorInWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const vhost::PluginLibrary::Registration reg = library.Register();
    ASSERT_FALSE(reg.description.effects.empty());
    effect = reg.description.effects.front();
    for (const vhost::ComponentRecord& c : effect.components)
      if (AAX_STEM_FORMAT_CHANNEL_COUNT(c.InputStem()) == 2)
        instance = std::make_unique<vhost::HostInstance>(effect, c, 48000.0);
    ASSERT_NE(instance, nullptr);
  }

  vhost::PluginLibrary library{VELM_PLUGIN_PATH};
  vhost::EffectRecord effect;
  std::unique_ptr<vhost::HostInstance> instance;
};

TEST_F(HostEditorInWindow, AnEditorThatDoesNotOpenIsAnErrorAndLeavesNothingOpen)
{
  DisplayVariable restore;
  velm_test::XvfbServer server;
  const std::string why = server.Start();
  if (!why.empty())
    GTEST_SKIP() << "no X server for the window tests: " << why;
  const std::string display = server.Display();

  struct Case
  {
    const char* what;
    const char* display;  // null: unset
    uintptr_t parent;
  };
  const Case cases[] = {
    {"no window", display.c_str(), 0},
    {"no display", nullptr, 0x200001},
    {"a parent that is no window", display.c_str(), 0x7ffffff},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
    try
    {
      vhost::HostEditor editor(effect, *instance, reinterpret_cast<void*>(c.parent));
      ADD_FAILURE() << "the editor reported that it opened";
    }
    catch (const vhost::HostError& e)
    {
      EXPECT_NE(std::string(e.what()).find("did not open in the host's window"), std::string::npos) << e.what();
    }
  }

  // Nothing of the failed openings stayed open: the editor opens in a window now.
  setenv("DISPLAY", display.c_str(), 1);
  vhost::HostWindow window("VELM", 362, 506);
  vhost::HostEditor editor(effect, *instance, window.Handle());
}

// The state with its editor block replaced.
std::vector<unsigned char> WithEditorBlock(std::vector<unsigned char> state, int32_t width, int32_t height,
                                           float scale)
{
  EXPECT_GE(state.size(), 12u);
  std::memcpy(state.data(), &width, 4);
  std::memcpy(state.data() + 4, &height, 4);
  std::memcpy(state.data() + 8, &scale, 4);
  return state;
}

// What the editor object reports through the library's entry points: the
// initial size before any opening, then the size a restored state makes it
// open at (within the bounds), the open editor's size while open, and the
// size it closed at.
TEST_F(HostEditorInWindow, ViewSizeIsTheInitialThenTheRestoredThenTheOpenSize)
{
  vhost::HostEditor editor(effect, *instance);
  const auto size = [&] {
    const vhost::ViewSize v = editor.GetViewSize();
    return std::pair{v.width, v.height};
  };
  EXPECT_EQ(size(), std::pair(362, 506));

  struct Row
  {
    int32_t width, height;
    float scale;
    int viewWidth, viewHeight;
  };
  const Row rows[] = {
    {362, 506, 2.0f, 724, 1012},
    {362, 506, 1.0f, 362, 506},
    {400, 560, 1.5f, 600, 840},
    {1000, 2000, 3.0f, 1448, 2024}, // the bounds: 724 x 1012 at 2.0
    {400, 560, -1.0f, 200, 280},    // a negative scale: half the initial one
    {0, 560, 1.5f, 362, 506},       // a 0: the initial size
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " @ " << r.scale);
    instance->LoadState(WithEditorBlock(instance->SaveState(), r.width, r.height, r.scale));
    EXPECT_EQ(size(), std::pair(r.viewWidth, r.viewHeight));
  }

  // Open off screen at 2 pixels per point: the view size does not count the screen.
  instance->LoadState(WithEditorBlock(instance->SaveState(), 362, 506, 2.0f));
  {
    vhost::HostEditor open(effect, *instance, 2.0f);
    EXPECT_EQ(size(), std::pair(724, 1012));
    EXPECT_EQ(open.Snapshot().width, 1448);
    // A restore while open resizes the editor on its next timer tick.
    instance->LoadState(WithEditorBlock(instance->SaveState(), 400, 560, 1.0f));
    EXPECT_EQ(size(), std::pair(724, 1012));
    EXPECT_TRUE(PumpUntil([&] { return size() == std::pair(400, 560); }));
    EXPECT_EQ(open.GetViewSize().width, 400);
  }
  EXPECT_EQ(size(), std::pair(400, 560)); // as it closed
}

// The X server going away: Xlib would end the process; instead the host's
// window counts as closed, the editor's window leaves the message loop, both
// close without the server, and the instance goes on.
TEST_F(HostEditorInWindow, LosingTheServerClosesTheWindowAndTheEditorAndThePluginGoesOn)
{
  velm_test::XvfbServer server;
  const std::string why = server.Start();
  if (!why.empty())
    GTEST_SKIP() << "no X server for the window tests: " << why;
  {
    vhost::EditorWindow editor(effect, *instance, "VELM");
    for (int i = 0; i < 5; ++i)
      PumpMessages(20);
    EXPECT_FALSE(editor.Window().ConnectionLost());
    server.Stop();
    EXPECT_TRUE(PumpUntil([&] { return editor.Window().CloseRequested(); }));
    EXPECT_TRUE(editor.Window().ConnectionLost());
    // The editor's own connection meets the loss too, on its next event or tick.
    for (int i = 0; i < 5; ++i)
      PumpMessages(20);
  }
  EXPECT_EQ(instance->SaveState().size(), 124u);
}

// velm-host's editor window is made at the view size: no later resize.
TEST_F(HostEditorInWindow, TheWindowIsMadeAtTheViewSize)
{
  velm_test::XvfbServer server;
  const std::string why = server.Start();
  if (!why.empty())
    GTEST_SKIP() << "no X server for the window tests: " << why;

  for (float scale : {1.0f, 2.0f})
  {
    SCOPED_TRACE(scale);
    instance->LoadState(WithEditorBlock(instance->SaveState(), 362, 506, scale));
    vhost::EditorWindow editor(effect, *instance, "VELM");
    const int w = static_cast<int>(362 * scale), h = static_cast<int>(506 * scale);
    EXPECT_EQ(editor.Window().Width(), w);
    EXPECT_EQ(editor.Window().Height(), h);
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    XWindowAttributes a{};
    const Window id = static_cast<Window>(reinterpret_cast<uintptr_t>(editor.Window().Handle()));
    ASSERT_TRUE(XGetWindowAttributes(dpy, id, &a));
    EXPECT_EQ(a.width, w);
    EXPECT_EQ(a.height, h);
    // The editor's window fills it, and nothing resizes either.
    const auto childSize = [&] {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned n = 0;
      XWindowAttributes c{};
      if (XQueryTree(dpy, id, &root, &parent, &children, &n) && n == 1)
        XGetWindowAttributes(dpy, children[0], &c);
      if (children)
        XFree(children);
      return std::pair{c.width, c.height};
    };
    EXPECT_TRUE(PumpUntil([&] { return childSize() == std::pair(w, h); }));
    PumpMessages(50);
    ASSERT_TRUE(XGetWindowAttributes(dpy, id, &a));
    EXPECT_EQ(std::pair(a.width, a.height), std::pair(w, h));
    XCloseDisplay(dpy);
  }
}

} // namespace
