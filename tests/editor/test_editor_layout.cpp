// The plug-in's editor, opened off screen on a real plug-in object: the panel
// the layout builds, and the controls driven through simulated mouse events.

#include "EditorLayout.h"
#include "FakeController.h"
#include "PluginFixture.h"

#include <IBitmap.h>
#include <IGraphicsWin.h>
#include <IText.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace iplug::igraphics;

// Every control as it must stand on the panel: kind, resource found, bounds
// (left, top, right, bottom in points), parameter and whether it shows the bubble.
struct PanelRow
{
  const char* resource;
  int frames;
  EControlKind kind;
  IRECT bounds;
  EParamIndex param;
  bool bubble;
};

constexpr PanelRow kPanel[14] = {
  {"HLGIO@2X.PNG", 121, EControlKind::kKnob, {237, 161, 302, 226}, kParamInput, true},
  {"HLGIO@2X.PNG", 121, EControlKind::kKnob, {237, 282, 302, 347}, kParamOutput, true},
  {"HLGIO@2X.PNG", 121, EControlKind::kKnob, {107, 403, 172, 468}, kParamLowGain, true},
  {"YSW@2X.PNG", 2, EControlKind::kSwitch, {58, 386, 85, 413}, kParamLowFrequency, false},
  {"HLMG@2X.PNG", 121, EControlKind::kKnob, {107, 282, 172, 347}, kParamLowMidGain, true},
  {"HLMF@2X.PNG", 121, EControlKind::kKnob, {14, 222, 79, 287}, kParamLowMidFrequency, true},
  {"HLMG@2X.PNG", 121, EControlKind::kKnob, {107, 161, 172, 226}, kParamHighMidGain, true},
  {"HLMF@2X.PNG", 121, EControlKind::kKnob, {14, 101, 79, 166}, kParamHighMidFrequency, true},
  {"HLGIO@2X.PNG", 121, EControlKind::kKnob, {107, 40, 172, 105}, kParamHighGain, true},
  {"YSW@2X.PNG", 2, EControlKind::kSwitch, {58, 25, 85, 52}, kParamHighFrequency, false},
  {"YSW@2X.PNG", 2, EControlKind::kSwitch, {58, 325, 85, 352}, kParamHighpassFilter, false},
  {"RSW@2X.PNG", 2, EControlKind::kSwitch, {256, 411, 283, 438}, kParamBypass, false},
  {"OVER@2X.PNG", 2, EControlKind::kSwitch, {206, 478, 331, 493}, kParamOversampling, true},
  {"NEEDLE@2X.PNG", 101, EControlKind::kNeedle, {191, 25, 346, 97}, kParamMeter, false},
};

