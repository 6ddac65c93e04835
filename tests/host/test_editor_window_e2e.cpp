// velm-host's editor window as a user works it, on a virtual X server with no
// window manager: a knob dragged, a switch clicked, the corner handle dragged
// and values typed into a knob's text-entry box with xdotool, the window
// captured with xwd and converted with ImageMagick, then closed through the
// window manager's close message; the state saved on close holds what was done.

#include "../editor/XvfbServer.h"
#include "HostTestSupport.h"

#include <stb_image.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "CloseRequest.h" // with Xlib, last: its macros stay out of the headers above

extern char** environ;

namespace fs = std::filesystem;

namespace {

using namespace velm_test;

using Clock = std::chrono::steady_clock;

// Startup of the host (plug-in library, editor images) under the sanitizers
// takes a few seconds; every wait ends as soon as its condition holds.
constexpr auto kWaitLimit = std::chrono::seconds(30);
constexpr auto kPollStep = std::chrono::milliseconds(20);

bool WaitFor(const std::function<bool()>& done)
{
  const auto end = Clock::now() + kWaitLimit;
  while (!done())
  {
    if (Clock::now() > end)
      return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

// A shell command's exit status (-1 when it did not exit normally).
int Shell(const std::string& command)
{
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// velm-host run in the background, stderr into a file; killed if still
// running when the test ends.
class HostProcess
{
public:
  HostProcess(const std::vector<std::string>& args, const fs::path& errFile) : mErrFile(errFile)
  {
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HostProcess()
  {
    if (Running())
    {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool Started() const { return mPid > 0; }
  // Collects the exit status once the process ended.
  bool Running()
  {
    if (mPid <= 0 || mExited)
      return false;
    int raw = 0;
    if (waitpid(mPid, &raw, WNOHANG) == mPid)
    {
      mExited = true;
      mStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return !mExited;
  }
  int ExitStatus() const { return mStatus; }
  std::string Stderr() const { return ReadFile(mErrFile); }

private:
  pid_t mPid = -1;
  bool mExited = false;
  int mStatus = -1;
  fs::path mErrFile;
};

struct DisplayCloser
{
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The pixels of a window's rectangle as 32-bit words; empty when it cannot be read.
std::vector<unsigned long> Pixels(Display* dpy, Window w, int x, int y, int width, int height)
{
  XImage* image = XGetImage(dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                            ZPixmap);
  std::vector<unsigned long> px;
  if (!image)
    return px;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      px.push_back(XGetPixel(image, i, j));
  XDestroyImage(image);
  return px;
}

size_t DistinctColours(const std::vector<unsigned long>& px) { return std::set<unsigned long>(px.begin(), px.end()).size(); }

// The top-level window named name and its first child, once both are mapped.
bool FindWindows(Display* dpy, const char* name, Window& top, Window& child)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  bool found = false;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
    return false;
  for (unsigned i = 0; i < n && !found; ++i)
  {
    char* title = nullptr;
    if (XFetchName(dpy, children[i], &title) && title)
    {
      if (std::strcmp(title, name) == 0)
      {
        Window r2 = 0, p2 = 0, *inner = nullptr;
        unsigned m = 0;
        XWindowAttributes a{};
        if (XQueryTree(dpy, children[i], &r2, &p2, &inner, &m) && m > 0 && XGetWindowAttributes(dpy, inner[0], &a) &&
            a.map_state == IsViewable)
        {
          top = children[i];
          child = inner[0];
          found = true;
        }
        if (inner)
          XFree(inner);
      }
      XFree(title);
    }
  }
  if (children)
    XFree(children);
  return found;
}

// The editor's controls (points at scale 1, which is pixels on this display).
constexpr int kKnobLeft = 237, kKnobTop = 161, kKnobSize = 65;                     // "Input"
constexpr int kSwitchLeft = 206, kSwitchTop = 478, kSwitchW = 125, kSwitchH = 15;  // "Oversampling"
constexpr int kLowGainLeft = 107, kLowGainTop = 403;                               // "Low Gain", a knob
constexpr int kLowFreqLeft = 58, kLowFreqTop = 386, kSwitchSide = 27;              // "Low Frequency"
constexpr int kEditorW = 362, kEditorH = 506;
constexpr int kDragUp = 52;  // pixels: 52 / 65 / 4 of the range
constexpr double kInputRangeDb = 30.0;
constexpr double kScaleAfterResize = 1.5;
// The state chunk: editor block, then the thirteen parameters as float64.
constexpr size_t kStateBytes = 124;
constexpr size_t kParamsAt = 12;
constexpr int kInputIndex = 0;
constexpr int kLowGainIndex = 2;
constexpr int kLowFrequencyIndex = 10;
constexpr int kOversamplingIndex = 12;

template <typename T>
T ReadAt(const std::string& data, size_t at)
{
  T value{};
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

class EditorWindowEndToEnd : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/velm-editor-window-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    const std::string why = server.Start();
    if (!why.empty())
      GTEST_SKIP() << "no X server for the editor window: " << why;
    for (const char* tool : {"xdotool", "xwd", "convert"})
      ASSERT_EQ(Shell(std::string("command -v ") + tool + " >/dev/null"), 0)
        << tool << " is missing (scripts/deps.sh installs it)";
    display.reset(XOpenDisplay(nullptr));
    ASSERT_NE(display, nullptr);
    dpy = display.get();
  }
  void TearDown() override
  {
    host.reset();
    display.reset();
    fs::remove_all(dir);
  }

  // Starts velm-host's editor, saving its state on close to state, and waits
  // for the window and its first frame.
  void Launch(const fs::path& state)
  {
    host = std::make_unique<HostProcess>(
      std::vector<std::string>{VELM_HOST_EXE, "editor", "--plugin", VELM_PLUGIN_PATH, "--save-state", state.string()},
      dir / "stderr.txt");
    ASSERT_TRUE(host->Started());
    ASSERT_TRUE(WaitFor([&] { return !host->Running() || FindWindows(dpy, "VELM", top, editor); }) && host->Running())
      << "no editor window; velm-host: " << host->Stderr();
    Window unused = 0;
    ASSERT_TRUE(XTranslateCoordinates(dpy, editor, DefaultRootWindow(dpy), 0, 0, &ex, &ey, &unused));
    ASSERT_TRUE(WaitFor([&] { return DistinctColours(Pixels(dpy, editor, kKnobLeft, kKnobTop, kKnobSize, kKnobSize)) > 16; }))
      << "the editor drew nothing";
  }

  // Closes the window through the window manager's close message and returns
  // the state velm-host saved.
  std::string CloseAndReadState(const fs::path& state)
  {
    EXPECT_TRUE(SendCloseRequest(dpy, top));
    XSync(dpy, False);
    EXPECT_TRUE(WaitFor([&] { return !host->Running(); })) << "velm-host did not end when its window closed";
    EXPECT_EQ(host->ExitStatus(), 0) << host->Stderr();
    return ReadFile(state);
  }

  int Xdotool(const std::string& args) { return Shell("xdotool " + args + " >/dev/null 2>&1"); }
  // A point of the editor (points at scale 1) on the screen, for xdotool.
  std::string At(int x, int y) const { return std::to_string(ex + x) + " " + std::to_string(ey + y); }
  // A screenshot of the host window, as a user's screenshot tool takes it.
  void Screenshot(const fs::path& png)
  {
    ASSERT_EQ(Shell("xwd -silent -id " + std::to_string(top) + " | convert xwd:- " + Quote(png.string())), 0);
  }

  fs::path dir;
  velm_test::XvfbServer server;
  std::unique_ptr<Display, DisplayCloser> display;
  Display* dpy = nullptr;
  std::unique_ptr<HostProcess> host;
  Window top = 0, editor = 0;
  int ex = 0, ey = 0;  // the editor's top-left corner on the screen
};

// An image file's pixels as 0xAABBGGRR words; empty when it cannot be read.
std::vector<uint32_t> LoadPng(const fs::path& png, int& w, int& h)
{
  int channels = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
  std::vector<uint32_t> px;
  if (!pixels)
    return px;
  px.resize(static_cast<size_t>(w) * h);
  std::memcpy(px.data(), pixels, px.size() * 4);
  stbi_image_free(pixels);
  return px;
}

TEST_F(EditorWindowEndToEnd, KnobSwitchAndCornerHandleEditsAreInTheStateSavedOnClose)
{
  const fs::path state = dir / "edited.state";
  ASSERT_NO_FATAL_FAILURE(Launch(state));
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(dpy, top, &a));
  EXPECT_EQ(a.width, kEditorW);
  EXPECT_EQ(a.height, kEditorH);

  const std::vector<unsigned long> knob = Pixels(dpy, editor, kKnobLeft, kKnobTop, kKnobSize, kKnobSize);
  const std::vector<unsigned long> toggle = Pixels(dpy, editor, kSwitchLeft, kSwitchTop, kSwitchW, kSwitchH);
  ASSERT_FALSE(toggle.empty());

  const int knobX = kKnobLeft + kKnobSize / 2, knobY = kKnobTop + kKnobSize / 2;
  ASSERT_EQ(Xdotool("mousemove " + At(knobX, knobY) + " mousedown 1 mousemove " + At(knobX, knobY - kDragUp) +
                    " mouseup 1"),
            0);
  EXPECT_TRUE(WaitFor([&] { return Pixels(dpy, editor, kKnobLeft, kKnobTop, kKnobSize, kKnobSize) != knob; }))
    << "the knob did not turn";

  ASSERT_EQ(Xdotool("mousemove " + At(kSwitchLeft + kSwitchW / 2, kSwitchTop + kSwitchH / 2) + " click 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return Pixels(dpy, editor, kSwitchLeft, kSwitchTop, kSwitchW, kSwitchH) != toggle; }))
    << "the switch did not change";

  // The corner handle (the 20-point square at the bottom right), pulled away
  // from the editor's top-left corner to 1.5 times its distance.
  const int cornerX = kEditorW - 10, cornerY = kEditorH - 10;
  const auto scaled = [](int v) { return static_cast<int>(std::lround(v * kScaleAfterResize)); };
  ASSERT_EQ(Xdotool("mousemove " + At(cornerX, cornerY) + " mousedown 1 mousemove " +
                    At(scaled(cornerX), scaled(cornerY)) + " mouseup 1"),
            0);
  ASSERT_TRUE(WaitFor([&] {
    return XGetWindowAttributes(dpy, top, &a) && a.width > kEditorW * 1.4 && a.height > kEditorH * 1.4;
  })) << "the window kept " << a.width << " x " << a.height;
  XWindowAttributes child{};
  ASSERT_TRUE(WaitFor([&] {
    return XGetWindowAttributes(dpy, editor, &child) && child.width == a.width && child.height == a.height;
  })) << "the host window and the editor differ in size";

  const fs::path shot = dir / "window.png";
  ASSERT_NO_FATAL_FAILURE(Screenshot(shot));
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = LoadPng(shot, w, h);
  ASSERT_FALSE(pixels.empty()) << "cannot decode the screenshot";
  EXPECT_EQ(w, a.width);
  EXPECT_EQ(h, a.height);
  EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 256u) << "the screenshot shows no panel";

  const std::string saved = CloseAndReadState(state);
  ASSERT_EQ(saved.size(), kStateBytes);
  EXPECT_EQ(ReadAt<int32_t>(saved, 0), kEditorW);
  EXPECT_EQ(ReadAt<int32_t>(saved, 4), kEditorH);
  const float scale = ReadAt<float>(saved, 8);
  EXPECT_NEAR(scale, kScaleAfterResize, 0.02);
  EXPECT_NEAR(a.width, kEditorW * scale, 1.0);
  EXPECT_NEAR(a.height, kEditorH * scale, 1.0);
  // 0 dB at rest; a pixel either way of rounding is 30 / 260 dB.
  EXPECT_NEAR(ReadAt<double>(saved, kParamsAt + 8 * kInputIndex), kDragUp / 65.0 / 4.0 * kInputRangeDb, 0.15);
  EXPECT_EQ(ReadAt<double>(saved, kParamsAt + 8 * kOversamplingIndex), 1.0);
}

TEST_F(EditorWindowEndToEnd, ValuesTypedIntoAKnobsTextEntryAreInTheStateSavedOnClose)
{
  const fs::path state = dir / "typed.state";
  ASSERT_NO_FATAL_FAILURE(Launch(state));
  const int knobX = kLowGainLeft + kKnobSize / 2, knobY = kLowGainTop + kKnobSize / 2;
  // The box spans the knob's width across its middle, white (the style's
  // text-entry background) at its left end where no text is.
  const auto boxShown = [&] {
    const std::vector<unsigned long> px = Pixels(dpy, editor, kLowGainLeft + 1, knobY, 1, 1);
    return !px.empty() && (px[0] & 0xffffff) == 0xffffff;
  };
  const auto rightClickKnob = [&] {
    ASSERT_EQ(Xdotool("mousemove " + At(knobX, knobY) + " click 3"), 0);
    ASSERT_TRUE(WaitFor(boxShown)) << "no text-entry box over the knob";
  };

  ASSERT_NO_FATAL_FAILURE(rightClickKnob());
  // What the user sees with the box open: the box over the knob, the rest of
  // the knob's image around it.
  const fs::path shot = dir / "text-entry.png";
  ASSERT_NO_FATAL_FAILURE(Screenshot(shot));
  int w = 0, h = 0;
  const std::vector<uint32_t> pixels = LoadPng(shot, w, h);
  ASSERT_EQ(w, kEditorW);
  ASSERT_EQ(h, kEditorH);
  const auto shotAt = [&](int x, int y) { return pixels[static_cast<size_t>(y) * w + x] & 0xffffff; };
  EXPECT_EQ(shotAt(kLowGainLeft + 1, knobY), 0xffffffu) << "box at the knob's left edge";
  EXPECT_EQ(shotAt(kLowGainLeft + kKnobSize - 2, knobY), 0xffffffu) << "box at the knob's right edge";
  EXPECT_NE(shotAt(kLowGainLeft - 2, knobY), 0xffffffu) << "nothing of the box left of the knob";
  EXPECT_NE(shotAt(knobX, kLowGainTop + 4), 0xffffffu) << "the knob's top is not covered";
  int dark = 0;
  for (int x = kLowGainLeft; x < kLowGainLeft + kKnobSize; ++x)
    dark += (shotAt(x, knobY) & 0xff) < 80;
  EXPECT_GT(dark, 3) << "the value text \"0.0\" in the box";

  ASSERT_EQ(Xdotool("type --delay 20 3.5"), 0);
  ASSERT_EQ(Xdotool("key Return"), 0);
  ASSERT_TRUE(WaitFor([&] { return !boxShown(); })) << "Enter did not close the box";

  ASSERT_NO_FATAL_FAILURE(rightClickKnob());
  ASSERT_EQ(Xdotool("type --delay 20 9"), 0);
  ASSERT_EQ(Xdotool("key Escape"), 0);
  ASSERT_TRUE(WaitFor([&] { return !boxShown(); })) << "Escape did not close the box";

  // A right click on a switch changes nothing and opens nothing.
  const std::vector<unsigned long> before = Pixels(dpy, editor, kLowFreqLeft, kLowFreqTop, kSwitchSide, kSwitchSide);
  ASSERT_EQ(Xdotool("mousemove " + At(kLowFreqLeft + kSwitchSide / 2, kLowFreqTop + kSwitchSide / 2) + " click 3"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Pixels(dpy, editor, kLowFreqLeft, kLowFreqTop, kSwitchSide, kSwitchSide), before);

  const std::string saved = CloseAndReadState(state);
  ASSERT_EQ(saved.size(), kStateBytes);
  EXPECT_NEAR(ReadAt<double>(saved, kParamsAt + 8 * kLowGainIndex), 3.5, 1e-12) << "typed 3.5, then 9 cancelled";
  EXPECT_EQ(ReadAt<double>(saved, kParamsAt + 8 * kLowFrequencyIndex), 0.0);
}

// The X server goes away while the editor is open: velm-host says so in one
// line, still saves the plug-in's state (with the switch the user clicked)
// and ends with status 2.
TEST_F(EditorWindowEndToEnd, LosingTheXServerSavesTheStateAndEndsWithOneLine)
{
  const fs::path state = dir / "lost.state";
  ASSERT_NO_FATAL_FAILURE(Launch(state));
  const std::vector<unsigned long> toggle = Pixels(dpy, editor, kSwitchLeft, kSwitchTop, kSwitchW, kSwitchH);
  ASSERT_EQ(Xdotool("mousemove " + At(kSwitchLeft + kSwitchW / 2, kSwitchTop + kSwitchH / 2) + " click 1"), 0);
  ASSERT_TRUE(WaitFor([&] { return Pixels(dpy, editor, kSwitchLeft, kSwitchTop, kSwitchW, kSwitchH) != toggle; }))
    << "the switch did not change";

  display.reset();  // this side's connection would meet the loss too
  dpy = nullptr;
  server.Stop();
  ASSERT_TRUE(WaitFor([&] { return !host->Running(); })) << "velm-host went on without its display";
  EXPECT_EQ(host->ExitStatus(), 2);
  const std::string err = host->Stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_THAT(err, ::testing::HasSubstr("lost the connection to the X display"));
  const std::string saved = ReadFile(state);
  ASSERT_EQ(saved.size(), kStateBytes);
  EXPECT_EQ(ReadAt<int32_t>(saved, 0), kEditorW);
  EXPECT_EQ(ReadAt<double>(saved, kParamsAt + 8 * kOversamplingIndex), 1.0);
}

} // namespace
