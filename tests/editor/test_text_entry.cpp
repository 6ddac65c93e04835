// The text-entry box on a graphics context without a window: a knob's right
// press opens it over the knob with the value text selected; keys edit it;
// Enter commits a user edit as a drag makes it (the typed value exactly, and
// nothing for a box nobody edited), Escape and a press outside cancel; it is
// drawn in the style's text-entry colours at every draw scale, inside the
// region redraw.

#include "EmbeddedEditorTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace velm_test;

constexpr float kKnobX = 107.f, kKnobY = 403.f;  // a 65-point knob bound to parameter 0 (-15..15 dB)
constexpr float kKnobCX = kKnobX + 32.5f, kKnobCY = kKnobY + 32.5f;

IKeyPress Text(const char* s) { return IKeyPress(s, kVK_NONE); }
IKeyPress Key(int vk, bool shift = false) { return IKeyPress("", vk, shift); }

class TextEntryTest : public EmbeddedEditorTest
{
protected:
  void SetUp() override
  {
    EmbeddedEditorTest::SetUp();
    ASSERT_TRUE(g.LoadFontResource("Roboto-Regular", "Roboto-Regular.ttf"));
    ITextStyle style;
    style.font = "Roboto-Regular";
    style.textEntryBGColor = IColor(255, 255, 255, 255);
    style.textEntryFGColor = IColor(255, 0, 0, 0);
    g.AddValueBubble(style);
    knob = static_cast<IBKnobControl*>(g.AddControl(std::make_unique<IBKnobControl>(
      kKnobX, kKnobY, g.LoadBitmapStrip("HLGIO.png", 121), 0, kDragVertical, 4.0)));
    knob->SetActionCallback([this](IControl*) {
      dlg.gestures.push_back("action at " + dlg.ParamAt(0)->ValueText());
    });
  }

  // The parameter at value (dB) and shown so on the knob.
  void SetGain(double db)
  {
    dlg.ParamAt(0)->Set(db);
    knob->SetValueFromDelegate(dlg.ParamAt(0)->NormalizedFromValue());
  }
  void RightPress(float x, float y)
  {
    IMouseMod right;
    right.R = true;
    g.OnMouseDown(x, y, right);
    g.OnMouseUp(x, y, right);
  }
  void Type(const char* text)
  {
    for (const char* p = text; *p; ++p)
    {
      const char c[2] = {*p, 0};
      EXPECT_TRUE(g.OnKeyDown(Text(c)));
    }
  }
  ITextEntryControl& Box() { return *g.GetTextEntryControl(); }

  IBKnobControl* knob = nullptr;
};

TEST_F(TextEntryTest, RightPressOpensTheBoxOverTheKnobWithTheValueTextSelected)
{
  SetGain(2.5);
  EXPECT_FALSE(g.OnKeyDown(Text("1"))) << "no box, no keys";
  RightPress(kKnobCX, kKnobCY);
  ASSERT_TRUE(g.TextEntryIsOpen());
  EXPECT_EQ(g.GetTextEntryCaller(), knob);
  EXPECT_EQ(Box().GetText(), "2.5");
  EXPECT_EQ(Box().GetSelectionStart(), 0);
  EXPECT_EQ(Box().GetSelectionEnd(), 3);
  const IRECT r = Box().GetRECT();
  EXPECT_EQ(r.L, kKnobX);
  EXPECT_EQ(r.R, kKnobX + 65.f);
  EXPECT_FLOAT_EQ(r.MH(), kKnobCY);
  EXPECT_GE(r.H(), 20.f);
  EXPECT_LT(r.H(), 65.f);
  EXPECT_EQ(std::string(Box().GetStyle().font), "Roboto-Regular");
  EXPECT_EQ(Box().GetStyle().size, 14.f);
  EXPECT_TRUE(dlg.edits.empty());
  EXPECT_TRUE(dlg.gestures.empty());
}

