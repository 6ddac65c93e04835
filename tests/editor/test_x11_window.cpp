// The editor's window on an X display (a virtual server): a child of the
// host's window that shows the frame buffer, refreshes what changed on its
// tick, turns pointer events into the controls' mouse calls in points, follows
// the corner handle's scale, and closes cleanly whichever side closes first.

#include "EditorTestSupport.h"
#include "XvfbServer.h"

#include <IGraphicsX11.h>
#include <Win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using namespace velm_test;
using Clock = std::chrono::steady_clock;

constexpr IColor kLow{255, 0, 0, 255};   // the probe's fill at values up to 0.5
constexpr IColor kHigh{255, 255, 0, 0};  // above 0.5

// A control that records the mouse calls it receives and fills its bounds in
// a colour that shows its value.
class Probe : public IControl
{
public:
  struct Call
  {
    std::string what;
    float x, y, dX, dY, d;
    IMouseMod mod;
  };

  Probe(const IRECT& r) : IControl(r, 0) {}

  void Draw(IGraphics& g) override { g.FillRoundRect(GetValue() > 0.5 ? kHigh : kLow, mRECT, 0.f); }
  void OnMouseDown(float x, float y, const IMouseMod& m) override { calls.push_back({"down", x, y, 0, 0, 0, m}); }
  void OnMouseUp(float x, float y, const IMouseMod& m) override { calls.push_back({"up", x, y, 0, 0, 0, m}); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& m) override
  {
    calls.push_back({"drag", x, y, dX, dY, 0, m});
  }
  void OnMouseDblClick(float x, float y, const IMouseMod& m) override { calls.push_back({"dbl", x, y, 0, 0, 0, m}); }
  void OnMouseWheel(float x, float y, const IMouseMod& m, float d) override
  {
    calls.push_back({"wheel", x, y, 0, 0, d, m});
  }
  void OnMouseOver(float x, float y, const IMouseMod& m) override
  {
    IControl::OnMouseOver(x, y, m);
    calls.push_back({"over", x, y, 0, 0, 0, m});
  }

  std::vector<Call> calls;
};

class X11WindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const std::string why = mServer.Start();
    if (!why.empty())
      GTEST_SKIP() << "no X server for the window tests: " << why;
    mHost = XOpenDisplay(nullptr);
    ASSERT_NE(mHost, nullptr);
    mParent = XCreateSimpleWindow(mHost, DefaultRootWindow(mHost), 0, 0, 800, 600, 0, 0, 0);
    XSelectInput(mHost, mParent, SubstructureNotifyMask);
    XMapWindow(mHost, mParent);
    XSync(mHost, False);

    IGraphicsWin::SetDisplayScale(1.f);
    dlg.mGraphicsFactory = [this]() -> IGraphics* { return new IGraphicsWin(dlg, 200, 100, 60, mInitialScale); };
    dlg.mLayoutCallback = [this](IGraphics* g) {
      g->AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
      g->SetMouseOverEnabled(true);
      probe = static_cast<Probe*>(g->AddControl(std::make_unique<Probe>(IRECT(10, 10, 60, 40))));
    };
  }

  void TearDown() override
  {
    dlg.CloseEditorWindow();
    if (mHost)
      XCloseDisplay(mHost);
  }

  void* Open()
  {
    void* w = dlg.OpenEditorWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(mParent)));
    mEditor = static_cast<Window>(reinterpret_cast<uintptr_t>(w));
    return w;
  }
  IGraphicsWin& Graphics() { return *static_cast<IGraphicsWin*>(dlg.GetUI()); }
  int FramesDrawn() { return Graphics().GetX11Window()->FramesDrawn(); }

  // Runs this thread's message loop until pred holds or 5 s have passed.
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
  void PumpFor(int ms)
  {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
      PumpMessages(5);
  }

  std::vector<Window> Children()
  {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(mHost, mParent, &root, &parent, &kids, &n);
    std::vector<Window> v(kids, kids + n);
    if (kids)
      XFree(kids);
    return v;
  }
  std::pair<int, int> EditorSize()
  {
    XWindowAttributes a{};
    XGetWindowAttributes(mHost, mEditor, &a);
    return {a.width, a.height};
  }
  // The pixel that the server shows at (x, y) of the editor window, 0xRRGGBB.
  unsigned long ShownPixel(int x, int y)
  {
    XImage* img = XGetImage(mHost, mEditor, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
      return ~0ul;
    const unsigned long px = XGetPixel(img, 0, 0) & 0xffffff;
    XDestroyImage(img);
    return px;
  }

  // Pointer events as the server would send them, straight to the editor window.
  void SendButton(int type, unsigned button, int x, int y, unsigned state, Time time)
  {
    XEvent ev{};
    ev.xbutton.type = type;
    ev.xbutton.window = mEditor;
    ev.xbutton.root = DefaultRootWindow(mHost);
    ev.xbutton.time = time;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.state = state;
    ev.xbutton.button = button;
    ev.xbutton.same_screen = True;
    XSendEvent(mHost, mEditor, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &ev);
  }
  void SendMotion(int x, int y, unsigned state)
  {
    XEvent ev{};
    ev.xmotion.type = MotionNotify;
    ev.xmotion.window = mEditor;
    ev.xmotion.root = DefaultRootWindow(mHost);
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.state = state;
    ev.xmotion.same_screen = True;
    XSendEvent(mHost, mEditor, False, PointerMotionMask, &ev);
  }
  // A key as the server would send it to the window with the keyboard.
  void SendKey(KeySym ks, unsigned state = 0)
  {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.window = mEditor;
    ev.xkey.root = DefaultRootWindow(mHost);
    ev.xkey.state = state;
    ev.xkey.keycode = XKeysymToKeycode(mHost, ks);
    ev.xkey.same_screen = True;
    XSendEvent(mHost, mEditor, False, KeyPressMask, &ev);
  }
  Window Focus()
  {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(mHost, &w, &revert);
    return w;
  }
  // Sends, then pumps until the probe has seen n calls in all.
  bool DeliverUntil(size_t n)
  {
    XSync(mHost, False);
    return PumpUntil([&] { return probe->calls.size() >= n; });
  }

  XvfbServer mServer;
  Display* mHost = nullptr;
  Window mParent = 0;
  Window mEditor = 0;
  float mInitialScale = 1.f;
  RecordingDelegate dlg;
  Probe* probe = nullptr;
};

