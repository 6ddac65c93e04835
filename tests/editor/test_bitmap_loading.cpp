// Resource lookup, the scale search of LoadBitmapStrip, the bitmap cache and
// the embedded artwork's sizes.

#include "EditorTestSupport.h"

#include <EmbeddedResources.h>
#include <IBitmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using namespace velm_test;

uint32_t Grey(int, int) { return 0xff808080u; }

TEST(ModuleResources, NamesAndTypesMatchWithoutCaseAndPerModule)
{
  TestModule a, b;
  a.Add("BG@2X.PNG", "PNG", {1, 2, 3});
  a.Add("ROBOTO-REGULAR.TTF", "TTF", {4, 5});
  b.Add("OTHER.PNG", "PNG", {6});
  a.Register();
  b.Register();

  const ResourceData bg = FindModuleResource(a.Handle(), "bg@2x.png", "png");
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg.size, 3u);
  EXPECT_EQ(bg.data[2], 3);
  EXPECT_TRUE(FindModuleResource(a.Handle(), "Roboto-Regular.ttf", "TTF"));
  EXPECT_FALSE(FindModuleResource(a.Handle(), "Roboto-Regular.ttf", "PNG")) << "type must match too";
  EXPECT_FALSE(FindModuleResource(a.Handle(), "BG@2X.PN", "PNG")) << "no prefix match";
  EXPECT_FALSE(FindModuleResource(a.Handle(), "OTHER.PNG", "PNG")) << "another module's resource";
  EXPECT_FALSE(FindModuleResource(nullptr, "BG@2X.PNG", "PNG"));
  EXPECT_FALSE(FindModuleResource(a.Handle(), nullptr, "PNG"));
}

// Which resource a request at a screen scale finds, given what the module holds.
struct ScaleSearchCase
{
  const char* held;       // comma-separated resource names (scale in the name)
  float screenScale;
  int targetScale;
  int expectedSourceScale;  // 0: nothing found
};

class ScaleSearch : public ::testing::TestWithParam<ScaleSearchCase>
{
};

TEST_P(ScaleSearch, FindsTheFirstScaleInSearchOrder)
{
  const ScaleSearchCase& c = GetParam();
  TestModule module;
  std::string held(c.held);
  // Each image is 12 x 12 pixels per point of its scale so its scale shows in its size.
  for (size_t pos = 0; pos < held.size();)
  {
    const size_t comma = std::min(held.find(',', pos), held.size());
    const std::string name = held.substr(pos, comma - pos);
    const size_t at = name.find('@');
    const int scale = at == std::string::npos ? 1 : name[at + 1] - '0';
    module.Add(name, "PNG", MakePng(12 * scale, 24 * scale, Grey));
    pos = comma + 1;
  }
  module.Register();

  const IBitmapHandle h = LoadBitmapStrip(module.Handle(), "Knob.png", 2, false, c.targetScale, c.screenScale);
  if (c.expectedSourceScale == 0)
  {
    EXPECT_FALSE(h.IsValid());
    return;
  }
  ASSERT_TRUE(h.IsValid());
  EXPECT_EQ(h.GetScale(), c.expectedSourceScale);
  EXPECT_EQ(h.W(), 12) << "logical size is pixels over the source scale";
  EXPECT_EQ(h.H(), 24);
  EXPECT_EQ(h.FrameHeight(), 12);
  EXPECT_EQ(h.FrameWidth(), 12);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, ScaleSearch,
  ::testing::Values(
    // Only @2x held: found at every screen scale (at 1 after the plain and @3x names).
    ScaleSearchCase{"KNOB@2X.PNG", 1.f, 0, 2}, ScaleSearchCase{"KNOB@2X.PNG", 1.5f, 0, 2},
    ScaleSearchCase{"KNOB@2X.PNG", 2.f, 0, 2}, ScaleSearchCase{"KNOB@2X.PNG", 3.f, 0, 2},
    // All held: the screen scale rounded up wins; above 3, 3 is tried next.
    ScaleSearchCase{"Knob.png,Knob@2x.png,Knob@3x.png", 1.f, 0, 1},
    ScaleSearchCase{"Knob.png,Knob@2x.png,Knob@3x.png", 1.25f, 0, 2},
    ScaleSearchCase{"Knob.png,Knob@2x.png,Knob@3x.png", 2.5f, 0, 3},
    ScaleSearchCase{"Knob.png,Knob@2x.png,Knob@3x.png", 4.f, 0, 3},
    // T missing: 3 comes before 2 and 1.
    ScaleSearchCase{"Knob.png,Knob@3x.png", 2.f, 0, 3}, ScaleSearchCase{"Knob.png,Knob@2x.png", 3.f, 0, 2},
    // An explicit target scale overrides the screen scale.
    ScaleSearchCase{"Knob.png,Knob@2x.png", 3.f, 1, 1},
    // Wrong type or nothing held.
    ScaleSearchCase{"Knob@2x.jpg", 2.f, 0, 0}, ScaleSearchCase{"", 1.f, 0, 0}));

