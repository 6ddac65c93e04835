// The software renderer: bitmap frames at equal and different scales, blends,
// shapes, text and PNG output.

#include "EditorTestSupport.h"

#include <EmbeddedResources.h>
#include <IBitmap.h>
#include <ISoftwareCanvas.h>
#include <IText.h>

#include <stb_image.h>

#include <gtest/gtest.h>

namespace {

using namespace velm_test;

// A 2-frame strip of 4 x 4 pixels per frame at source scale 2 (2 x 2 points):
// frame 1 a checker of 0 and 200 in red, frame 2 solid blue.
IBitmapHandle TwoFrameStrip()
{
  // MakePng's 4 x 8 pixels hold two 4 x 4 frames stacked top to bottom, and each colour is given
  // as alpha, red, green, blue from the high byte down.
  const std::vector<unsigned char> png = MakePng(4, 8, [](int x, int y) -> uint32_t {
    // Rows 4 to 7 make up frame 2.
    if (y >= 4)
      return 0xff0000ffu;
    // Odd x + y gives red 200, so every 2 x 2 block holds two of each value.
    return ((x + y) % 2) ? 0xffc80000u : 0xff000000u;
  });
  // With source scale 2 and 2 frames, each frame is 4 pixels high, which is 2 points.
  return IBitmapHandle(DecodeBitmap(png.data(), png.size(), 2), 2, false);
}

TEST(Canvas, EqualScaleCopiesTheFramePixelForPixel)
{
  ISoftwareCanvas c;
  // At canvas scale 2, which is the strip's source scale, one source pixel lands on one canvas
  // pixel. IRECT(1, 1, 3, 3) in points covers pixels 2 to 5.
  c.Resize(10, 10, 2.f);
  c.Clear(IColor(255, 9, 9, 9));
  const IBitmapHandle strip = TwoFrameStrip();
  c.DrawBitmapFrame(strip, 1, IRECT(1, 1, 3, 3));
  // Canvas pixel (2 + x, 2 + y) is source pixel (x, y) of frame 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(c.GetPixel(2 + x, 2 + y), ((x + y) % 2) ? IColor(255, 200, 0, 0) : IColor(255, 0, 0, 0));
  EXPECT_EQ(c.GetPixel(1, 1), IColor(255, 9, 9, 9)) << "nothing outside the frame";
  // Pixel 6 lies just past the rectangle's right and bottom pixel edge.
  EXPECT_EQ(c.GetPixel(6, 6), IColor(255, 9, 9, 9));

  c.DrawBitmapFrame(strip, 2, IRECT(1, 1, 3, 3));
  // Pixel (3, 3) maps to source (1, 1) of frame 2, which is blue.
  EXPECT_EQ(c.GetPixel(3, 3), IColor(255, 0, 0, 255)) << "frame 2 lies one frame height down";
  // Frame 7 is beyond N = 2 and is drawn as frame 2.
  c.DrawBitmapFrame(strip, 7, IRECT(1, 1, 3, 3));
  EXPECT_EQ(c.GetPixel(3, 3), IColor(255, 0, 0, 255)) << "frame limited to N";
}

TEST(Canvas, HalfScaleAveragesEachTwoByTwoBlock)
{
  ISoftwareCanvas c;
  // Canvas scale 1 against source scale 2 makes each point one pixel built from a 2 x 2 source
  // block. For example (0 + 200 + 0 + 200) / 4 = 100.
  c.Resize(4, 4, 1.f);
  c.DrawBitmapFrame(TwoFrameStrip(), 1, IRECT(0, 0, 2, 2));
  // Every 2 x 2 block of the checker holds two 0s and two 200s.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(c.GetPixel(x, y), IColor(255, 100, 0, 0));
  // Resize leaves pixels transparent, and pixel 2 lies outside the 2-point rectangle.
  EXPECT_EQ(c.GetPixel(2, 0).A, 0);
}

TEST(Canvas, UpscaleInterpolatesWithoutBleedingIntoTheNextFrame)
{
  // A 2-pixel-wide gradient frame (0 and 200) above a white frame, drawn 4 wide.
  const std::vector<unsigned char> png =
    MakePng(2, 2, [](int x, int y) -> uint32_t { return y == 1 ? 0xffffffffu : (x ? 0xffc80000u : 0xff000000u); });
  // This gives two frames of 2 x 1 pixels at source scale 1, drawn at canvas scale 2, so the 2 x 1
  // point rectangle is 4 x 2 pixels.
  const IBitmapHandle strip(DecodeBitmap(png.data(), png.size(), 1), 2, false);
  ISoftwareCanvas c;
  c.Resize(4, 2, 2.f);
  c.DrawBitmapFrame(strip, 1, IRECT(0, 0, 2, 1));
  EXPECT_EQ(c.GetPixel(0, 0).R, 0);
  // Pixel centres map to source x = (x + 0.5) / 2 - 0.5, giving -0.25, 0.25, 0.75 and 1.25. The
  // ends are held at 0 and 1, so the reds are 0, 50, 150 and 200.
  EXPECT_EQ(c.GetPixel(1, 0).R, 50);   // a quarter of the way
  EXPECT_EQ(c.GetPixel(2, 0).R, 150);
  EXPECT_EQ(c.GetPixel(3, 0).R, 200);
  // Row 1 maps to source y 0.25, which would reach the white frame-2 row if sampling were not held
  // inside frame 1.
  EXPECT_EQ(c.GetPixel(1, 1), c.GetPixel(1, 0)) << "the lower row stays in frame 1 (no white)";
}

TEST(Canvas, BlendsOverWithAlphaAndWeight)
{
  // Alpha 0x80 is 128, so after premultiplying the pixel is 128 in every channel.
  const std::vector<unsigned char> png = MakePng(1, 1, [](int, int) { return 0x80ffffffu; });
  const IBitmapHandle half(DecodeBitmap(png.data(), png.size(), 1), 1, false);
  ISoftwareCanvas c;
  c.Resize(2, 1, 1.f);
  c.Clear(COLOR_BLACK);
  c.DrawBitmapFrame(half, 1, IRECT(0, 0, 1, 1));
  // The weight of 0.5 halves the premultiplied source before it is composited over black, giving
  // 64 instead of 128.
  c.DrawBitmapFrame(half, 1, IRECT(1, 0, 2, 1), IBlendStyle{EBlend::Default, 0.5f});
  EXPECT_EQ(c.GetPixel(0, 0), IColor(255, 128, 128, 128));
  EXPECT_EQ(c.GetPixel(1, 0), IColor(255, 64, 64, 64));
}

TEST(Canvas, TriangleFillsTheLowerRightHalf)
{
  ISoftwareCanvas c;
  c.Resize(20, 20, 1.f);
  // The hypotenuse runs along x + y = 19. The centre of pixel (9, 9) at (9.5, 9.5) lies exactly on
  // it, so that pixel is partly covered.
  c.FillTriangle(COLOR_BLACK, 19, 0, 19, 19, 0, 19);
  EXPECT_EQ(c.GetPixel(17, 17).A, 255);
  EXPECT_EQ(c.GetPixel(2, 2).A, 0);
  const int diagonal = c.GetPixel(9, 9).A;  // the edge pixel is partly covered
  EXPECT_GT(diagonal, 0);
  EXPECT_LT(diagonal, 255);
  EXPECT_EQ(c.GetPixel(19, 19).A, 0) << "right and bottom edges are exclusive";
}

TEST(Canvas, RoundRectFillAndOutline)
{
  ISoftwareCanvas c;
  // The radius of 5 points is 10 pixels here. Pixel (20, 10) is the centre, and (20, 0) lies on
  // the straight top edge between the two rounded corners.
  c.Resize(40, 20, 2.f);  // 20 x 10 points
  c.FillRoundRect(COLOR_WHITE, IRECT(0, 0, 20, 10), 5.f);
  EXPECT_EQ(c.GetPixel(20, 10), COLOR_WHITE);
  EXPECT_EQ(c.GetPixel(0, 0).A, 0) << "corner cut by the radius";
  EXPECT_EQ(c.GetPixel(20, 0), COLOR_WHITE) << "straight top edge";

  ISoftwareCanvas o;
  o.Resize(40, 20, 2.f);
  // A stroke 1 point wide centred on y = 2 covers 1.5 to 2.5 points. Pixel row 4 spans 2.0 to 2.5,
  // so it lies fully inside the stroke.
  o.DrawRoundRect(COLOR_BLACK, IRECT(2, 2, 18, 8), 2.f, 1.f);
  EXPECT_EQ(o.GetPixel(20, 10).A, 0) << "outline leaves the inside";
  EXPECT_GT(o.GetPixel(20, 4).A, 200) << "stroke on the top edge (y = 2 points)";
}

TEST(Canvas, TextDrawsInsideItsBoundsAndNeedsItsFont)
{
  static int module;
  // The static int's address serves as the module handle.
  RegisterEmbeddedResources(&module);
  // This registers the font under the name that style.font refers to.
  ASSERT_TRUE(LoadFontResource(&module, "Roboto-Regular", "Roboto-Regular.ttf"));
  ITextStyle style;
  style.font = "Roboto-Regular";
  style.size = 14.f;
  ISoftwareCanvas c;
  // The canvas is 100 x 30 points.
  c.Resize(200, 60, 2.f);
  const IRECT bounds(20, 5, 80, 25);
  c.DrawText(style, "0.0 dB", bounds);
  int inked = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (c.GetPixel(x, y).A)
      {
        ++inked;
        // A pixel's centre is divided by the scale of 2 to get points, and any inked pixel whose
        // centre falls outside the bounds counts.
        outside += bounds.Contains((x + 0.5f) / 2.f, (y + 0.5f) / 2.f) ? 0 : 1;
      }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(outside, 0);
  // MeasureText returns a width in points, independent of any canvas.
  const ITextExtent e = MeasureText(style, "0.0 dB");
  EXPECT_GT(e.width, 20.f);
  EXPECT_LT(e.width, 60.f);

  ISoftwareCanvas blank;
  blank.Resize(10, 10, 1.f);
  // A font name that was never loaded draws nothing.
  style.font = "Not-Loaded";
  blank.DrawText(style, "x", IRECT(0, 0, 10, 10));
  EXPECT_EQ(blank.GetPixel(5, 5).A, 0);
}

TEST(Canvas, EncodesAPngOfItsPixels)
{
  ISoftwareCanvas c;
  c.Resize(3, 2, 1.f);
  c.Clear(IColor(255, 10, 20, 30));
  // At scale 1 this rectangle is exactly pixel (1, 0), whose RGBA bytes start at index 4 of the
  // decoded buffer.
  c.FillRect(IColor(255, 200, 100, 50), IRECT(1, 0, 2, 1));
  const std::vector<uint8_t> png = c.EncodePNG();
  ASSERT_FALSE(png.empty());
  int w = 0, h = 0, n = 0;
  // Asking stb_image for 4 channels returns RGBA whatever the PNG stores.
  unsigned char* px = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(px[4], 200);
  EXPECT_EQ(px[5], 100);
  EXPECT_EQ(px[0], 10);
  // The buffer stb_image returns must be released with stbi_image_free.
  stbi_image_free(px);
}

} // namespace
