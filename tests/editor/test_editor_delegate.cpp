// The editor delegate: opening and closing through the plug-in's factory and
// layout, the remembered size and scale, and values pushed to the controls.

#include "EditorTestSupport.h"

#include <EmbeddedResources.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace velm_test;

class DelegateTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterEmbeddedResources(&mModule);
    IGraphicsWin::SetDisplayScale(1.f);
    // Width is held to 181..724 and height to 253..1012, half and double the 362 by 506 initial
    // size; the cases in RememberedValuesAreKeptWithinBoundsOnOpen show both limits.
    dlg.SetSizeConstraints(181, 724, 253, 1012);
    // Each opening builds a new window of 362 by 506 points at 60 frames per second. It is
    // registered with the same module so that the layout's image lookups find the embedded
    // resources.
    dlg.mGraphicsFactory = [this]() -> IGraphics* {
      auto* g = new IGraphicsWin(dlg, 362, 506, 60, 1.f);
      g->StoreModuleHandle(&mModule);
      return g;
    };
    // Counting runs lets the tests show that a refused second open, or a drag on the handle, does
    // not rebuild the panel. Controls come out at index 0 (background), 1 (knob on parameter 0), 2
    // (switch on parameter 1) and 3 (needle on parameter 2).
    dlg.mLayoutCallback = [this](IGraphics* g) {
      ++layouts;
      g->AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
      g->AddBackground("BG.png");
      g->AddControl(std::make_unique<IBKnobControl>(237, 161, g->LoadBitmapStrip("HLGIO.png", 121), 0));
      g->AddControl(std::make_unique<IBSwitchControl>(58, 25, g->LoadBitmapStrip("YSW.png", 2), 1));
      g->AddControl(std::make_unique<IBitmapControl>(IRECT(191, 25, 346, 97), g->LoadBitmapStrip("NEEDLE.png", 101),
                                                     2, nullptr, IBlendStyle{}));
    };
  }
  void TearDown() override { IGraphicsWin::SetDisplayScale(1.f); }

  int mModule = 0;
  int layouts = 0;
  RecordingDelegate dlg;
};

TEST_F(DelegateTest, OpenRunsTheLayoutOnceAndSendsEveryValue)
{
  dlg.ParamAt(0)->Set(7.5);  // normalised 0.75
  dlg.ParamAt(1)->Set(1.0);
  EXPECT_FALSE(dlg.EditorIsOpen());
  ASSERT_NE(dlg.OpenEditorWindow(nullptr), nullptr);
  ASSERT_TRUE(dlg.EditorIsOpen());
  IGraphics* g = dlg.GetUI();
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(g->NControls(), 4);
  EXPECT_DOUBLE_EQ(g->GetControl(1)->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(g->GetControl(2)->GetValue(), 1.0);
  // The refusal returns null and leaves the open editor and its controls in place.
  EXPECT_EQ(dlg.OpenEditorWindow(nullptr), nullptr) << "a second open while open is refused";
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(dlg.GetEditorWidth(), 362);
  EXPECT_FLOAT_EQ(dlg.GetEditorScale(), 1.f);
  dlg.CloseEditorWindow();
  EXPECT_FALSE(dlg.EditorIsOpen());
}

TEST_F(DelegateTest, SizeAndScaleAreRememberedAcrossClose)
{
  // Nothing is remembered until an editor has been closed once.
  EXPECT_EQ(dlg.GetEditorWidth(), 0);
  EXPECT_EQ(dlg.GetEditorHeight(), 0);
  EXPECT_EQ(dlg.GetEditorScale(), 0.f);

  dlg.OpenEditorWindow(nullptr);
  IMouseMod left;
  left.L = true;
  IGraphics* g = dlg.GetUI();
  // The press at (352, 496) falls on the 20-point corner handle. Dragging it to x 528 gives 528 /
  // 352 = 1.5, a new draw scale, while the logical size stays 362 by 506.
  g->OnMouseDown(352, 496, left);
  g->OnMouseDrag(528, 800, 0, 0, left);
  g->OnMouseUp(528, 800, left);
  dlg.CloseEditorWindow();
  EXPECT_EQ(dlg.GetEditorWidth(), 362);
  EXPECT_EQ(dlg.GetEditorHeight(), 506);
  EXPECT_FLOAT_EQ(dlg.GetEditorScale(), 1.5f);

  dlg.OpenEditorWindow(nullptr);
  g = dlg.GetUI();
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->NControls(), 4) << "a fresh set, no duplicates";
  EXPECT_EQ(layouts, 2);
  // 362 points at draw scale 1.5 gives 543 pixels.
  EXPECT_EQ(g->GetCanvas().WidthPx(), 543);
  dlg.CloseEditorWindow();
}