// Resource names compare without regard to case, as the lookup does.
std::string Upper(std::string s)
{
  for (char& ch : s)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

class EditorLayoutTest : public ::testing::Test
{
protected:
  void SetUp() override { IGraphicsWin::SetDisplayScale(1.f); }
  void TearDown() override
  {
    plug->CloseEditorWindow();
    IGraphicsWin::SetDisplayScale(1.f);
  }

  IGraphics* Open(float screenScale = 1.f)
  {
    IGraphicsWin::SetDisplayScale(screenScale);
    EXPECT_NE(plug->OpenEditorWindow(nullptr), nullptr);
    return plug->GetUI();
  }
  // The control of table row i (the background is control 0).
  IControl* Row(int i) const { return plug->GetUI()->GetControl(i + 1); }
  IBitmapControl* Bitmap(int i) const { return dynamic_cast<IBitmapControl*>(Row(i)); }
  IRECT Bounds(EParamIndex p) const
  {
    for (const PanelRow& r : kPanel)
      if (r.param == p)
        return r.bounds;
    return {};
  }

  void Click(float x, float y)
  {
    IMouseMod mod;
    mod.L = true;
    plug->GetUI()->OnMouseDown(x, y, mod);
    plug->GetUI()->OnMouseUp(x, y, mod);
  }
  void ClickOn(EParamIndex p) { Click(Bounds(p).MW(), Bounds(p).MH()); }

  // Press at (x, y), move by dy in steps of 5 points, release.
  void Drag(float x, float y, float dy, IMouseMod mod = {})
  {
    IGraphics* g = plug->GetUI();
    mod.L = true;
    g->OnMouseDown(x, y, mod);
    float moved = 0.f;
    while (moved != dy)
    {
      const float step = std::fabs(dy - moved) < 5.f ? dy - moved : std::copysign(5.f, dy);
      moved += step;
      g->OnMouseDrag(x, y + moved, 0.f, step, mod);
    }
    g->OnMouseUp(x, y + moved, mod);
  }

  double Value(EParamIndex p) const { return plug->ParamAt(p)->CurrentValue(); }

  FakeController host{48000.0};  // for the tests that initialise the plug-in; outlives it
  PluginPtr plug = MakePlugin();
};

class EditorLayoutAtScale : public EditorLayoutTest, public ::testing::WithParamInterface<float>
{
};

TEST_P(EditorLayoutAtScale, EveryControlStandsWhereTheTablePutsItWithItsDoubleResolutionImage)
{
  IGraphics* g = Open(GetParam());
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->GetScreenScale(), GetParam());
  EXPECT_EQ(g->Width(), 362);
  EXPECT_EQ(g->Height(), 506);
  EXPECT_EQ(g->FPS(), 60);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.f);
  ASSERT_EQ(g->NControls(), 15) << "background and fourteen controls";

  auto* bg = dynamic_cast<IBitmapControl*>(g->GetControl(0));
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(Upper(bg->GetBitmap().GetBitmap()->resourceName), "BG@2X.PNG");
  EXPECT_EQ(bg->GetRECT(), IRECT(0, 0, 362, 507));
  EXPECT_EQ(bg->GetParamIdx(), kNoParameter);

  for (int i = 0; i < 14; ++i)
  {
    const PanelRow& want = kPanel[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    IBitmapControl* c = Bitmap(i);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->GetBitmap().IsValid());
    EXPECT_EQ(Upper(c->GetBitmap().GetBitmap()->resourceName), want.resource);
    EXPECT_EQ(c->GetBitmap().GetScale(), 2);
    EXPECT_EQ(c->GetBitmap().N(), want.frames);
    EXPECT_FALSE(c->GetBitmap().GetFramesAreHorizontal());
    EXPECT_EQ(c->GetRECT(), want.bounds);
    EXPECT_EQ(c->GetParamIdx(), want.param);
    EXPECT_EQ(c->GetTag(), kNoTag);
    EXPECT_EQ(static_cast<bool>(c->GetActionFunction()), want.bubble);
    auto* knob = dynamic_cast<IBKnobControl*>(c);
    auto* sw = dynamic_cast<IBSwitchControl*>(c);
    EXPECT_EQ(knob != nullptr, want.kind == EControlKind::kKnob);
    EXPECT_EQ(sw != nullptr, want.kind == EControlKind::kSwitch);
    if (knob)
    {
      EXPECT_EQ(knob->GetDirection(), kDragVertical);
      EXPECT_DOUBLE_EQ(knob->GetGearing(), 4.0);
    }
    if (want.kind == EControlKind::kNeedle)
    {
      EXPECT_EQ(c->GetBlend().kind, EBlend::Default);
      EXPECT_FLOAT_EQ(c->GetBlend().weight, 1.f);
    }
  }

  // Nothing overlaps, and nothing lies under the corner handle.
  ICornerResizerControl* handle = g->GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetRECT(), IRECT(343, 487, 361, 505));
  for (int i = 0; i < 14; ++i)
  {
    EXPECT_FALSE(kPanel[i].bounds.Intersects(handle->GetRECT())) << "row " << i + 1;
    for (int j = i + 1; j < 14; ++j)
      EXPECT_FALSE(kPanel[i].bounds.Intersects(kPanel[j].bounds)) << "rows " << i + 1 << " and " << j + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(ScreenScales, EditorLayoutAtScale, ::testing::Values(1.f, 1.5f, 2.f, 3.f));

TEST_F(EditorLayoutTest, HandleBubbleAndFontAreSetUpAsThePanelNeeds)
{
  IGraphics* g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->MouseOverEnabled());
  ICornerResizerControl* handle = g->GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->CurrentColor(), IColor(10, 0, 0, 0));
  g->OnMouseOver(355, 500, {});
  EXPECT_EQ(handle->CurrentColor(), IColor(255, 0, 0, 0));

  IBubbleControl* bubble = g->GetBubbleControl();
  ASSERT_NE(bubble, nullptr);
  const ITextStyle& s = bubble->GetStyle();
  EXPECT_STREQ(s.font, "Roboto-Regular");
  EXPECT_FLOAT_EQ(s.size, 14.f);
  EXPECT_EQ(s.fgColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(s.align, EAlign::Center);
  EXPECT_EQ(s.valign, EVAlign::Middle);
  EXPECT_EQ(s.textEntryBGColor, IColor(255, 255, 255, 255));
  EXPECT_EQ(s.textEntryFGColor, IColor(255, 0, 0, 0));
  EXPECT_EQ(bubble->GetFillColor(), IColor(255, 255, 255, 255));
  EXPECT_EQ(bubble->GetOutlineColor(), IColor(255, 0, 0, 0));
  EXPECT_FLOAT_EQ(bubble->GetRoundness(), 5.f);
  EXPECT_TRUE(FindFont("Roboto-Regular")) << "the embedded font is registered under its ID";
}