TEST(X11WindowRefresh, IntervalIsTheFrameTimeButNeverBelowTwentyMs)
{
  const struct
  {
    int fps, ms;
  } cases[] = {{60, 15}, {120, 15}, {53, 15}, {51, 20}, {50, 20}, {40, 25}, {30, 33}, {1, 1000}, {0, 1000}, {-5, 1000}};
  for (const auto& c : cases)
    EXPECT_EQ(IGraphicsX11Window::RefreshIntervalMs(c.fps), c.ms) << c.fps << " fps";
}

TEST(X11WindowNoDisplay, OpeningInAHostWindowFailsWithAReason)
{
  const char* old = getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", ":65000", 1);  // nothing listens there
  RecordingDelegate dlg;
  dlg.mGraphicsFactory = [&dlg]() -> IGraphics* { return new IGraphicsWin(dlg, 200, 100, 60, 1.f); };
  bool laidOut = false;
  dlg.mLayoutCallback = [&](IGraphics*) { laidOut = true; };
  EXPECT_EQ(dlg.OpenEditorWindow(reinterpret_cast<void*>(uintptr_t{0x400001})), nullptr);
  EXPECT_FALSE(dlg.EditorIsOpen());
  EXPECT_FALSE(laidOut);

  // The same context opens off screen without a parent.
  IGraphicsWin g(dlg, 200, 100, 60, 1.f);
  EXPECT_EQ(g.OpenChildWindow(reinterpret_cast<void*>(uintptr_t{0x400001})), nullptr);
  EXPECT_NE(g.GetWindowError().find("display"), std::string::npos) << g.GetWindowError();
  EXPECT_FALSE(g.WindowIsOpen());
  EXPECT_NE(g.OpenChildWindow(nullptr), nullptr);
  EXPECT_TRUE(g.GetWindowError().empty());
  EXPECT_EQ(g.GetX11Window(), nullptr);
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

TEST_F(X11WindowTest, OpensInTheHostWindowAndShowsTheFrame)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  EXPECT_EQ(Children(), std::vector<Window>{mEditor});
  EXPECT_EQ(EditorSize(), std::make_pair(200, 100));
  ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() >= 1; }));
  XSync(mHost, False);
  EXPECT_EQ(ShownPixel(30, 20), 0x0000ffu) << "the probe in its low colour";
  EXPECT_EQ(ShownPixel(100, 60), 0x000000u) << "the cleared frame around it";
}

