// velm-host editor --snapshot: the editor opened off screen through the
// plug-in's editor object, written as a PNG that shows each control's frame.

#include "HostTestSupport.h"

#include <EmbeddedResources.h>
#include <IBitmap.h>
#include <ISoftwareCanvas.h>

#include <stb_image.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace iplug::igraphics;
using ::testing::HasSubstr;

namespace {

using namespace velm_test;

// Decoded pixels kept row by row, four bytes per pixel in the order R, G, B, A.
struct Image
{
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  IColor At(int x, int y) const
  {
    // x and y must lie inside the image, since the index is not checked. The bytes are reordered
    // because IColor takes alpha first.
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[3], p[0], p[1], p[2]};
  }
};

Image ReadPng(const fs::path& path)
{
  Image image;
  int channels = 0;
  // Asking for 4 channels makes stb_image return RGBA whatever the file holds; channels only
  // receives the file's own count.
  unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
  if (!data)
  {
    // A non-fatal failure plus an empty image (0 × 0) lets the caller's size checks report the
    // mismatch instead of reading freed or null memory.
    ADD_FAILURE() << "cannot decode " << path;
    return {};
  }
  // The pixels are copied out so that stb_image's buffer can be freed at once.
  image.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
  stbi_image_free(data);
  return image;
}

class EditorSnapshot : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/velm-editor-test-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so every test gets its own empty folder for
    // images and stderr.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Registers the embedded resources with mModule, which LoadBitmapStrip later uses to find
    // HLGIO.png.
    RegisterEmbeddedResources(&mModule);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Exit status and standard error.
  std::pair<int, std::string> Run(const std::vector<std::string>& args)
  {
    // Every word is quoted separately, so paths and values such as "Low Gain=7.5" reach velm-host
    // as single arguments.
    std::string command = Quote(VELM_HOST_EXE);
    for (const std::string& arg : args)
      command.append(" ").append(Quote(arg));
    const fs::path err = dir / "stderr.txt";
    // stdin comes from /dev/null so a run never waits for input, and stdout is dropped so only
    // stderr is kept.
    command += " >/dev/null 2>" + Quote(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    std::string text = ReadFile(err);
    // The stderr file is removed so the next Run does not read an earlier run's text.
    fs::remove(err);
    // A run ended by a signal is reported as -1, which fails every status check.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
  }

  // The knob frame drawn alone at the given scale, as the editor draws it.
  ISoftwareCanvas KnobFrame(int frame, float scale)
  {
    // The strip has 121 frames, loaded at the given scale.
    const IBitmapHandle strip = LoadBitmapStrip(&mModule, "HLGIO.png", 121, false, 0, scale);
    EXPECT_TRUE(strip.IsValid());
    ISoftwareCanvas canvas;
    // The canvas is in pixels: 65 points at scale 2 make 130 × 130. The frame is still drawn into
    // the 65-point rectangle.
    canvas.Resize(static_cast<int>(65 * scale), static_cast<int>(65 * scale), scale);
    canvas.DrawBitmapFrame(strip, frame, IRECT(0, 0, 65, 65));
    return canvas;
  }

  // Opaque pixels of the frame that the snapshot shows unchanged at the knob's
  // corner (points), and how many opaque pixels there are.
  std::pair<int, int> Matching(const Image& shot, const ISoftwareCanvas& frame, float x, float y, float scale)
  {
    int same = 0, opaque = 0;
    // Frame pixels map to snapshot pixels offset by the corner in pixels, e.g. (107, 403) at scale
    // 2 starts at (214, 806).
    for (int py = 0; py < frame.HeightPx(); ++py)
      for (int px = 0; px < frame.WidthPx(); ++px)
      {
        const IColor c = frame.GetPixel(px, py);
        if (c.A != 255)
          continue;  // partly covered: blended with the background
        ++opaque;
        same += shot.At(static_cast<int>(x * scale) + px, static_cast<int>(y * scale) + py) == c;
      }
    return {same, opaque};
  }

  int mModule = 0;
  fs::path dir;
};