TEST_F(EditorLayoutTest, ReopeningGivesFourteenFreshControlsAtTheLastDrawScale)
{
  IGraphics* g = Open();
  ASSERT_NE(g, nullptr);
  g->ResizeByScaleFromHandle(1.5f);
  plug->ParamAt(kParamInput)->Set(7.5);  // changed while the editor is open: the next one shows it
  plug->CloseEditorWindow();
  EXPECT_FALSE(plug->EditorIsOpen());

  g = Open();
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->Width(), 362);
  EXPECT_EQ(g->Height(), 506);
  ASSERT_EQ(g->NControls(), 15) << "no control left over from the last opening";
  for (int i = 0; i < 14; ++i)
  {
    EXPECT_EQ(Row(i)->GetParamIdx(), kPanel[i].param);
    EXPECT_EQ(Row(i)->GetRECT(), kPanel[i].bounds);
  }
  EXPECT_DOUBLE_EQ(Row(0)->GetValue(), 0.75);
  EXPECT_EQ(g->GetCanvas().WidthPx(), 543);
  EXPECT_EQ(g->GetCanvas().HeightPx(), 759);
}

TEST_F(EditorLayoutTest, NeedleAndKnobFramesFollowTheirValues)
{
  ASSERT_NE(Open(), nullptr);
  IBitmapControl* needle = Bitmap(13);
  EXPECT_EQ(needle->FrameForValue(), 1) << "the meter channel starts at 0";
  // Meter values in the channel's own unit, normalised through 0..1 and limited.
  const struct
  {
    double meter;
    int frame;
  } meterCases[] = {{-0.5, 1}, {0.0, 1}, {0.5, 51}, {1.0, 101}, {1.7, 101}};
  for (const auto& c : meterCases)
  {
    plug->PushParamValueToControls(kParamMeter, c.meter, false);
    EXPECT_EQ(needle->FrameForValue(), c.frame) << "meter " << c.meter;
  }
  EXPECT_DOUBLE_EQ(Value(kParamMeter), 0.0) << "the channel's stored value does not move";

  IBitmapControl* input = Bitmap(0);
  EXPECT_EQ(input->FrameForValue(), 61) << "0 dB default, the middle of 121 frames";
  plug->PushParamValueToControls(kParamInput, 0.0, true);
  EXPECT_EQ(input->FrameForValue(), 1);
  plug->PushParamValueToControls(kParamInput, 1.0, true);
  EXPECT_EQ(input->FrameForValue(), 121);
  EXPECT_EQ(Bitmap(11)->FrameForValue(), 2) << "Bypass defaults to 1 (processing): the lit frame";
}