TEST_F(X11WindowTest, RedrawsOnlyWhenSomethingChanged)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() >= 1; }));
  // The server's expose of the new window may arrive after the first frame
  // (late on a loaded machine) and rightly draws once more: wait for a quiet
  // stretch of three refresh ticks first. A window that redraws on every tick
  // never has one.
  int settled = 0;
  ASSERT_TRUE(PumpUntil([&] {
    const int before = FramesDrawn();
    PumpFor(50);
    settled = FramesDrawn();
    return settled == before;
  }));
  PumpFor(100);  // several refresh ticks with nothing to do
  EXPECT_EQ(FramesDrawn(), settled);

  dlg.PushParamValueToControls(0, 1.0, true);
  ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() > settled; }));
  XSync(mHost, False);
  EXPECT_EQ(ShownPixel(30, 20), 0xff0000u) << "the new value is shown";
}

TEST_F(X11WindowTest, PointerEventsReachTheControlInPoints)
{
  mInitialScale = 2.f;  // 2 pixels per point: the probe spans pixels 20..120 x 20..80
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  ASSERT_EQ(EditorSize(), std::make_pair(400, 200));

  SendButton(ButtonPress, Button1, 40, 30, ShiftMask, 1000);
  SendMotion(44, 10, Button1Mask | ShiftMask);
  SendMotion(46, 0, Button1Mask | ControlMask);
  SendButton(ButtonRelease, Button1, 46, 0, Button1Mask, 1100);
  ASSERT_TRUE(DeliverUntil(3));
  PumpFor(30);
  const auto& c = probe->calls;
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c.front().what, "down");
  EXPECT_FLOAT_EQ(c.front().x, 20.f);
  EXPECT_FLOAT_EQ(c.front().y, 15.f);
  EXPECT_TRUE(c.front().mod.L && c.front().mod.S && !c.front().mod.C);
  float dX = 0.f, dY = 0.f;  // the motions may arrive merged into one drag
  for (size_t i = 1; i + 1 < c.size(); ++i)
  {
    EXPECT_EQ(c[i].what, "drag");
    dX += c[i].dX;
    dY += c[i].dY;
  }
  EXPECT_FLOAT_EQ(dX, 3.f);
  EXPECT_FLOAT_EQ(dY, -15.f);
  EXPECT_TRUE(c[c.size() - 2].mod.C && c[c.size() - 2].mod.L) << "the newest motion's modifiers";
  EXPECT_EQ(c.back().what, "up");
  EXPECT_FLOAT_EQ(c.back().y, 0.f);

  // Wheel steps, then the right button: a click that captures nothing, so its
  // release reaches no control, and the pointer is looked at again.
  probe->calls.clear();
  SendButton(ButtonPress, Button4, 40, 30, 0, 2000);
  SendButton(ButtonRelease, Button4, 40, 30, 0, 2000);
  SendButton(ButtonPress, Button5, 40, 30, ControlMask, 2100);
  SendButton(ButtonPress, Button3, 40, 30, 0, 2200);
  SendButton(ButtonRelease, Button3, 40, 30, Button3Mask, 2300);
  ASSERT_TRUE(DeliverUntil(4));
  ASSERT_EQ(probe->calls.size(), 4u);
  EXPECT_EQ(probe->calls[0].what, "wheel");
  EXPECT_EQ(probe->calls[0].d, 1.f);
  EXPECT_EQ(probe->calls[1].what, "wheel");
  EXPECT_EQ(probe->calls[1].d, -1.f);
  EXPECT_TRUE(probe->calls[1].mod.C);
  EXPECT_EQ(probe->calls[2].what, "down");
  EXPECT_TRUE(probe->calls[2].mod.R && !probe->calls[2].mod.L);
  EXPECT_EQ(probe->calls[3].what, "over");
  EXPECT_FALSE(probe->calls[3].mod.R);

  // Moving with no button held is mouse-over.
  probe->calls.clear();
  SendMotion(60, 50, 0);
  ASSERT_TRUE(DeliverUntil(1));
  EXPECT_EQ(probe->calls[0].what, "over");
  EXPECT_FLOAT_EQ(probe->calls[0].x, 30.f);
  EXPECT_FLOAT_EQ(probe->calls[0].y, 25.f);
}

