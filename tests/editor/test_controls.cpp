// The stock controls driven through simulated mouse events on a context:
// frame selection, knob drags, switches, the value bubble, the corner handle
// and mouse-over tracking.

#include "EmbeddedEditorTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace velm_test;

// Builds on the fixture's context, so every control added here belongs to the context g.
class ControlsTest : public EmbeddedEditorTest
{
protected:
  IBKnobControl* AddKnob(float x, float y, int param)
  {
    // AddControl takes ownership and returns the base pointer, which is cast back to
    // IBKnobControl. With 4.0 here, a vertical drag of one knob height (65 points) moves the value
    // by 0.25, as a test below checks.
    return static_cast<IBKnobControl*>(
      g.AddControl(std::make_unique<IBKnobControl>(x, y, g.LoadBitmapStrip("HLGIO.png", 121), param, kDragVertical, 4.0)));
  }

  // Press at (x, y), move by dy in steps of at most 5 points, release.
  void Drag(float x, float y, float dy, IMouseMod mod = {})
  {
    // The left flag is always set, because right presses are shown below to drag nothing.
    mod.L = true;
    g.OnMouseDown(x, y, mod);
    float moved = 0.f;
    // The loop ends when moved equals dy exactly. Multiples of 5 are exact in float, so -65 takes
    // 13 steps and 300 takes 60.
    while (std::fabs(moved - dy) > 0.f)
    {
      const float step = std::clamp(dy - moved, -5.f, 5.f);
      moved += step;
      // Each event carries the new position and the step as its vertical delta.
      g.OnMouseDrag(x, y + moved, 0.f, step, mod);
    }
    // The release happens where the last drag left the pointer.
    g.OnMouseUp(x, y + moved, mod);
  }
};