TEST_F(EditorLayoutTest, KnobDragOfOneKnobHeightMovesAQuarterOrAFortiethWithShift)
{
  ASSERT_NE(Open(), nullptr);
  const IRECT r = Bounds(kParamInput);
  IMouseMod shift;
  shift.S = true;
  const struct
  {
    IMouseMod mod;
    double normalized;
  } cases[] = {{{}, 0.25}, {shift, 0.025}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.mod.S ? "shift" : "plain");
    plug->SetParamFromEditor(kParamInput, 0.0);
    plug->PushParamValueToControls(kParamInput, 0.0, true);
    Drag(r.MW(), r.MH(), -65.f, c.mod);
    EXPECT_NEAR(plug->ParamAt(kParamInput)->NormalizedFromValue(), c.normalized, 1e-12);
    EXPECT_NEAR(Row(0)->GetValue(), c.normalized, 1e-12);
    // The edit reached the plug-in's handler and the bubble shows it above the knob.
    EXPECT_NEAR(plug->mInputGain.Load(), std::pow(10.0, Value(kParamInput) / 20.0), 1e-12);
    IBubbleControl* bubble = plug->GetUI()->GetBubbleControl();
    EXPECT_TRUE(bubble->IsShowing());
    EXPECT_EQ(bubble->GetText(), plug->ParamAt(kParamInput)->ValueText() + " dB");
    EXPECT_FLOAT_EQ(bubble->GetRECT().B, r.T);
    EXPECT_FLOAT_EQ(bubble->GetRECT().MW(), r.MW());
  }
  EXPECT_EQ(plug->GetUI()->GetBubbleControl()->GetText(), "-14.2 dB");
}

TEST_F(EditorLayoutTest, OversamplingSwitchTogglesAndShowsItsStateAboveItself)
{
  ASSERT_NE(Open(), nullptr);
  IBubbleControl* bubble = plug->GetUI()->GetBubbleControl();
  const IRECT r = Bounds(kParamOversampling);

  ClickOn(kParamOversampling);
  EXPECT_DOUBLE_EQ(Value(kParamOversampling), 1.0);
  EXPECT_EQ(plug->mOversamplingSteps.Load(), 2);
  ASSERT_TRUE(bubble->IsShowing());
  EXPECT_EQ(bubble->GetText(), "Oversampling On");
  EXPECT_FLOAT_EQ(bubble->GetRECT().B, r.T) << "above the switch";
  EXPECT_FLOAT_EQ(bubble->GetRECT().MW(), r.MW());
  EXPECT_GE(bubble->GetRECT().W(), 50.f);
  EXPECT_GE(bubble->GetRECT().H(), 20.f);

  ClickOn(kParamOversampling);
  EXPECT_DOUBLE_EQ(Value(kParamOversampling), 0.0);
  EXPECT_EQ(bubble->GetText(), "Oversampling Off");
}

TEST_F(EditorLayoutTest, OtherSwitchesToggleWithoutABubble)
{
  ASSERT_NE(Open(), nullptr);
  IBubbleControl* bubble = plug->GetUI()->GetBubbleControl();
  for (EParamIndex p : {kParamBypass, kParamHighpassFilter, kParamLowFrequency, kParamHighFrequency})
  {
    SCOPED_TRACE(plug->ParamAt(p)->Name());
    const double before = Value(p);
    ClickOn(p);
    EXPECT_DOUBLE_EQ(Value(p), 1.0 - before);
    ClickOn(p);
    EXPECT_DOUBLE_EQ(Value(p), before);
    EXPECT_FALSE(bubble->IsShowing());
  }
  // The edits reached the handler: the last click left every switch as it was.
  ClickOn(kParamBypass);
  EXPECT_EQ(plug->mBypassSwitch.Load(), 0);
  ClickOn(kParamHighpassFilter);
  EXPECT_DOUBLE_EQ(plug->mHighpassFreqHz.Load(), 12.0);
}