TEST_F(X11WindowTest, SecondQuickPressInPlaceIsADoubleClick)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  const struct
  {
    Time time;
    int x;
    const char* expect;
  } presses[] = {
    {10000, 30, "down"},
    {10300, 32, "dbl"},   // 300 ms later, 2 px away
    {10400, 32, "down"},  // a third press starts over
    {11000, 32, "down"},  // 600 ms after the previous: too slow
    {11100, 40, "down"},  // quick, but 8 px away
    {11200, 40, "dbl"},
  };
  for (const auto& p : presses)
  {
    // A press captures the probe, so its release comes back as "up"; the
    // double-click captures nothing. Either way the pointer, still over the
    // probe, makes it "over" again after the release.
    const bool dbl = std::string(p.expect) == "dbl";
    const std::vector<std::string> expected =
      dbl ? std::vector<std::string>{"dbl", "over"} : std::vector<std::string>{"down", "up", "over"};
    probe->calls.clear();
    SendButton(ButtonPress, Button1, p.x, 20, 0, p.time);
    SendButton(ButtonRelease, Button1, p.x, 20, Button1Mask, p.time + 50);
    ASSERT_TRUE(DeliverUntil(expected.size()));
    std::vector<std::string> seen;
    for (const auto& c : probe->calls)
      seen.push_back(c.what);
    EXPECT_EQ(seen, expected) << "press at " << p.time;
  }
}

TEST_F(X11WindowTest, TextEntryTakesTheKeyboardAndHandsItBackWhenItCloses)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  const Window before = Focus();
  ASSERT_NE(before, mEditor);
  PumpFor(30);
  EXPECT_EQ(Focus(), before) << "no box, no focus taken";

  Graphics().CreateTextEntry(*probe, IRECT(10, 10, 60, 40), "1.0");
  ASSERT_TRUE(PumpUntil([&] { return Focus() == mEditor; })) << "the box did not take the keyboard";
  const ITextEntryControl* box = Graphics().GetTextEntryControl();
  for (KeySym ks : {XK_BackSpace, XK_minus, XK_2, XK_period, XK_5, XK_Left, XK_BackSpace})
    SendKey(ks);
  XSync(mHost, False);
  ASSERT_TRUE(PumpUntil([&] { return box->GetText() == "-25"; })) << "the box holds \"" << box->GetText() << '"';
  EXPECT_EQ(box->GetCaret(), 2);
  SendKey(XK_Return);
  XSync(mHost, False);
  ASSERT_TRUE(PumpUntil([&] { return !Graphics().TextEntryIsOpen(); }));
  ASSERT_TRUE(PumpUntil([&] { return Focus() == before; })) << "the keyboard was not handed back";

  // The window losing the keyboard cancels the box, and the focus stays
  // where it went.
  Graphics().CreateTextEntry(*probe, IRECT(10, 10, 60, 40), "1.0");
  ASSERT_TRUE(PumpUntil([&] { return Focus() == mEditor; }));
  PumpFor(30);
  XSetInputFocus(mHost, mParent, RevertToParent, CurrentTime);
  XSync(mHost, False);
  ASSERT_TRUE(PumpUntil([&] { return !Graphics().TextEntryIsOpen(); })) << "focus loss did not cancel the box";
  PumpFor(30);
  EXPECT_EQ(Focus(), mParent);
}

TEST_F(X11WindowTest, CornerHandleDragResizesTheWindow)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  // The handle spans points 181..199 x 81..99 at scale 1.
  SendButton(ButtonPress, Button1, 190, 90, 0, 1000);
  SendMotion(285, 135, Button1Mask);  // 1.5 times the distance from the top-left corner
  XSync(mHost, False);
  ASSERT_TRUE(PumpUntil([&] { return EditorSize() == std::make_pair(300, 150); }))
    << EditorSize().first << " x " << EditorSize().second;
  SendButton(ButtonRelease, Button1, 285, 135, Button1Mask, 1100);
  XSync(mHost, False);
  PumpFor(30);
  EXPECT_FLOAT_EQ(Graphics().GetDrawScale(), 1.5f);
  EXPECT_EQ(Graphics().Width(), 200) << "the logical size stays";
  ASSERT_TRUE(PumpUntil([&] {
    XSync(mHost, False);
    return ShownPixel(290, 140) != ~0ul && ShownPixel(60, 40) == 0x0000ffu;
  })) << "the frame is drawn at the new scale: the probe now reaches pixel (60, 40)";

  // A resize from the framework (a restored state) is followed as well.
  dlg.ResizeEditor(200, 100, 0.5f);
  ASSERT_TRUE(PumpUntil([&] { return EditorSize() == std::make_pair(100, 50); }));
}