TEST_F(ControlsTest, BitmapFrameFollowsTheValue)
{
  // These controls are never added to g and are only asked for frames.
  IBitmapControl needle(IRECT(191, 25, 346, 97), g.LoadBitmapStrip("NEEDLE.png", 101), 2);
  IBitmapControl knob(0, 0, g.LoadBitmapStrip("HLGIO.png", 121), 0);
  IBitmapControl single(0, 0, g.LoadBitmapStrip("BG.png", 1), kNoParameter);
  struct Case
  {
    IBitmapControl* control;
    double v;
    // Frame = 1 + v * (N - 1) rounded, with v held in [0, 1] and NaN giving frame 1. For the
    // needle, 0.004 * 100 = 0.4 gives frame 1, 0.005 reaches the half step and gives frame 2, and
    // 0.5 gives frame 51.
    int frame;
  } cases[] = {
    {&needle, -0.5, 1}, {&needle, 0.0, 1}, {&needle, 0.004, 1}, {&needle, 0.005, 2}, {&needle, 0.5, 51},
    {&needle, 1.0, 101}, {&needle, 7.0, 101}, {&needle, NAN, 1},   {&knob, 0.0, 1},    {&knob, 0.5, 61},
    {&knob, 1.0, 121},  {&single, 0.7, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.control->FrameForValue(c.v), c.frame) << "v = " << c.v << ", N = " << c.control->GetBitmap().N();
  // The size comes from one frame in points: 130 pixels at scale 2 is 65.
  EXPECT_EQ(knob.GetRECT(), IRECT(0, 0, 65, 65));
}

TEST_F(ControlsTest, KnobDragOfOneKnobHeightUpMovesAQuarterAndShiftATenthOfThat)
{
  // The knob covers 237..302 x 161..226, so the press at (260, 200) lands on it.
  IBKnobControl* knob = AddKnob(237, 161, 0);
  dlg.ParamAt(0)->SetNormalized(0.0);
  // The parameter and the control both start at 0 so the drag's edits start from the same value.
  knob->SetValueFromDelegate(0.0);

  Drag(260, 200, -65.f);
  EXPECT_NEAR(knob->GetValue(), 0.25, 1e-12);
  EXPECT_NEAR(dlg.ParamAt(0)->NormalizedFromValue(), 0.25, 1e-12) << "edits reach the parameter";
  EXPECT_NEAR(dlg.edits.back().normalized, 0.25, 1e-12);
  // The count is 65 / 5 = 13 drag steps, each giving one edit. The press and release give none.
  EXPECT_EQ(dlg.edits.size(), 13u) << "one user edit per movement";
  ASSERT_EQ(dlg.gestures.size(), 2u);
  EXPECT_EQ(dlg.gestures[0], "begin 0");
  EXPECT_EQ(dlg.gestures[1], "end 0");

  for (bool ctrl : {false, true})
  {
    knob->SetValueFromDelegate(0.0);
    IMouseMod fine;
    // Shift alone, then Ctrl alone, each give a tenth of the movement: 0.025 for 65 points.
    fine.S = !ctrl;
    fine.C = ctrl;
    Drag(260, 200, -65.f, fine);
    EXPECT_NEAR(knob->GetValue(), 0.025, 1e-12) << (ctrl ? "Ctrl" : "Shift");
  }

  knob->SetValueFromDelegate(0.1);
  // 300 points down would take 0.1 well below 0, and the value stops there.
  Drag(260, 200, 300.f);
  EXPECT_EQ(knob->GetValue(), 0.0) << "limited at 0";
  knob->SetValueFromDelegate(0.9);
  Drag(260, 200, -300.f);
  EXPECT_EQ(knob->GetValue(), 1.0) << "limited at 1";
}

TEST_F(ControlsTest, KnobHidesTheCursorWhileDraggingAndRunsItsAction)
{
  // The knob covers 107..172 x 40..105, so (130, 70) is on it.
  IBKnobControl* knob = AddKnob(107, 40, 0);
  int actions = 0;
  knob->SetActionCallback([&](IControl* c) {
    ++actions;
    EXPECT_EQ(c, knob);
  });
  IMouseMod left;
  left.L = true;
  g.OnMouseDown(130, 70, left);
  EXPECT_TRUE(g.IsCursorHidden());
  g.OnMouseDrag(130, 60, 0, -10, left);
  g.OnMouseDrag(130, 50, 0, -10, left);
  EXPECT_TRUE(g.IsCursorHidden());
  g.OnMouseUp(130, 50, left);
  EXPECT_FALSE(g.IsCursorHidden());
  // There is one action for each of the two drag events. The press and the release add none.
  EXPECT_EQ(actions, 2);
}

TEST_F(ControlsTest, KnobWheelAndDoubleClick)
{
  IBKnobControl* knob = AddKnob(107, 40, 0);  // default 0 dB = 0.5
  knob->SetValueFromDelegate(0.2);
  // One wheel step adds 0.01. With Shift, -2 steps subtract 0.002, so 0.21 becomes 0.208.
  g.OnMouseWheel(130, 70, {}, 1.f);
  EXPECT_NEAR(knob->GetValue(), 0.21, 1e-12);
  IMouseMod fine;
  fine.S = true;
  g.OnMouseWheel(130, 70, fine, -2.f);
  EXPECT_NEAR(knob->GetValue(), 0.208, 1e-12);
  g.OnMouseDblClick(130, 70, {});
  // The release ends the reset's gesture.
  g.OnMouseUp(130, 70, {});
  EXPECT_NEAR(knob->GetValue(), 0.5, 1e-12);
  // The normalized default of 0.5 reads as 0 in the parameter's own units.
  EXPECT_NEAR(dlg.ParamAt(0)->CurrentValue(), 0.0, 1e-12);
}

TEST_F(ControlsTest, DoubleClicksHeldSecondPressDragsNothing)
{
  IBKnobControl* knob = AddKnob(107, 40, 0);  // default 0 dB = 0.5
  knob->SetValueFromDelegate(0.2);
  IMouseMod left;
  left.L = true;
  g.OnMouseDown(130, 70, left);
  g.OnMouseUp(130, 70, left);
  // The press, release and double-click sequence is the second press of a double click, still held
  // during the drags below.
  g.OnMouseDblClick(130, 70, left);
  EXPECT_NEAR(knob->GetValue(), 0.5, 1e-12);
  const size_t edits = dlg.edits.size();
  g.OnMouseDrag(130, 40, 0, -30, left);
  g.OnMouseDrag(130, 10, 0, -30, left);
  EXPECT_NEAR(knob->GetValue(), 0.5, 1e-12) << "the held second press turned the knob";
  EXPECT_EQ(dlg.edits.size(), edits);
  EXPECT_FALSE(g.IsCursorHidden());
  g.OnMouseUp(130, 10, left);
  // The first press gives begin and end, then the double-click's reset gives another pair, closed
  // by the final release.
  const std::vector<std::string> gestures = {"begin 0", "end 0", "begin 0", "end 0"};
  EXPECT_EQ(dlg.gestures, gestures) << "the press, then the double-click's reset";
  EXPECT_EQ(g.GetCapturedControl(), nullptr);
}

TEST_F(ControlsTest, RightPressOnASwitchTheNeedleOrTheHandleDoesNothingAndNeverDrags)
{
  auto* sw = g.AddControl(std::make_unique<IBSwitchControl>(58, 25, g.LoadBitmapStrip("YSW.png", 2), 1));
  auto* needle = g.AddControl(std::make_unique<IBitmapControl>(191, 25, g.LoadBitmapStrip("NEEDLE.png", 101), 2));
  IBKnobControl* knob = AddKnob(107, 40, 0);
  // The handle sits at 343..361 x 487..505, so (355, 500) lands on it.
  g.AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
  IMouseMod right;
  right.R = true;
  const struct
  {
    float x, y;
  } points[] = {{70, 40}, {260, 60}, {355, 500}};
  for (const auto& p : points)
  {
    g.OnMouseDown(p.x, p.y, right);
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
    // A 100-point drag up and left would flip, turn or resize anything that had captured the
    // press.
    g.OnMouseDrag(p.x - 100, p.y - 100, -100, -100, right);
    g.OnMouseUp(p.x - 100, p.y - 100, right);
  }
  EXPECT_EQ(sw->GetValue(), 0.0);
  EXPECT_EQ(needle->GetValue(), 0.0);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_FALSE(g.TextEntryIsOpen());
  EXPECT_TRUE(dlg.edits.empty());
  EXPECT_TRUE(dlg.gestures.empty());

  // On a knob it opens the text entry, and a drag after it turns nothing.
  knob->SetValueFromDelegate(0.5);
  // A right press on a knob opens the text entry, unlike the controls above.
  g.OnMouseDown(130, 70, right);
  EXPECT_TRUE(g.TextEntryIsOpen());
  g.OnMouseDrag(130, 10, 0, -60, right);
  g.OnMouseUp(130, 10, right);
  EXPECT_EQ(knob->GetValue(), 0.5);
  EXPECT_TRUE(dlg.edits.empty());
  EXPECT_FALSE(g.IsCursorHidden());
}

TEST_F(ControlsTest, SwitchClicksStepAndWrap)
{
  auto* two = g.AddControl(std::make_unique<IBSwitchControl>(58, 25, g.LoadBitmapStrip("YSW.png", 2), 1));
  // Two 54 x 54 pixel frames at scale 2 are 27 x 27 points from (58, 25).
  EXPECT_EQ(two->GetRECT(), IRECT(58, 25, 85, 52));
  int actions = 0;
  two->SetActionCallback([&](IControl*) { ++actions; });
  // With 2 frames each click adds 1, and a value past 1 wraps to 0.
  const double expected[] = {1.0, 0.0, 1.0};
  for (double e : expected)
  {
    // The press steps the value even with no button flag set.
    g.OnMouseDown(70, 40, {});
    g.OnMouseUp(70, 40, {});
    EXPECT_EQ(two->GetValue(), e);
    EXPECT_EQ(dlg.ParamAt(1)->CurrentValue(), e);
  }
  EXPECT_EQ(actions, 3);

  // Three frames step by halves.
  TestModule m;
  // 2 x 6 pixels at scale 1 make three 2 x 2 frames, so a step is 1 / (3 - 1) = 0.5.
  m.Add("Three.png", "PNG", MakePng(2, 6, [](int, int) { return 0xff000000u; }));
  m.Register();
  IBSwitchControl three(0, 0, LoadBitmapStrip(m.Handle(), "Three.png", 3, false, 0, 1.f), kNoParameter);
  const double steps[] = {0.5, 1.0, 0.0};
  for (double e : steps)
  {
    // The standalone control's handler is called directly, with no context involved.
    three.OnMouseDown(0, 0, {});
    EXPECT_DOUBLE_EQ(three.GetValue(), e);
  }
}

TEST_F(ControlsTest, BubbleOpensAboveTheAnchorOrBelowTheControlAtTheTop)
{
  ITextStyle style;
  style.font = "Roboto-Regular";
  ASSERT_TRUE(g.LoadFontResource("Roboto-Regular", "Roboto-Regular.ttf"));
  g.AddValueBubble(style);
  IBubbleControl* bubble = g.GetBubbleControl();
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->GetFillColor(), IColor(255, 255, 255, 255));
  EXPECT_EQ(bubble->GetOutlineColor(), IColor(255, 0, 0, 0));
  EXPECT_EQ(bubble->GetRoundness(), 5.f);

  IBitmapControl lower(IRECT(206, 478, 331, 493), IBitmapHandle(), kNoParameter);
  // The bubble's bottom sits on the anchor's y, and it is centred on the anchor's x. The last
  // rectangle gives the minimum size of 50 x 20.
  g.ShowBubbleControl(&lower, 268.5f, 478.f, "Oversampling On", EDirection::Vertical, IRECT(0, 0, 50, 20));
  ASSERT_TRUE(bubble->IsShowing());
  EXPECT_EQ(bubble->GetText(), "Oversampling On");
  const IRECT r = bubble->GetRECT();
  EXPECT_FLOAT_EQ(r.B, 478.f) << "above the control's top edge";
  EXPECT_FLOAT_EQ(r.MW(), 268.5f);
  EXPECT_GE(r.H(), 20.f);
  EXPECT_GT(r.W(), 50.f) << "wider than the minimum for a long text";

  IBitmapControl top(IRECT(58, 5, 85, 32), IBitmapHandle(), kNoParameter);
  // There is no room for 20 points above y = 5, so the bubble goes to the control's bottom edge at
  // 32.
  g.ShowBubbleControl(&top, 71.5f, 5.f, "1", EDirection::Vertical, IRECT(0, 0, 50, 20));
  EXPECT_FLOAT_EQ(bubble->GetRECT().T, 32.f) << "moved below the control";
  EXPECT_FLOAT_EQ(bubble->GetRECT().W(), 50.f);
  EXPECT_FLOAT_EQ(bubble->GetRECT().H(), 20.f);

  IBitmapControl left(IRECT(0, 100, 20, 120), IBitmapHandle(), kNoParameter);
  // Centred on x = 10, a 50-wide bubble would start at -15, so it is pushed to 0.
  g.ShowBubbleControl(&left, 10.f, 100.f, "x", EDirection::Vertical, IRECT(0, 0, 50, 20));
  EXPECT_FLOAT_EQ(bubble->GetRECT().L, 0.f) << "kept inside the editor";

  // Shown outside a press: hides after the hold time.
  g.OnTimerTick(IGraphics::kBubbleHoldMs - 1.0);
  EXPECT_TRUE(bubble->IsShowing());
  g.OnTimerTick(2.0);
  EXPECT_FALSE(bubble->IsShowing());
}