TEST_F(EditorLayoutTest, CornerHandleChangesOnlyTheDrawScale)
{
  IGraphics* g = Open();
  ASSERT_NE(g, nullptr);
  double before[kParamCount];
  for (int i = 0; i < kParamCount; ++i)
    before[i] = Value(static_cast<EParamIndex>(i));

  IMouseMod left;
  left.L = true;
  g->OnMouseDown(352, 496, left);
  ASSERT_EQ(g->GetCapturedControl(), g->GetCornerResizer());
  g->OnMouseDrag(528, 800, 176, 304, left);  // the horizontal ratio 1.5 decides
  g->OnMouseUp(528, 800, left);

  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->Width(), 362);
  EXPECT_EQ(g->Height(), 506);
  EXPECT_EQ(g->WindowWidth(), 543);
  ASSERT_EQ(g->NControls(), 15) << "the layout was not run again";
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(Row(i)->GetRECT(), kPanel[i].bounds);
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(Value(static_cast<EParamIndex>(i)), before[i]) << "parameter " << i;
  EXPECT_EQ(plug->GetEditorScale(), 1.5f);
}

// At a total scale of 2 the frame buffer shows each image pixel for pixel.
TEST_F(EditorLayoutTest, DrawnKnobIsTheFrameItsValueSelects)
{
  IGraphics* g = Open(2.f);
  ASSERT_NE(g, nullptr);
  plug->PushParamValueToControls(kParamLowGain, 0.25, true);  // frame 31
  g->Draw();
  const ISoftwareCanvas& canvas = g->GetCanvas();
  ASSERT_EQ(canvas.WidthPx(), 724);
  ASSERT_EQ(canvas.HeightPx(), 1012);

  const IBitmapHandle& strip = Bitmap(2)->GetBitmap();
  const IBitmap* bmp = strip.GetBitmap();
  const int frame = Bitmap(2)->FrameForValue();
  ASSERT_EQ(frame, 31);
  const IRECT r = Bounds(kParamLowGain);
  // Pixels of the strip's opaque parts that match the canvas, for one frame.
  auto matching = [&](int f, int* opaque) {
    int same = 0;
    *opaque = 0;
    for (int y = 0; y < 130; ++y)
      for (int x = 0; x < 130; ++x)
      {
        const uint8_t* p = &bmp->rgba[((static_cast<size_t>(f - 1) * 130 + y) * 130 + x) * 4];
        if (p[3] != 255)
          continue;  // blended over the background: not the strip's alone
        ++*opaque;
        same += canvas.GetPixel(static_cast<int>(r.L) * 2 + x, static_cast<int>(r.T) * 2 + y) ==
                IColor(255, p[0], p[1], p[2]);
      }
    return same;
  };
  int opaque = 0;
  EXPECT_EQ(matching(frame, &opaque), opaque);
  EXPECT_GT(opaque, 130 * 130 / 4) << "the knob's body is opaque";
  EXPECT_LT(matching(frame + 1, &opaque), opaque) << "and the neighbouring frame differs from it";
}

