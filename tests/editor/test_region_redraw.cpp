// Redrawing only what changed: the canvas clip leaves everything outside it
// alone and draws inside it exactly as without it, and a context's dirty
// region redrawn on its own gives the same frame as a full redraw.

#include "EditorTestSupport.h"

#include <EmbeddedResources.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace velm_test;

TEST(CanvasClip, DrawsInsideAsWithoutAndLeavesOutsideAlone)
{
  static int module = 0;
  RegisterEmbeddedResources(&module);
  const IBitmapHandle knob = LoadBitmapStrip(&module, "HLGIO.png", 121, false, 0, 1.5f);
  ASSERT_TRUE(knob.IsValid());
  const std::function<void(ISoftwareCanvas&)> ops[] = {
    [&](ISoftwareCanvas& c) { c.DrawBitmapFrame(knob, 30, IRECT(3.3f, 4.1f, 68.3f, 69.1f)); },
    [](ISoftwareCanvas& c) { c.FillTriangle(COLOR_BLACK, 60, 10, 60, 60, 10, 60); },
    [](ISoftwareCanvas& c) { c.FillRoundRect(IColor(200, 10, 200, 30), IRECT(5, 5, 70, 40), 5.f); },
    [](ISoftwareCanvas& c) { c.DrawRoundRect(COLOR_BLACK, IRECT(5, 5, 70, 40), 5.f, 1.f); },
    [](ISoftwareCanvas& c) { c.Clear(IColor(255, 1, 2, 3)); },
  };
  for (size_t i = 0; i < std::size(ops); ++i)
  {
    ISoftwareCanvas full, clipped;
    full.Resize(120, 110, 1.5f);
    clipped.Resize(120, 110, 1.5f);
    full.Clear(COLOR_WHITE);
    clipped.Clear(COLOR_WHITE);
    ops[i](full);
    clipped.SetClip(20, 25, 61, 58);
    ops[i](clipped);
    clipped.ResetClip();
    int differing = 0;
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 120; ++x)
      {
        const bool inside = x >= 20 && x < 61 && y >= 25 && y < 58;
        const IColor want = inside ? full.GetPixel(x, y) : COLOR_WHITE;
        differing += clipped.GetPixel(x, y) == want ? 0 : 1;
      }
    EXPECT_EQ(differing, 0) << "operation " << i;
  }
}

class RegionRedrawTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterEmbeddedResources(&mModule);
    IGraphicsWin::SetDisplayScale(1.f);
    g.StoreModuleHandle(&mModule);
    g.OpenChildWindow(nullptr);
    g.AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
    g.AddBackground("BG.png");
    g.SetMouseOverEnabled(true);
    ITextStyle style;
    style.font = "Roboto-Regular";
    g.AddValueBubble(style);
    g.LoadFontResource("Roboto-Regular", "Roboto-Regular.ttf");
    knob = g.AddControl(std::make_unique<IBKnobControl>(237, 161, g.LoadBitmapStrip("HLGIO.png", 121), 0));
    toggle = g.AddControl(std::make_unique<IBSwitchControl>(58, 25, g.LoadBitmapStrip("YSW.png", 2), 1));
    const IBitmapHandle needleStrip = g.LoadBitmapStrip("NEEDLE.png", 101);
    needle = g.AddControl(std::make_unique<IBitmapControl>(IBitmapControl::FrameBounds(191, 25, needleStrip),
                                                           needleStrip, 13));
    g.Draw();
  }
  void TearDown() override { g.CloseChildWindow(); }

  // Redraws the dirty region alone and expects the frame a full redraw gives.
  void ExpectRegionRedrawMatchesFull(const char* what)
  {
    SCOPED_TRACE(what);
    ASSERT_TRUE(g.IsDirty());
    g.Draw(g.GetDirtyRegion());
    EXPECT_FALSE(g.IsDirty());
    const std::vector<uint8_t> partial = g.GetCanvas().Pixels();
    g.Draw();
    EXPECT_TRUE(partial == g.GetCanvas().Pixels());
  }

  int mModule = 0;
  RecordingDelegate dlg;
  IGraphicsWin g{dlg, 362, 506, 60, 1.5f};  // 1.5 pixels per point: bounds fall between pixels
  IControl* knob = nullptr;
  IControl* toggle = nullptr;
  IControl* needle = nullptr;
};