TEST_F(TextEntryTest, KeysEditTheText)
{
  SetGain(2.5);
  RightPress(kKnobCX, kKnobCY);
  const struct
  {
    IKeyPress key;
    const char* text;
    int caret, selStart, selEnd;
  } steps[] = {
    {Text("1"), "1", 1, 1, 1},  // typed over the selection
    {Text("2"), "12", 2, 2, 2},
    {Key(kVK_HOME), "12", 0, 0, 0},
    {Key(kVK_END, true), "12", 2, 0, 2},
    {Text("-"), "-", 1, 1, 1},
    {Text("7"), "-7", 2, 2, 2},
    {Text("."), "-7.", 3, 3, 3},
    {Text("5"), "-7.5", 4, 4, 4},
    {Key(kVK_LEFT), "-7.5", 3, 3, 3},
    {Key(kVK_BACK), "-75", 2, 2, 2},
    {Key(kVK_DELETE), "-7", 2, 2, 2},
    {Key(kVK_RIGHT), "-7", 2, 2, 2},  // at the end already
    {Key(kVK_LEFT, true), "-7", 1, 1, 2},
    {Text("3"), "-3", 2, 2, 2},
    {Key(kVK_HOME), "-3", 0, 0, 0},
    {Key(kVK_BACK), "-3", 0, 0, 0},  // nothing left of the caret
    {Key(kVK_DELETE), "3", 0, 0, 0},
    {Text(","), ",3", 1, 1, 1},
    {IKeyPress("a", kVK_NONE, false, true), ",3", 2, 0, 2},  // Ctrl+A
    {Text("\xc2\xb5"), "\xc2\xb5", 1, 1, 1},  // one character of two bytes
    {Key(kVK_LEFT), "\xc2\xb5", 0, 0, 0},
    {Key(kVK_END), "\xc2\xb5", 1, 1, 1},
  };
  for (const auto& s : steps)
  {
    EXPECT_TRUE(g.OnKeyDown(s.key));
    const std::string what = std::string("after ") + (s.key.utf8[0] ? s.key.utf8 : std::to_string(s.key.VK));
    EXPECT_EQ(Box().GetText(), s.text) << what;
    EXPECT_EQ(Box().GetCaret(), s.caret) << what;
    EXPECT_EQ(Box().GetSelectionStart(), s.selStart) << what;
    EXPECT_EQ(Box().GetSelectionEnd(), s.selEnd) << what;
  }

  // Keys that are not for the box change nothing.
  for (const IKeyPress& k : {Key(kVK_UP), Key(kVK_TAB), Text("\x07"), IKeyPress("z", kVK_NONE, false, true)})
    EXPECT_FALSE(g.OnKeyDown(k));
  EXPECT_EQ(Box().GetText(), "\xc2\xb5");
  EXPECT_TRUE(g.TextEntryIsOpen());
  EXPECT_TRUE(dlg.edits.empty());

  // The box holds a limited number of characters; more typing is dropped.
  for (int i = 0; i < ITextEntryControl::kMaxChars + 10; ++i)
    g.OnKeyDown(Text("9"));
  EXPECT_EQ(Box().GetText().size(), static_cast<size_t>(ITextEntryControl::kMaxChars) + 1) << "µ and 63 nines";
}

TEST_F(TextEntryTest, PressesInsideTheBoxPlaceTheCaretAndSelect)
{
  SetGain(-12.5);
  RightPress(kKnobCX, kKnobCY);
  const IRECT r = Box().GetRECT();
  IMouseMod left;
  left.L = true;
  g.OnMouseDown(r.L + 1.f, r.MH(), left);  // left of the text
  EXPECT_TRUE(g.TextEntryIsOpen());
  EXPECT_EQ(Box().GetCaret(), 0);
  EXPECT_EQ(Box().GetSelectionStart(), Box().GetSelectionEnd());
  g.OnMouseDrag(r.R - 1.f, r.MH(), r.W() - 2.f, 0.f, left);
  g.OnMouseUp(r.R - 1.f, r.MH(), left);
  EXPECT_EQ(Box().GetSelectionStart(), 0);
  EXPECT_EQ(Box().GetSelectionEnd(), 5) << "dragged over all of -12.5";
  g.OnMouseDown(r.MW(), r.MH(), left);
  g.OnMouseUp(r.MW(), r.MH(), left);
  EXPECT_GT(Box().GetCaret(), 0);
  EXPECT_LT(Box().GetCaret(), 5);
  EXPECT_NEAR(Box().CaretX(), r.MW(), 5.f) << "the caret at the character boundary nearest the press";
  g.OnMouseDblClick(r.MW(), r.MH(), left);
  EXPECT_EQ(Box().GetSelectionEnd() - Box().GetSelectionStart(), 5);
  EXPECT_TRUE(dlg.edits.empty());
}