// Value entry on the plug-in's own knobs, with a host: Enter on a box nobody
// edited leaves every bit of the value and tells the host nothing; a typed
// number is stored as it reads, in the parameter's unit, and the host is told
// that value's normalised place.
TEST_F(EditorLayoutTest, EnterKeepsAnUneditedValueAndStoresATypedOneExactly)
{
  ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);
  IGraphics* g = Open();
  ASSERT_NE(g, nullptr);
  IMouseMod right;
  right.R = true;
  const auto enter = [&](EParamIndex p, const char* typed) {
    const IRECT r = Bounds(p);
    g->OnMouseDown(r.MW(), r.MH(), right);
    g->OnMouseUp(r.MW(), r.MH(), right);
    EXPECT_TRUE(g->TextEntryIsOpen());
    for (const char* c = typed; *c; ++c)
      g->OnKeyDown(IKeyPress(std::string(1, *c).c_str(), kVK_NONE));
    g->OnKeyDown(IKeyPress("", kVK_RETURN));
    EXPECT_FALSE(g->TextEntryIsOpen());
  };

  // Values between the display steps (1 Hz, 0.01 kHz, 0.1 dB) on all eight knobs.
  const std::pair<EParamIndex, double> odd[] = {
    {kParamInput, 1.154},          {kParamOutput, -3.333},        {kParamLowGain, 0.1 + 0.2},
    {kParamLowMidFrequency, 750.4}, {kParamLowMidGain, -7.45},     {kParamHighMidFrequency, 12.345},
    {kParamHighMidGain, 14.99},    {kParamHighGain, -0.05},
  };
  for (const auto& [p, v] : odd)
  {
    plug->ParamAt(p)->Set(v);
    plug->PushParamValueToControls(p, v, false);
  }
  const size_t postedBefore = host.Posted().size();
  for (const auto& [p, v] : odd)
  {
    enter(p, "");
    EXPECT_EQ(Value(p), v) << plug->ParamAt(p)->Name();
  }
  EXPECT_EQ(host.Posted().size(), postedBefore) << "no edit reached the host";

  const struct
  {
    EParamIndex param;
    const char* typed;
    double stored;
  } typed[] = {
    {kParamInput, "0.5", 0.5},
    {kParamLowMidFrequency, "750.4", 750.4},
    {kParamHighMidFrequency, "7.77 kHz", 7.77},
    {kParamHighGain, "-0.1", -0.1},
    {kParamLowMidGain, "20", 15.0},
  };
  for (const auto& t : typed)
  {
    SCOPED_TRACE(t.typed);
    enter(t.param, t.typed);
    EXPECT_EQ(Value(t.param), t.stored);
    ASSERT_FALSE(host.Posted().empty());
    EXPECT_EQ(host.Posted().back().first, std::to_string(t.param + 1));
    EXPECT_EQ(host.Posted().back().second, plug->ParamAt(t.param)->NormalizedFromValue());
  }
  EXPECT_EQ(plug->mInputGain.Load(), std::pow(10.0, 0.5 / 20.0)) << "the handler saw the typed value";
  EXPECT_EQ(plug->mLowMidFreqHz.Load(), 750.4);
  EXPECT_EQ(plug->mHighMidFreqKHz.Load(), 7.77);
}