TEST_F(RegionRedrawTest, OnlyTheChangedControlIsDirty)
{
  EXPECT_TRUE(g.GetDirtyRegion().Empty());
  knob->SetValueFromDelegate(0.8);
  EXPECT_EQ(g.GetDirtyRegion(), knob->GetRECT());
  ExpectRegionRedrawMatchesFull("knob moved");

  toggle->SetValueFromDelegate(1.0);
  knob->SetValueFromDelegate(0.1);
  EXPECT_EQ(g.GetDirtyRegion(), knob->GetRECT().Union(toggle->GetRECT()));
  ExpectRegionRedrawMatchesFull("two controls");
}

// The meter hands the needle a new value at every timer tick; a steady tone's
// level ripples in the low digits. Only a value that shows another frame
// (frame = int(v x 100 + 0.5) + 1) is worth a redraw.
TEST_F(RegionRedrawTest, TheNeedleIsRedrawnOnlyWhenItsFrameChanges)
{
  struct Tick
  {
    double value;
    bool redrawn;
  };
  const Tick ticks[] = {
    {0.5, true},       // frame 51 (the needle showed frame 1)
    {0.5003, false},   // a steady tone's ripple: still frame 51
    {0.4987, false},
    {0.50499, false},
    {0.49501, false},
    {0.506, true},     // frame 52
    {0.5071, false},
    {0.51499, false},
    {0.5, true},       // back to 51
    {0.5, false},      // the same value again
    {0.0, true},       // silence: frame 1
    {-0.2, false},     // below the range: still frame 1
    {0.004, false},
    {1.3, true},       // above the range: frame 101
    {0.996, false},
  };
  for (const Tick& t : ticks)
  {
    SCOPED_TRACE(t.value);
    needle->SetValueFromDelegate(t.value);
    EXPECT_EQ(g.GetDirtyRegion(), t.redrawn ? needle->GetRECT() : IRECT());
    if (t.redrawn)
      ExpectRegionRedrawMatchesFull("needle moved");
  }

  // A knob dragged by less than a frame shows the same image: nothing to redraw.
  knob->SetValueFromDelegate(0.5);
  g.Draw(g.GetDirtyRegion());
  knob->SetValueFromDelegate(0.5 + 0.3 / 120.0);
  EXPECT_TRUE(g.GetDirtyRegion().Empty());
  knob->SetValueFromDelegate(0.5 + 0.6 / 120.0);
  EXPECT_EQ(g.GetDirtyRegion(), knob->GetRECT());
}

TEST_F(RegionRedrawTest, BubbleIsRedrawnWhereItWasAndWhereItIs)
{
  const IRECT k = knob->GetRECT(), t = toggle->GetRECT();
  g.ShowBubbleControl(knob, k.MW(), k.T, "0.0 dB", kDragVertical, IRECT(0, 0, 50, 20));
  ExpectRegionRedrawMatchesFull("bubble shown");
  const IRECT first = g.GetBubbleControl()->GetRECT();
  g.ShowBubbleControl(toggle, t.MW(), t.T, "Oversampling On", kDragVertical, IRECT(0, 0, 50, 20));
  EXPECT_EQ(g.GetDirtyRegion(), first.Union(g.GetBubbleControl()->GetRECT()));
  ExpectRegionRedrawMatchesFull("bubble moved to another control");
  g.GetBubbleControl()->Hide();
  ExpectRegionRedrawMatchesFull("bubble hidden");
}

TEST_F(RegionRedrawTest, MouseOverAndRescale)
{
  g.OnMouseOver(355, 500, IMouseMod{});  // over the corner handle
  EXPECT_EQ(g.GetDirtyRegion(), g.GetCornerResizer()->GetRECT());
  ExpectRegionRedrawMatchesFull("corner handle highlighted");

  g.ResizeByScaleFromHandle(1.25f);
  EXPECT_EQ(g.GetDirtyRegion(), IRECT(0, 0, 362, 506)) << "a new scale redraws everything";
  ExpectRegionRedrawMatchesFull("rescaled");
}

} // namespace