TEST(BitmapCache, SharesOneDecodedImageAcrossRequestsAndScales)
{
  TestModule module;
  module.Add("Strip@2x.png", "PNG", MakePng(4, 8, Grey));
  module.Register();
  const IBitmapHandle a = LoadBitmapStrip(module.Handle(), "Strip.png", 2, false, 0, 1.f);
  const IBitmapHandle b = LoadBitmapStrip(module.Handle(), "strip.PNG", 4, false, 0, 2.f);
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(a.GetBitmap(), b.GetBitmap());
  EXPECT_EQ(a.N(), 2) << "each handle keeps its own frame count";
  EXPECT_EQ(b.N(), 4);
  EXPECT_EQ(b.FrameHeight(), 1);
}

// An editor's first frame needs all of its images: the first request of a
// module takes in every image it holds (as a request at that scale would find
// it) and decodes them side by side; later requests find them taken in. Seen
// here through the table: bytes changed after the first request do not count.
TEST(BitmapCache, TheFirstRequestOfAModuleTakesInAllOfItsImages)
{
  std::vector<unsigned char> bg = MakePng(6, 4, Grey), knob = MakePng(4, 8, Grey), plain = MakePng(2, 2, Grey);
  const std::vector<unsigned char> font = {1, 2, 3};
  const EmbeddedResource table[] = {
    {"BG@2X.PNG", "PNG", bg.data(), bg.size()},
    {"Roboto.ttf", "TTF", font.data(), font.size()},
    {"KNOB@2X.PNG", "PNG", knob.data(), knob.size()},
    {"Plain.png", "PNG", plain.data(), plain.size()},
  };
  static int module = 0;
  RegisterModuleResources(&module, table, std::size(table));
  const IBitmapHandle first = LoadBitmapStrip(&module, "BG.png", 1, false, 0, 1.f);
  ASSERT_TRUE(first.IsValid());
  std::fill(knob.begin(), knob.end(), 0);
  std::fill(plain.begin(), plain.end(), 0);
  const IBitmapHandle strip = LoadBitmapStrip(&module, "Knob.png", 2, false, 0, 1.f);
  const IBitmapHandle other = LoadBitmapStrip(&module, "plain.PNG", 1, false, 0, 1.f);
  ASSERT_TRUE(strip.IsValid()) << "decoded with the first request";
  EXPECT_EQ(strip.GetScale(), 2);
  EXPECT_EQ(strip.GetBitmap()->pixelHeight, 8);
  EXPECT_STRCASEEQ(strip.GetBitmap()->resourceName.c_str(), "KNOB@2X.PNG");
  ASSERT_TRUE(other.IsValid());
  EXPECT_EQ(other.GetScale(), 1);
  EXPECT_EQ(LoadBitmapStrip(&module, "Knob.png", 4, false, 0, 2.f).GetBitmap(), strip.GetBitmap());
  UnregisterModuleResources(&module);
}