// The text-entry box on the panel in the value bubble's shape at every draw
// scale: around its edge (outline, rounded corners and the panel beside them)
// it shows the pixels that the bubble shows in the same bounds, and its text
// starts at the bubble's padding. With VELM_SNAPSHOT_DIR set, the panel with
// the box open is written there as box_scale<S>.png.
TEST_F(EditorLayoutTest, TextEntryBoxHasTheValueBubblesShapeAtEveryScale)
{
  IGraphics* g = Open();
  ASSERT_NE(g, nullptr);
  plug->ParamAt(kParamLowGain)->Set(-7.5);
  plug->PushParamValueToControls(kParamLowGain, plug->ParamAt(kParamLowGain)->NormalizedFromValue(), true);
  const IRECT knob = Bounds(kParamLowGain);
  IMouseMod right;
  right.R = true;
  const char* snapshotDir = std::getenv("VELM_SNAPSHOT_DIR");
  // The bubble's padding: what it adds to either side of a text that is wider
  // than its minimum.
  IBubbleControl* bubble = g->GetBubbleControl();
  g->ShowBubbleControl(Row(2), knob.MW(), knob.T, "7W7W7W7W", EDirection::Vertical, IRECT());
  const float padding = (bubble->GetRECT().W() - MeasureText(bubble->GetStyle(), "7W7W7W7W").width) * 0.5f;
  EXPECT_GT(padding, 2.f);
  bubble->Hide();
  for (float scale : {1.f, 1.5f, 2.f})
  {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    g->Resize(362, 506, scale);
    g->Draw();
    g->OnMouseDown(knob.MW(), knob.MH(), right);
    g->OnMouseUp(knob.MW(), knob.MH(), right);
    ASSERT_TRUE(g->TextEntryIsOpen());
    const IRECT box = g->GetTextEntryControl()->GetRECT();
    g->Draw(g->GetDirtyRegion());
    const ISoftwareCanvas& canvas = g->GetCanvas();
    if (snapshotDir)
    {
      const std::string name = (testing::Message() << snapshotDir << "/box_scale" << scale << ".png").GetString();
      EXPECT_TRUE(canvas.WritePNG(name)) << name;
    }
    const std::vector<uint8_t> withBox = canvas.Pixels();
    const int w = canvas.WidthPx();
    const float s = canvas.Scale();
    const auto pixel = [&](const std::vector<uint8_t>& px, int x, int y) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      return IColor(p[3], p[0], p[1], p[2]);
    };

    // The text starts at the padding: type a text wider than the box, go to
    // its start, and find the first dark column inside the outline, in the
    // rows between the rounded corners.
    for (int i = 0; i < 12; ++i)
      g->OnKeyDown(IKeyPress(i % 2 ? "W" : "7", kVK_NONE));
    g->OnKeyDown(IKeyPress("", kVK_HOME));
    g->Draw(g->GetDirtyRegion());
    const int x0 = static_cast<int>(std::ceil((box.L + 1.5f) * s)), x1 = static_cast<int>((box.R - 1.5f) * s);
    const float radius = bubble->GetRoundness();
    const int y0 = static_cast<int>(std::ceil((box.T + radius) * s)), y1 = static_cast<int>((box.B - radius) * s);
    int firstInk = -1;
    for (int x = x0; x < x1 && firstInk < 0; ++x)
      for (int y = y0; y < y1 && firstInk < 0; ++y)
        if (canvas.GetPixel(x, y).R < 128)
          firstInk = x;
    EXPECT_GE(firstInk / s, box.L + padding - 1.f / s);
    EXPECT_LT(firstInk / s, box.L + padding + 1.f);

    // The bubble with no text in the box's bounds: the shape alone.
    g->OnKeyDown(IKeyPress("", kVK_ESCAPE));
    g->ShowBubbleControl(Row(2), box.MW(), box.B, "", EDirection::Vertical, IRECT(0.f, 0.f, box.W(), box.H()));
    ASSERT_EQ(bubble->GetRECT(), box);
    g->Draw(g->GetDirtyRegion());
    const IRECT inside(box.L + 1.5f, box.T + 1.5f, box.R - 1.5f, box.B - 1.5f);
    int rim = 0, same = 0;
    for (int y = static_cast<int>(box.T * s) - 3; y < static_cast<int>(box.B * s) + 3; ++y)
      for (int x = static_cast<int>(box.L * s) - 3; x < static_cast<int>(box.R * s) + 3; ++x)
      {
        if (inside.Contains((x + 0.5f) / s, (y + 0.5f) / s))
          continue;
        ++rim;
        same += pixel(withBox, x, y) == canvas.GetPixel(x, y);
      }
    EXPECT_EQ(same, rim);
    EXPECT_GT(rim, static_cast<int>(2.f * (box.W() + box.H()) * s)) << "the whole edge compared";
    bubble->Hide();
  }
}

} // namespace