TEST_F(ControlsTest, CornerHandleScalesTheDrawingOnly)
{
  g.AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
  ICornerResizerControl* handle = g.GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetRECT(), IRECT(343, 487, 361, 505));
  EXPECT_EQ(handle->CurrentColor(), IColor(10, 0, 0, 0));
  g.SetMouseOverEnabled(true);
  // Hovering with tracking enabled gives the over colour.
  g.OnMouseOver(355, 500, {});
  EXPECT_EQ(handle->CurrentColor(), COLOR_BLACK);

  IMouseMod left;
  left.L = true;
  g.OnMouseDown(352, 496, left);
  EXPECT_TRUE(handle->IsDragging());
  // Window pixels (528, 800) at scale 1: the horizontal ratio 1.5 is the smaller.
  g.OnMouseDrag(528, 800, 176, 304, left);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
  EXPECT_EQ(g.Width(), 362);
  EXPECT_EQ(g.Height(), 506);
  // The logical size stays 362 x 506, and the canvas is 1.5 times that: 543 x 759.
  EXPECT_EQ(g.GetCanvas().WidthPx(), 543);
  EXPECT_EQ(g.GetCanvas().HeightPx(), 759);
  // Now at scale 1.5 the point (704, 992) in window pixels is (469.3, 661.3).
  g.OnMouseDrag(704.f / 1.5f, 992.f / 1.5f, 0, 0, left);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 2.f);
  g.OnMouseDrag(2000, 2000, 0, 0, left);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 2.f) << "at most twice the initial scale";
  g.OnMouseDrag(10, 10, 0, 0, left);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 0.5f) << "at least half";
  // At scale 0.5 the window is half of 362 x 506.
  EXPECT_EQ(g.WindowWidth(), 181);
  EXPECT_EQ(g.WindowHeight(), 253);
  g.OnMouseUp(10, 10, left);
  EXPECT_FALSE(handle->IsDragging());
  EXPECT_EQ(handle->GetRECT(), IRECT(343, 487, 361, 505)) << "logical bounds stay";
}