TEST_F(TextEntryTest, EnterCommitsOneUserEditAsADragDoes)
{
  SetGain(0.0);
  RightPress(kKnobCX, kKnobCY);
  Type("3.5");
  EXPECT_TRUE(g.OnKeyDown(Key(kVK_RETURN)));
  EXPECT_FALSE(g.TextEntryIsOpen());
  EXPECT_EQ(g.GetTextEntryCaller(), nullptr);
  EXPECT_NEAR(dlg.ParamAt(0)->CurrentValue(), 3.5, 1e-12);
  ASSERT_EQ(dlg.edits.size(), 1u);
  EXPECT_EQ(dlg.edits[0].idx, 0);
  EXPECT_NEAR(dlg.edits[0].normalized, 18.5 / 30.0, 1e-15);
  EXPECT_NEAR(knob->GetValue(), 18.5 / 30.0, 1e-15);
  const std::vector<std::string> expected = {"begin 0", "action at 3.5", "end 0"};
  EXPECT_EQ(dlg.gestures, expected) << "the value is set (host told) before the action, inside one gesture";

  // Out of range: clamped into it.
  dlg.edits.clear();
  dlg.gestures.clear();
  for (const char* text : {"99 dB", "-1e3"})
  {
    RightPress(kKnobCX, kKnobCY);
    Type(text);
    g.OnKeyDown(Key(kVK_RETURN));
  }
  ASSERT_EQ(dlg.edits.size(), 2u);
  EXPECT_EQ(dlg.edits[0].normalized, 1.0);
  EXPECT_EQ(dlg.edits[1].normalized, 0.0);
  EXPECT_EQ(dlg.ParamAt(0)->CurrentValue(), -15.0);
}

// What Enter stores, to the bit: a box nobody edited hands nothing on (its
// display text is the value rounded), a typed number is the value it reads
// as in the parameter's unit, clamped to the range.
TEST_F(TextEntryTest, EnterStoresTheTypedValueExactlyAndAnUneditedBoxNothing)
{
  const IKeyPress home = Key(kVK_HOME), end = Key(kVK_END), left = Key(kVK_LEFT);
  const IKeyPress selectAll("a", kVK_NONE, false, true);
  const struct
  {
    double start;                    // dB, before the box opens
    std::vector<IKeyPress> keys;     // typed over the selected value text, then Enter
    double stored;                   // dB, compared exactly
    bool edit;                       // one user edit handed to the delegate
  } rows[] = {
    {1.154, {}, 1.154, false},                  // shown as "1.2"
    {-7.45, {}, -7.45, false},                  // shown as "-7.5" or "-7.4"
    {0.1 + 0.2, {}, 0.1 + 0.2, false},          // a value no display text gives back
    {2.46, {home, end, left, selectAll}, 2.46, false},  // caret moves and selections edit nothing
    {0.0, {Text("0"), Text("."), Text("5")}, 0.5, true},
    {0.0, {Text("0"), Text("."), Text("1")}, 0.1, true},
    {0.0, {Text("1"), Text("."), Text("1"), Text("5"), Text("4")}, 1.154, true},
    {0.0, {Text("-"), Text("7"), Text("."), Text("4"), Text("5"), Text(" "), Text("d"), Text("B")}, -7.45, true},
    {0.0, {Text("+"), Text("3")}, 3.0, true},
    {0.0, {Text("1"), Text("e"), Text("-"), Text("3")}, 0.001, true},
    {2.46, {Text("2"), Text("."), Text("5")}, 2.5, true},  // its own display text typed again: what was typed
    {0.0, {Text("9"), Text("9"), Text(" "), Text("d"), Text("B")}, 15.0, true},  // clamped to the range
    {0.0, {Text("-"), Text("1"), Text("e"), Text("3")}, -15.0, true},
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "from " << r.start << " with " << r.keys.size() << " keys");
    SetGain(r.start);
    const double shownBefore = knob->GetValue();
    dlg.edits.clear();
    dlg.gestures.clear();
    RightPress(kKnobCX, kKnobCY);
    for (const IKeyPress& k : r.keys)
      EXPECT_TRUE(g.OnKeyDown(k));
    EXPECT_TRUE(g.OnKeyDown(Key(kVK_RETURN)));
    EXPECT_FALSE(g.TextEntryIsOpen());
    EXPECT_EQ(dlg.ParamAt(0)->CurrentValue(), r.stored);
    if (r.edit)
    {
      ASSERT_EQ(dlg.edits.size(), 1u);
      EXPECT_EQ(dlg.edits[0].value, r.stored);
      EXPECT_EQ(knob->GetValue(), dlg.ParamAt(0)->NormalizedFromValue());
      EXPECT_EQ(dlg.gestures.size(), 3u) << "begin, action, end";
    }
    else
    {
      EXPECT_TRUE(dlg.edits.empty());
      EXPECT_TRUE(dlg.gestures.empty()) << "no gesture, no action";
      EXPECT_EQ(knob->GetValue(), shownBefore);
    }
  }
}