TEST_F(EditorSnapshot, PanelHasItsSizeAndTheKnobShowsTheFrameItsValueSelects)
{
  // "Low Gain" +7.5 dB: normalised 0.75, frame 91; the knob's corner is (107, 403).
  const struct
  {
    const char* scale;
    float s;
    int width, height;
  } cases[] = {{"1", 1.f, 362, 506}, {"2", 2.f, 724, 1012}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string("scale ") + c.scale);
    const fs::path png = dir / "panel.png";
    const auto [status, err] = Run({"editor", "--snapshot", png, "--scale", c.scale, "--set", "Low Gain=7.5"});
    ASSERT_EQ(status, 0) << err;
    const Image shot = ReadPng(png);
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    // The pixel count is checked before Matching, because At has no bounds check.
    ASSERT_EQ(shot.rgba.size(), static_cast<size_t>(c.width) * c.height * 4);

    const auto [same, opaque] = Matching(shot, KnobFrame(91, c.s), 107, 403, c.s);
    // Requires more than a quarter of the frame to be opaque (above 1056 pixels at scale 1), so an
    // almost empty frame cannot match trivially.
    EXPECT_GT(opaque, static_cast<int>(65 * 65 * c.s * c.s / 4));
    EXPECT_EQ(same, opaque);
    const auto [sameDefault, opaqueDefault] = Matching(shot, KnobFrame(61, c.s), 107, 403, c.s);
    // If frame 61 also matched, the first check would not show that the set value chose the frame.
    EXPECT_LT(sameDefault, opaqueDefault) << "the 0 dB frame is not what the knob shows";
    // The untouched "High Gain" knob at (107, 40) shows its 0 dB frame.
    const auto [sameHigh, opaqueHigh] = Matching(shot, KnobFrame(61, c.s), 107, 40, c.s);
    EXPECT_EQ(sameHigh, opaqueHigh);
  }
}

TEST_F(EditorSnapshot, RenderedInputMovesTheNeedle)
{
  const fs::path tone = dir / "tone.wav";
  // A half-second tone at -6 dB drives the needle; the quiet shot has no input, so the needle
  // rests.
  ASSERT_EQ(Run({"tone", "--level", "-6", "--seconds", "0.5", tone}).first, 0);
  const fs::path quiet = dir / "quiet.png";
  const fs::path loud = dir / "loud.png";
  ASSERT_EQ(Run({"editor", "--snapshot", quiet}).first, 0);
  const auto [status, err] = Run({"editor", "--snapshot", loud, "--input", tone});
  ASSERT_EQ(status, 0) << err;
  const Image a = ReadPng(quiet);
  const Image b = ReadPng(loud);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  // The needle's bounds are (191, 25) to (346, 97); nothing else changes.
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y))
        ++(x >= 191 && x < 346 && y >= 25 && y < 97 ? changedInside : changedOutside);
  // More than 100 changed pixels means the needle really moved, not just a stray pixel.
  EXPECT_GT(changedInside, 100);
  EXPECT_EQ(changedOutside, 0);
}

TEST_F(EditorSnapshot, ErrorsEndWithAMessageAndWriteNoImage)
{
  // Without --snapshot the editor needs a display; here there is none.
  const char* display = getenv("DISPLAY");
  const std::string savedDisplay = display ? display : "";
  // Without DISPLAY the cases that lack --snapshot fail before any window opens. DISPLAY is
  // restored after the loop.
  unsetenv("DISPLAY");
  const fs::path png = dir / "never.png";
  const fs::path state = dir / "never.state";
  const struct
  {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
    {{"editor"}, "no X display: DISPLAY is not set"},
    {{"editor", "--save-state", state}, "no X display"},
    {{"editor", "--scale", "2"}, "--scale needs --snapshot"},
    {{"editor", "--snapshot", png, "--save-state", dir / "no" / "such.state"}, "cannot write state file"},
    {{"editor", "--snapshot", png, "--scale", "0.2"}, "screen scale 0.2 lies outside 0.5..4"},
    {{"editor", "--snapshot", png, "--scale", "x"}, "not a number"},
    {{"editor", "--snapshot", png, "--set", "Volume=1"}, "unknown parameter \"Volume\""},
    {{"editor", "--snapshot", png, "--set", "Input=99"}, "lies outside"},
    {{"editor", "--snapshot", png, "--input", (dir / "missing.wav").string()}, "missing.wav"},
    {{"editor", "--snapshot", png, "--load-state", (dir / "missing.state").string()}, "missing.state does not exist"},
    {{"editor", "--snapshot", png, "--frobnicate"}, "unknown option --frobnicate"},
    {{"editor", "--snapshot", png, "extra"}, "takes no argument"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.message);
    const auto [status, err] = Run(c.args);
    // Each bad command ends with status 2 and exactly one line on stderr.
    EXPECT_EQ(status, 2);
    EXPECT_THAT(err, HasSubstr(c.message));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // png and state are the same paths in every case, so checking after each run shows that no
    // case, including those that name them, left a file behind.
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(state));
  }
  if (display)
    setenv("DISPLAY", savedDisplay.c_str(), 1);
}

} // namespace