TEST_F(DelegateTest, RememberedValuesAreKeptWithinBoundsOnOpen)
{
  struct Case
  {
    int w, h;
    float scale;
    int expectW, expectH;
    float expectScale;
  } cases[] = {
    {400, 560, 1.5f, 400, 560, 1.5f},
    {1000, 560, 1.f, 724, 560, 1.f},
    {362, 100, 3.f, 362, 253, 2.f},
    {362, 506, 0.1f, 362, 506, 0.5f},
    {0, 506, 1.5f, 362, 506, 1.f},  // a zero leaves the initial size
  };
  for (const Case& c : cases)
  {
    dlg.SetRememberedEditorSize(c.w, c.h, c.scale);
    dlg.OpenEditorWindow(nullptr);
    IGraphics* g = dlg.GetUI();
    EXPECT_EQ(g->Width(), c.expectW) << c.w;
    EXPECT_EQ(g->Height(), c.expectH) << c.h;
    EXPECT_FLOAT_EQ(g->GetDrawScale(), c.expectScale) << c.scale;
    dlg.CloseEditorWindow();
  }
}

TEST_F(DelegateTest, PushedValuesAreNormalisedAndLimited)
{
  dlg.PushParamValueToControls(2, 0.5, true);  // no editor: nothing to do
  dlg.OpenEditorWindow(nullptr);
  IControl* knob = dlg.GetUI()->GetControl(1);
  auto* needle = static_cast<IBitmapControl*>(dlg.GetUI()->GetControl(3));
  // With false the value is in the parameter's own unit and is normalised first. Since 7.5 maps to
  // 0.75, -7.5 maps to 0.25.
  dlg.PushParamValueToControls(0, -7.5, false);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.25);
  const struct
  {
    double value;
    int frame;
  } meter[] = {{-0.2, 1}, {0.0, 1}, {0.5, 51}, {1.0, 101}, {3.0, 101}};
  for (const auto& m : meter)
  {
    dlg.PushParamValueToControls(2, m.value, false);
    EXPECT_EQ(needle->FrameForValue(), m.frame) << m.value;
  }
  EXPECT_EQ(dlg.ParamAt(2)->CurrentValue(), 0.0) << "pushing does not store the value";
  dlg.PushParamValueToControls(99, 1.0, true);  // unknown index: ignored
  dlg.CloseEditorWindow();
}

TEST_F(DelegateTest, ImagesAreFoundAtTheirDoubleResolutionAtEveryScreenScale)
{
  const IBitmap* firstDecoded = nullptr;
  for (float screen : {1.f, 1.5f, 2.f, 3.f})
  {
    SCOPED_TRACE(screen);
    IGraphicsWin::SetDisplayScale(screen);
    dlg.OpenEditorWindow(nullptr);
    IGraphics* g = dlg.GetUI();
    EXPECT_FLOAT_EQ(g->GetScreenScale(), screen);
    const auto* bg = static_cast<IBitmapControl*>(g->GetControl(0));
    // BG.png is asked for, but the double-resolution file is found; the name is compared without
    // regard to case.
    EXPECT_STRCASEEQ(bg->GetBitmap().GetBitmap()->resourceName.c_str(), "BG@2X.PNG");
    EXPECT_EQ(bg->GetBitmap().GetScale(), 2);
    // Decoded once for the process: every later opening, at any screen
    // scale, shows the same pixels without decoding again.
    if (!firstDecoded)
      firstDecoded = bg->GetBitmap().GetBitmap();
    EXPECT_EQ(bg->GetBitmap().GetBitmap(), firstDecoded);
    // The 130-pixel frames at scale 2 give a 65-point knob, whatever the screen scale.
    EXPECT_EQ(g->GetControl(1)->GetRECT(), IRECT(237, 161, 302, 226));
    EXPECT_EQ(g->GetControl(3)->GetRECT(), IRECT(191, 25, 346, 97));
    // The canvas follows the screen scale, for example 362 × 1.5 = 543 pixels.
    EXPECT_EQ(g->GetCanvas().WidthPx(), static_cast<int>(std::lround(362 * screen)));
    dlg.CloseEditorWindow();
  }
}

} // namespace