TEST_F(ControlsTest, CornerHandleAfterADragShowsWhereThePointerIsAtTheRelease)
{
  g.AddCornerResizer(kResizeByScale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
  ICornerResizerControl* handle = g.GetCornerResizer();
  g.SetMouseOverEnabled(true);
  IMouseMod left;
  left.L = true;
  const IColor rest(10, 0, 0, 0);
  const struct
  {
    const char* where;
    float x, y;  // release point in points at the scale reached
    IColor colour;
  } releases[] = {
    {"outside the window", 400, 600, rest},
    {"over the panel", 200, 200, rest},
    {"over the handle", 355, 500, COLOR_BLACK},
  };
  // The scale is not reset between releases, so each pass starts from the scale the last one
  // reached. Hovering the handle first sets its over colour, so the colour after a release shows
  // only whether the release point is on the handle.
  for (const auto& r : releases)
  {
    g.OnMouseOver(355, 500, {});
    g.OnMouseDown(355, 500, left);
    g.OnMouseDrag(r.x, r.y, 0, 0, left);
    g.OnMouseUp(r.x, r.y, left);
    EXPECT_EQ(handle->CurrentColor(), r.colour) << "released " << r.where;
    EXPECT_FALSE(handle->IsDragging());
  }
}

TEST_F(ControlsTest, MouseOverTracksTheControlUnderTheCursorWithNoButtonHeld)
{
  IBKnobControl* a = AddKnob(14, 101, 0);
  IBKnobControl* b = AddKnob(107, 161, 0);
  g.OnMouseOver(40, 130, {});
  EXPECT_FALSE(a->GetMouseIsOver()) << "tracking is off until enabled";
  g.SetMouseOverEnabled(true);
  g.OnMouseOver(40, 130, {});
  EXPECT_TRUE(a->GetMouseIsOver());
  g.OnMouseOver(130, 190, {});
  EXPECT_FALSE(a->GetMouseIsOver());
  EXPECT_TRUE(b->GetMouseIsOver());
  // Holding the press is enough to block mouse-over, even with no button flag set.
  g.OnMouseDown(130, 190, {});
  g.OnMouseOver(40, 130, {});
  EXPECT_TRUE(b->GetMouseIsOver()) << "no mouse-over while a button is held";
  EXPECT_FALSE(a->GetMouseIsOver());
  g.OnMouseUp(130, 190, {});
  // Leaving the view clears the hovered control.
  g.OnMouseOut();
  EXPECT_FALSE(b->GetMouseIsOver());
}

TEST_F(ControlsTest, BackgroundIsFirstAndDrawnBeneath)
{
  // The knob is added before the background, yet the background ends up at index 0.
  AddKnob(107, 40, 0);
  g.AddBackground("BG.png");
  ASSERT_EQ(g.NControls(), 2);
  // 724 x 1014 pixels at scale 2 is 362 x 507 points.
  EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 362, 507));
  EXPECT_EQ(g.GetControl(0)->GetParamIdx(), kNoParameter);
  g.GetControl(1)->SetValueFromDelegate(0.0);
  g.Draw();
  // The knob's frame 1 is drawn over the background: its centre pixel is the knob's.
  const IBitmapHandle strip = g.LoadBitmapStrip("HLGIO.png", 121);
  const IBitmap* bmp = strip.GetBitmap();
  // Scale 1 shrinks 2:1, so pixel (139, 72) averages source pixels (64..65, 64..65) of frame 1.
  const uint8_t* src = &bmp->rgba[(64u * 130u + 64u) * 4u];
  const IColor drawn = g.GetCanvas().GetPixel(139, 72);
  // The tolerance of 1 allows for rounding in the 2:1 average.
  EXPECT_NEAR(drawn.R, (src[0] + src[4] + src[130 * 4] + src[130 * 4 + 4]) / 4.0, 1.0);
}

} // namespace