TEST_F(TextEntryTest, TextThatIsNoValueChangesNothingAndClosesTheBox)
{
  SetGain(4.0);
  for (const char* text : {"", "abc", "nan", "inf", "1e400", "4 Hz", "--3"})
  {
    RightPress(kKnobCX, kKnobCY);
    g.OnKeyDown(Key(kVK_DELETE));  // the selected value text
    Type(text);
    EXPECT_TRUE(g.OnKeyDown(Key(kVK_RETURN)));
    EXPECT_FALSE(g.TextEntryIsOpen()) << '"' << text << '"';
  }
  EXPECT_EQ(dlg.ParamAt(0)->CurrentValue(), 4.0);
  EXPECT_TRUE(dlg.edits.empty());
  EXPECT_TRUE(dlg.gestures.empty());
}

TEST_F(TextEntryTest, EscapeAndAPressOutsideCancel)
{
  auto* sw = g.AddControl(std::make_unique<IBSwitchControl>(58, 386, g.LoadBitmapStrip("YSW.png", 2), 1));
  SetGain(1.0);
  RightPress(kKnobCX, kKnobCY);
  Type("9");
  EXPECT_TRUE(g.OnKeyDown(Key(kVK_ESCAPE)));
  EXPECT_FALSE(g.TextEntryIsOpen());

  // A press outside closes the box and does nothing else: the switch it lands
  // on stays as it was, and the wheel does nothing while the box is open.
  RightPress(kKnobCX, kKnobCY);
  Type("9");
  g.OnMouseWheel(kKnobCX, kKnobCY, {}, 1.f);
  IMouseMod left;
  left.L = true;
  g.OnMouseDown(70, 400, left);
  g.OnMouseUp(70, 400, left);
  EXPECT_FALSE(g.TextEntryIsOpen());
  EXPECT_EQ(sw->GetValue(), 0.0);

  // So does a right press elsewhere, and the window losing the keyboard.
  RightPress(kKnobCX, kKnobCY);
  RightPress(10, 10);
  EXPECT_FALSE(g.TextEntryIsOpen());
  RightPress(kKnobCX, kKnobCY);
  g.CancelTextEntry();
  EXPECT_FALSE(g.TextEntryIsOpen());
  EXPECT_FALSE(g.OnKeyDown(Key(kVK_RETURN)));

  EXPECT_EQ(dlg.ParamAt(0)->CurrentValue(), 1.0);
  EXPECT_TRUE(dlg.edits.empty());
  EXPECT_TRUE(dlg.gestures.empty());
}

TEST_F(TextEntryTest, DrawnOverTheKnobAtEveryScaleAndRedrawnAwayWhenItCloses)
{
  for (float scale : {1.f, 1.5f, 2.f})
  {
    g.Resize(362, 506, scale);
    SetGain(-7.5);
    g.Draw();
    const ISoftwareCanvas& c = g.GetCanvas();
    const float s = c.Scale();
    const auto at = [&](float x, float y) { return c.GetPixel(static_cast<int>(x * s), static_cast<int>(y * s)); };
    const std::vector<uint8_t> before = c.Pixels();

    RightPress(kKnobCX, kKnobCY);
    const IRECT r = Box().GetRECT();
    EXPECT_EQ(g.GetDirtyRegion(), r) << "only the box is redrawn, scale " << scale;
    g.Draw(g.GetDirtyRegion());
    const IColor white(255, 255, 255, 255);
    EXPECT_EQ(at(r.L + 3.f, r.MH()), white) << "text-entry background, scale " << scale;
    EXPECT_EQ(at(r.R - 3.f, r.MH()), white);
    // Along the middle of the line, dark glyph pixels; above the digits, in the
    // line's ascent, the selection's grey.
    int dark = 0;
    for (float x = r.L; x < r.R; x += 0.5f / s)
      dark += at(x, r.MH()).R < 80;
    EXPECT_GT(dark, 0) << "text drawn, scale " << scale;
    const float aboveDigits = r.MH() - 7.f;
    const IColor selected = at(r.MW(), aboveDigits);
    EXPECT_GT(selected.R, 150) << "selection, scale " << scale;
    EXPECT_LT(selected.R, 230) << "selection, scale " << scale;

    // The caret after End, with nothing selected: a dark column at its place.
    g.OnKeyDown(Key(kVK_END));
    g.Draw(g.GetDirtyRegion());
    const float caretX = Box().CaretX();
    EXPECT_GT(caretX, r.MW());
    const int caretPx = static_cast<int>(std::lround(caretX * s)), rowPx = static_cast<int>(aboveDigits * s);
    EXPECT_LT(c.GetPixel(caretPx, rowPx).R, 80) << "caret, scale " << scale;
    EXPECT_EQ(at(r.MW(), aboveDigits), white) << "no selection any more";

    g.OnKeyDown(Key(kVK_ESCAPE));
    g.Draw(g.GetDirtyRegion());
    EXPECT_EQ(c.Pixels(), before) << "the knob as it was, scale " << scale;
  }
}

} // namespace