TEST(BitmapLoading, CorruptDataGivesAnInvalidHandle)
{
  TestModule module;
  module.Add("Bad@2x.png", "PNG", {0x89, 'P', 'N', 'G', 0, 1, 2});
  module.Register();
  EXPECT_FALSE(LoadBitmapStrip(module.Handle(), "Bad.png", 1, false, 0, 1.f).IsValid());
  EXPECT_FALSE(LoadBitmapStrip(module.Handle(), nullptr, 1, false, 0, 1.f).IsValid());
}

TEST(BitmapLoading, DecodesToPremultipliedAlpha)
{
  const std::vector<unsigned char> png = MakePng(1, 1, [](int, int) { return 0x80ff0000u; });
  const auto bmp = DecodeBitmap(png.data(), png.size(), 1);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->rgba[0], 128);
  EXPECT_EQ(bmp->rgba[1], 0);
  EXPECT_EQ(bmp->rgba[3], 128);
}

// The embedded artwork: names, pixel sizes and frame counts the editor relies on.
struct ArtCase
{
  const char* request;
  int frames;
  int pixelW, pixelH;
  int frameW, frameH;  // points
};

TEST(EmbeddedArtwork, EveryImageHasItsSizeAndFrames)
{
  static int module;
  RegisterEmbeddedResources(&module);
  const ArtCase cases[] = {
    {"BG.png", 1, 724, 1014, 362, 507},        {"HLGIO.png", 121, 130, 15730, 65, 65},
    {"HLMG.png", 121, 130, 15730, 65, 65},     {"HLMF.png", 121, 130, 15730, 65, 65},
    {"YSW.png", 2, 54, 108, 27, 27},           {"RSW.png", 2, 54, 108, 27, 27},
    {"OVER.png", 2, 250, 60, 125, 15},         {"NEEDLE.png", 101, 310, 14544, 155, 72},
  };
  for (const ArtCase& c : cases)
  {
    SCOPED_TRACE(c.request);
    const IBitmapHandle h = LoadBitmapStrip(&module, c.request, c.frames, false, 0, 1.f);
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetScale(), 2);
    EXPECT_EQ(h.GetBitmap()->pixelWidth, c.pixelW);
    EXPECT_EQ(h.GetBitmap()->pixelHeight, c.pixelH);
    EXPECT_EQ(h.FrameWidth(), c.frameW);
    EXPECT_EQ(h.FrameHeight(), c.frameH);
  }
  EXPECT_TRUE(LoadFontResource(&module, "Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_TRUE(FindFont("Roboto-Regular"));
  EXPECT_FALSE(LoadFontResource(&module, "Missing", "Missing.ttf"));
  EXPECT_FALSE(FindFont("Missing"));
}

TEST(EmbeddedArtwork, StripFramesDifferAndRunFromLowToHigh)
{
  static int module;
  RegisterEmbeddedResources(&module);
  // Adjacent knob frames differ (the pointer moves), and both switch strips'
  // lit frame is brighter than the unlit one.
  const IBitmapHandle knob = LoadBitmapStrip(&module, "HLGIO.png", 121, false, 0, 2.f);
  ASSERT_TRUE(knob.IsValid());
  const size_t frameBytes = 130u * 130u * 4u;
  const auto& px = knob.GetBitmap()->rgba;
  for (int i = 0; i + 1 < 121; ++i)
    EXPECT_NE(std::memcmp(&px[i * frameBytes], &px[(i + 1) * frameBytes], frameBytes), 0) << "frame " << i + 1;

  for (const char* name : {"YSW.png", "RSW.png", "OVER.png"})
  {
    SCOPED_TRACE(name);
    const IBitmapHandle sw = LoadBitmapStrip(&module, name, 2, false, 0, 2.f);
    ASSERT_TRUE(sw.IsValid());
    const IBitmap* b = sw.GetBitmap();
    const size_t half = b->rgba.size() / 2;
    auto sum = [&](size_t from) {
      double s = 0;
      for (size_t i = from; i < from + half; i += 4)
        s += b->rgba[i] + b->rgba[i + 1] + b->rgba[i + 2];
      return s;
    };
    EXPECT_GT(sum(half), sum(0) * 1.2) << "frame 2 (on) is clearly brighter than frame 1 (off)";
  }
}

} // namespace