TEST_F(X11WindowTest, ClosingTheEditorDestroysItsWindowAndStopsItsCallbacks)
{
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() >= 1; }));
  dlg.CloseEditorWindow();
  XSync(mHost, False);
  EXPECT_TRUE(Children().empty());
  EXPECT_EQ(PumpMessages(50), 0) << "no refresh timer or event source left behind";

  // And it opens again in the same host window.
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  EXPECT_EQ(Children(), std::vector<Window>{mEditor});
}

TEST_F(X11WindowTest, HostClosingItsWindowFirstIsSurvived)
{
  for (const bool pumpBetween : {true, false})
  {
    SCOPED_TRACE(pumpBetween ? "editor sees its window go" : "editor closes before it hears of it");
    ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
    ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() >= 1; }));
    XDestroyWindow(mHost, mParent);
    XSync(mHost, False);
    if (pumpBetween)
    {
      ASSERT_TRUE(PumpUntil([&] { return !Graphics().GetX11Window()->IsAlive(); }));
      const int frames = FramesDrawn();
      dlg.PushParamValueToControls(0, 1.0, true);
      PumpFor(50);
      EXPECT_EQ(FramesDrawn(), frames) << "nothing is drawn into a destroyed window";
    }
    // Destroying its window now fails on the server; the process lives on.
    dlg.CloseEditorWindow();
    EXPECT_FALSE(dlg.EditorIsOpen());
    EXPECT_EQ(PumpMessages(30), 0);

    mParent = XCreateSimpleWindow(mHost, DefaultRootWindow(mHost), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(mHost, mParent);
    XSync(mHost, False);
  }
}

int gHostErrors = 0;
int CountHostError(Display*, XErrorEvent*)
{
  ++gHostErrors;
  return 0;
}

TEST_F(X11WindowTest, HostsErrorHandlerKeepsItsErrorsAndIsHandedBack)
{
  const XErrorHandler before = XSetErrorHandler(&CountHostError);
  gHostErrors = 0;
  ASSERT_NE(Open(), nullptr) << Graphics().GetWindowError();
  // An error on the host's own connection still reaches the host's handler.
  XMapWindow(mHost, mParent + 0x1000);
  XSync(mHost, False);
  EXPECT_EQ(gHostErrors, 1);
  dlg.CloseEditorWindow();
  EXPECT_EQ(XSetErrorHandler(before), &CountHostError) << "the host's handler is current again";
}

TEST_F(X11WindowTest, ParentThatIsNoWindowIsRefused)
{
  void* bogus = reinterpret_cast<void*>(static_cast<uintptr_t>(mParent + 0x1000));
  EXPECT_EQ(dlg.OpenEditorWindow(bogus), nullptr);
  EXPECT_FALSE(dlg.EditorIsOpen());
  ASSERT_NE(Open(), nullptr) << "the real parent still works";
}

// The X server going away while the editor is open: Xlib would end the
// process; the window only stops (sends nothing, leaves the message loop) and
// closes without the server.
TEST_F(X11WindowTest, LosingTheServerEndsOnlyTheWindow)
{
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return FramesDrawn() > 0; }));
  // The host's connection goes first; its window stays with the server.
  XSetCloseDownMode(mHost, RetainPermanent);
  XCloseDisplay(mHost);
  mHost = nullptr;
  mServer.Stop();
  EXPECT_TRUE(PumpUntil([&] { return !Graphics().GetX11Window()->IsAlive(); }));
  const int frames = FramesDrawn();
  probe->SetValueFromDelegate(1.0);
  PumpFor(100);
  EXPECT_EQ(FramesDrawn(), frames) << "nothing is drawn for a window that is gone";
  dlg.CloseEditorWindow();
  EXPECT_FALSE(dlg.EditorIsOpen());
}

} // namespace
