// The state chunk as a host sees it: what a save writes, what a restore does
// with whole, short, long and odd data, the compare, and the editor's size
// travelling with the state.

#include "FakeController.h"
#include "PluginFixture.h"
#include "StateHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>

namespace {

constexpr AAX_CTypeID kChunkId = static_cast<AAX_CTypeID>(kUniqueId);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfScale = std::numeric_limits<float>::infinity();

class StateChunk : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS); }

  static ObservedPtr Make()
  {
    iplug::HostInstanceInfo info;
    return ObservedPtr(new ObservedPlugin(&info));
  }

  // The host's save: ask the size, allocate that much, fill.
  std::vector<unsigned char> Save()
  {
    uint32_t size = 0;
    EXPECT_EQ(plug->ChunkSizeForId(kChunkId, &size), AAX_SUCCESS);
    ChunkRecord record(size);
    EXPECT_EQ(plug->FillChunk(kChunkId, record.Get()), AAX_SUCCESS);
    EXPECT_EQ(static_cast<uint32_t>(record.Get()->fSize), size);
    return record.Data();
  }
  StateImage SaveImage() { return StateImage::From(Save()); }

  AAX_Result Restore(const std::vector<unsigned char>& data)
  {
    ChunkRecord record(kChunkId, data);
    return plug->ApplyChunk(kChunkId, record.Get());
  }

  bool Compare(const std::vector<unsigned char>& data, AAX_CTypeID id = kChunkId)
  {
    ChunkRecord record(id, data);
    AAX_CBoolean equal = 2;
    EXPECT_EQ(plug->CompareChunkWithState(record.Get(), &equal), AAX_SUCCESS);
    return equal != 0;
  }

  int32_t Changes() const
  {
    int32_t n = -1;
    plug->GetNumberOfChanges(&n);
    return n;
  }

  double Value(int idx) const { return plug->ParamAt(idx)->CurrentValue(); }
  std::array<double, kParamCount> Values() const
  {
    std::array<double, kParamCount> v{};
    for (int i = 0; i < kParamCount; ++i)
      v[static_cast<size_t>(i)] = Value(i);
    return v;
  }

  // A state holding the current values and the given editor block.
  StateImage Current(int32_t width = 0, int32_t height = 0, float scale = 0.0f) const
  {
    StateImage image;
    image.width = width, image.height = height, image.scale = scale;
    image.values = Values();
    return image;
  }

  // The editor block that a save writes now.
  void ExpectSavedSize(const char* when, int32_t width, int32_t height, float scale)
  {
    SCOPED_TRACE(when);
    const StateImage image = SaveImage();
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.scale, scale);
  }
  // The open editor's size (points) and draw scale.
  void ExpectEditorSize(int32_t width, int32_t height, float scale)
  {
    EXPECT_EQ(plug->GetUI()->Width(), width);
    EXPECT_EQ(plug->GetUI()->Height(), height);
    EXPECT_EQ(plug->GetUI()->GetDrawScale(), scale);
  }

  FakeController host{48000.0};
  ObservedPtr plug = Make();
};

// An editor block restored (width, height, scale; a 0 for none) and the size
// the editor takes from it within its bounds.
struct EditorSizeCase
{
  int32_t width, height;
  float scale;
  int32_t w, h;
  float s;
};

const std::array<double, kParamCount> kDefaults = {0, 0, 0, 500, 0, 5, 0, 0, 1, 0, 0, 0, 0, 0};

TEST_F(StateChunk, FreshSaveIsTwelveZeroBytesThenEveryValue)
{
  const std::vector<unsigned char> bytes = Save();
  ASSERT_EQ(bytes.size(), 124u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), std::vector<unsigned char>(12, 0));
  EXPECT_EQ(StateImage::From(bytes).values, kDefaults);

  // Moved values are saved in their own units, not normalised.
  plug->ParamAt(kParamLowMidFrequency)->Set(1234.5);
  plug->ParamAt(kParamInput)->Set(-7.25);
  const StateImage image = SaveImage();
  EXPECT_EQ(image.values[kParamLowMidFrequency], 1234.5);
  EXPECT_EQ(image.values[kParamInput], -7.25);
}

TEST_F(StateChunk, EditorAtItsInitialSizeIsSavedAs362By506AtScale1)
{
  const std::vector<unsigned char> expected = {0x6a, 0x01, 0x00, 0x00, 0xfa, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f};
  OpenEditor(*plug); // nothing remembered yet: the initial size
  ASSERT_TRUE(plug->EditorIsOpen());
  std::vector<unsigned char> bytes = Save();
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), expected);

  // Closed, the editor's last size is remembered for the state.
  plug->CloseEditorWindow();
  bytes = Save();
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), expected);
}

TEST_F(StateChunk, RestoreThenSaveGivesTheSameBytes)
{
  for (auto [idx, value] : {std::pair{kParamInput, 3.3}, {kParamHighMidFrequency, 12.34}, {kParamBypass, 0.0},
                            {kParamOversampling, 1.0}, {kParamMeter, 0.7}})
    plug->ParamAt(idx)->Set(value);
  StateImage image = Current(400, 560, 1.5f);
  const std::vector<unsigned char> saved = image.Bytes();

  ObservedPtr other = Make();
  ASSERT_EQ(Restore(saved), AAX_SUCCESS);
  EXPECT_EQ(Save(), saved);

  plug.swap(other); // a second instance that never saw these values
  ASSERT_EQ(Restore(saved), AAX_SUCCESS);
  EXPECT_EQ(Save(), saved);
  EXPECT_EQ(plug->mOversamplingSteps, 2); // derived values recomputed
  EXPECT_EQ(plug->mBypassSwitch, 0);
}

// A restore while no editor is open sets the size the next editor opens at.
TEST_F(StateChunk, RestoredEditorSizeIsWhereTheNextEditorOpens)
{
  const EditorSizeCase rows[] = {
    {400, 560, 1.5f, 400, 560, 1.5f},
    {1000, 506, 1.0f, 724, 506, 1.0f},   // width bound
    {362, 2000, 1.0f, 362, 1012, 1.0f},  // height bound
    {100, 100, 1.0f, 181, 253, 1.0f},    // lower bounds
    {362, 506, 3.0f, 362, 506, 2.0f},    // twice the initial scale
    {362, 506, 0.1f, 362, 506, 0.5f},    // half of it
    {400, 2000, -1.5f, 400, 1012, 0.5f}, // a negative scale is clamped too, the size applied
    {400, 560, kInfScale, 400, 560, 2.0f},  // so is an infinite one, to the nearer limit
    {400, 560, -kInfScale, 400, 560, 0.5f},
    {0, 560, 1.5f, 362, 506, 1.0f},      // a 0: the initial size
    {400, 560, 0.0f, 362, 506, 1.0f},
  };
  for (const EditorSizeCase& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " @ " << r.scale);
    ObservedPtr fresh = Make();
    plug.swap(fresh);
    ASSERT_EQ(Restore(Current(r.width, r.height, r.scale).Bytes()), AAX_SUCCESS);

    // Saved before any editor opens: the values as restored, a 0 included.
    ExpectSavedSize("before any editor opens", r.width, r.height, r.scale);

    OpenEditor(*plug);
    ASSERT_NE(plug->GetUI(), nullptr);
    ExpectEditorSize(r.w, r.h, r.s);
    // A save while open writes the open editor's size.
    ExpectSavedSize("while open", r.w, r.h, r.s);
  }
}

// An open editor is resized by the UI thread's next tick, never by the
// restoring thread; a block with a 0 leaves it alone.
TEST_F(StateChunk, OpenEditorIsResizedOnTheUiTick)
{
  OpenEditor(*plug);
  const EditorSizeCase rows[] = {
    {400, 560, 1.5f, 400, 560, 1.5f},
    {0, 600, 1.2f, 400, 560, 1.5f},
    {500, 600, 0.0f, 400, 560, 1.5f},
    {1000, 600, 3.0f, 724, 600, 2.0f},
    {100, 700, -2.0f, 181, 700, 0.5f},
    {400, 560, kInfScale, 400, 560, 2.0f},
    {450, 600, -kInfScale, 450, 600, 0.5f},
  };
  int32_t w = kEditorWidth, h = kEditorHeight;
  float s = 1.0f;
  for (const EditorSizeCase& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " @ " << r.scale);
    ASSERT_EQ(Restore(Current(r.width, r.height, r.scale).Bytes()), AAX_SUCCESS);
    // Not yet: the editor belongs to the UI thread.
    ExpectSavedSize("before the tick", w, h, s);
    plug->OnTimer();
    EXPECT_EQ(plug->GetUI()->Width(), r.w);
    ExpectSavedSize("after the tick", r.w, r.h, r.s);
    w = r.w, h = r.h, s = r.s;
  }

}

// A restore's size that the open editor never took before it closed is
// remembered as the editor would have taken it, within the bounds, so a save
// writes a size that an editor can have.
TEST_F(StateChunk, RestoreWhileOpenThenCloseBeforeTheTickRemembersTheBoundedSize)
{
  const EditorSizeCase rows[] = {
    {450, 600, 1.25f, 450, 600, 1.25f},
    {1000, 2000, 3.0f, 724, 1012, 2.0f},
    {10, 20, -4.0f, 181, 253, 0.5f},
    {450, 600, kInfScale, 450, 600, 2.0f},
  };
  for (const EditorSizeCase& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " @ " << r.scale);
    OpenEditor(*plug);
    ASSERT_EQ(Restore(Current(r.width, r.height, r.scale).Bytes()), AAX_SUCCESS);
    plug->CloseEditorWindow();
    ExpectSavedSize("closed", r.w, r.h, r.s);
    plug->OnTimer(); // nothing is left for a closed editor
    EXPECT_EQ(SaveImage().width, r.w);
    OpenEditor(*plug);
    ExpectEditorSize(r.w, r.h, r.s);
    plug->CloseEditorWindow();
  }
}

// The corner resizer changes the scale inside the graphics layer; a save on
// the host thread sees it.
TEST_F(StateChunk, SaveSeesAResizeFromTheEditorItself)
{
  OpenEditor(*plug);
  plug->GetUI()->ResizeByScaleFromHandle(1.5f);
  EXPECT_EQ(SaveImage().scale, 1.5f);
  plug->CloseEditorWindow();
  EXPECT_EQ(SaveImage().scale, 1.5f);
}

TEST_F(StateChunk, EmptyChunkChangesNoValueButAnnouncesAndTellsTheHostEverything)
{
  plug->ParamAt(kParamLowGain)->Set(-4.5);
  plug->ParamAt(kParamHighpassFilter)->Set(1.0);
  ASSERT_EQ(Restore(Current(400, 560, 1.5f).Bytes()), AAX_SUCCESS);
  const auto values = Values();
  plug->handled.clear();
  const size_t postedBefore = host.Posted().size();
  const int32_t changes = Changes();

  ASSERT_EQ(Restore({}), AAX_SUCCESS);
  EXPECT_EQ(Values(), values);
  EXPECT_EQ(plug->handled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  const auto posted = host.Posted();
  ASSERT_EQ(posted.size() - postedBefore, 13u); // the meter has no host parameter
  for (int i = 0; i < 13; ++i)
  {
    EXPECT_EQ(posted[postedBefore + static_cast<size_t>(i)].first, std::to_string(i + 1));
    EXPECT_EQ(posted[postedBefore + static_cast<size_t>(i)].second, plug->ParamAt(i)->NormalizedFromValue()) << i;
  }
  double normalized = -1.0;
  ASSERT_EQ(plug->GetParameterNormalizedValue("3", &normalized), AAX_SUCCESS);
  EXPECT_EQ(normalized, (-4.5 + 15.0) / 30.0);
  EXPECT_EQ(Changes(), changes + 1);

  // The incomplete editor block reads as 0 and is remembered as such.
  const StateImage image = SaveImage();
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.scale, 0.0f);
}

// Data that ends early: complete values are stored; the rest keep theirs.
TEST_F(StateChunk, ShortAndLongChunks)
{
  StateImage image;
  image.width = 400, image.height = 560, image.scale = 1.5f;
  image.values = {1, 2, 3, 400, 5, 6, 7, 8, 0, 1, 1, 1, 1, 0.25};
  const std::vector<unsigned char> full = image.Bytes();

  struct Row
  {
    size_t size;
    int32_t width, height;
    int storedValues;
  };
  const Row rows[] = {
    {5, 400, 0, 0},     // width complete, height cut: no value changes
    {11, 400, 560, 0},  // scale cut, so it is 0
    {12, 400, 560, 0},
    {12 + 8 * 3 + 4, 400, 560, 3}, // the fourth value is cut: it keeps its value too
    {123, 400, 560, 13},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(testing::Message() << r.size << " bytes");
    ObservedPtr fresh = Make();
    plug.swap(fresh);
    ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);
    plug->ParamAt(kParamLowMidFrequency)->Set(1000.0); // a non-default value to keep
    const auto before = Values();
    const int32_t changes = Changes();
    ASSERT_EQ(Restore({full.begin(), full.begin() + static_cast<std::ptrdiff_t>(r.size)}), AAX_SUCCESS);

    for (int i = 0; i < kParamCount; ++i)
      EXPECT_EQ(Value(i), i < r.storedValues ? image.values[static_cast<size_t>(i)] : before[static_cast<size_t>(i)])
        << "parameter " << i;
    EXPECT_EQ(plug->handled.size(), static_cast<size_t>(kParamCount));
    EXPECT_EQ(Changes(), changes + 1);
    const StateImage saved = SaveImage();
    EXPECT_EQ(saved.width, r.width);
    EXPECT_EQ(saved.height, r.height);
    EXPECT_EQ(saved.scale, r.size >= 12 ? 1.5f : 0.0f);
  }

  // Longer than the state: the first 124 bytes are used.
  std::vector<unsigned char> longer = full;
  longer.insert(longer.end(), 40, 0xff);
  ASSERT_EQ(Restore(longer), AAX_SUCCESS);
  EXPECT_EQ(Save(), full);
}

TEST_F(StateChunk, StoredValuesAreConstrainedToTheirParameters)
{
  struct Row
  {
    int index;
    double stored, restored;
  };
  const Row rows[] = {
    {kParamBypass, 0.5, 1.0},   {kParamBypass, 0.49, 0.0},     {kParamBypass, 7.0, 1.0},
    {kParamBypass, -3.0, 0.0},  {kParamInput, 20.0, 15.0},     {kParamLowMidFrequency, 50.0, 100.0},
    {kParamMeter, 0.7, 0.7},    {kParamMeter, 1.5, 1.0},       {kParamHighMidFrequency, 14.999, 14.999},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << r.index << " stored " << r.stored);
    StateImage image = Current();
    image.values[static_cast<size_t>(r.index)] = r.stored;
    ASSERT_EQ(Restore(image.Bytes()), AAX_SUCCESS);
    EXPECT_EQ(Value(r.index), r.restored);
  }
  EXPECT_EQ(plug->mInputGain, std::pow(10.0, 0.75)); // the handler saw the clamped 15 dB
  EXPECT_EQ(plug->mLowMidFreqHz, 100.0);
}

TEST_F(StateChunk, ValuesThatAreNoFiniteNumberLeaveTheirParameters)
{
  plug->ParamAt(kParamInput)->Set(2.0);
  plug->ParamAt(kParamBypass)->Set(0.0);
  StateImage image = Current(400, 560, static_cast<float>(kNaN));
  image.values[kParamInput] = kNaN;
  image.values[kParamBypass] = kInf;
  image.values[kParamOutput] = -kInf;
  image.values[kParamLowGain] = 4.0; // finite values around them are restored
  ASSERT_EQ(Restore(image.Bytes()), AAX_SUCCESS);
  EXPECT_EQ(Value(kParamInput), 2.0);
  EXPECT_EQ(Value(kParamBypass), 0.0);
  EXPECT_EQ(Value(kParamOutput), 0.0);
  EXPECT_EQ(Value(kParamLowGain), 4.0);
  EXPECT_EQ(SaveImage().scale, 0.0f); // a scale that is no number counts as 0

  // An open editor is not resized by such a block.
  OpenEditor(*plug);
  ASSERT_EQ(Restore(Current(400, 560, static_cast<float>(kNaN)).Bytes()), AAX_SUCCESS);
  plug->OnTimer();
  EXPECT_EQ(SaveImage().width, kEditorWidth);
}

// The refresh reaches an open editor's controls on the UI tick, normalised.
TEST_F(StateChunk, RestoredValuesReachTheControlsOnTheUiTick)
{
  StateImage image = Current();
  image.values[kParamMeter] = 0.7;
  image.values[kParamLowMidFrequency] = 800.0;

  ASSERT_EQ(Restore(image.Bytes()), AAX_SUCCESS); // no editor: nothing to refresh
  plug->OnTimer();
  EXPECT_TRUE(plug->pushed.empty());

  OpenEditor(*plug);
  plug->pushed.clear(); // the opening's own values
  ASSERT_EQ(Restore(image.Bytes()), AAX_SUCCESS);
  EXPECT_TRUE(plug->pushed.empty()); // not from the restoring thread
  plug->OnTimer();
  ASSERT_GE(plug->pushed.size(), static_cast<size_t>(kParamCount));
  for (int i = 0; i < kParamCount; ++i)
  {
    EXPECT_EQ(plug->pushed[static_cast<size_t>(i)].index, i);
    EXPECT_TRUE(plug->pushed[static_cast<size_t>(i)].normalized);
  }
  EXPECT_EQ(plug->pushed[kParamMeter].value, 0.7);
  EXPECT_EQ(plug->pushed[kParamLowMidFrequency].value, 0.5);
  plug->pushed.clear();
  plug->OnTimer();
  for (const auto& push : plug->pushed) // once per restore; the meter's own hand-off may follow
    EXPECT_FALSE(push.normalized) << push.index;
}

TEST_F(StateChunk, CompareLooksAtTheValuesOnly)
{
  const std::vector<unsigned char> saved = Save();
  EXPECT_TRUE(Compare(saved));

  StateImage image = StateImage::From(saved);
  image.width = 700, image.height = 900, image.scale = 1.75f;
  EXPECT_TRUE(Compare(image.Bytes())); // the editor block takes no part

  plug->ParamAt(kParamHighGain)->Set(0.1);
  EXPECT_FALSE(Compare(saved));

  // Values that round to the same float32 are equal.
  plug->ParamAt(kParamHighGain)->Set(0.1);
  image.values[kParamHighGain] = std::nextafter(0.1, 1.0);
  ASSERT_NE(image.values[kParamHighGain], 0.1);
  EXPECT_TRUE(Compare(image.Bytes()));

  image.values[kParamHighGain] = kNaN;
  EXPECT_FALSE(Compare(image.Bytes()));

  // A chunk of another identifier counts as equal.
  EXPECT_TRUE(Compare(saved, kChunkId + 1));
}

// The compare rounds the stored and the current value to float32 each, then
// subtracts in float32. Far from 1, where one float32 step is wider than the
// 1e-5 bound, that decides the answer both ways.
TEST_F(StateChunk, CompareRoundsEachValueToFloat32BeforeSubtracting)
{
  // Float32 steps: 2^-14 (6.1e-5) from 512 to 1024, 2^-13 (1.2e-4) from 1024 to 2048.
  const double at1000 = 1000.0, step1000 = 1.0 / 16384.0;
  const double at1400 = 1400.0, step1400 = 1.0 / 8192.0;
  const struct
  {
    double current, stored;
    bool equal;
  } cases[] = {
    // 2.5e-5 and 6e-5 apart, yet within half a step: the same float32.
    {at1000, at1000 + 2.5e-5, true},
    {at1000, at1000 - 2.5e-5, true},
    {at1400, at1400 + 6e-5, true},
    {at1400 + 6e-5, at1400 - 6e-5, true},
    // 4e-6 apart, but on either side of the middle between two steps.
    {at1000 + step1000 / 2 - 2e-6, at1000 + step1000 / 2 + 2e-6, false},
    {at1400 + step1400 / 2 + 2e-6, at1400 + step1400 / 2 - 2e-6, false},
    // One whole step apart.
    {at1000, at1000 + step1000, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.current << " against " << c.stored);
    plug->ParamAt(kParamLowMidFrequency)->Set(c.current);
    ASSERT_EQ(Value(kParamLowMidFrequency), c.current);
    StateImage image = Current();
    image.values[kParamLowMidFrequency] = c.stored;
    EXPECT_EQ(Compare(image.Bytes()), c.equal);
  }
}

// The compare reads only the record's data; too short to hold every value is unequal.
TEST_F(StateChunk, CompareOfShortRecords)
{
  const std::vector<unsigned char> saved = Save();
  for (size_t size : {size_t{0}, size_t{11}, size_t{12}, size_t{100}, size_t{123}})
    EXPECT_FALSE(Compare({saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size)})) << size;
  std::vector<unsigned char> longer = saved;
  longer.push_back(0x55);
  EXPECT_TRUE(Compare(longer));

  ChunkRecord negative(kChunkId, saved);
  negative.Get()->fSize = -1;
  AAX_CBoolean equal = 1;
  EXPECT_EQ(plug->CompareChunkWithState(negative.Get(), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 0);
}

TEST_F(StateChunk, IdentifiersAndIndices)
{
  int32_t count = 0;
  EXPECT_EQ(plug->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);

  AAX_CTypeID id = 123;
  EXPECT_EQ(plug->ChunkIdForIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, AAX_FourCC("Vel1"));
  for (int32_t index : {1, -1, 2})
  {
    id = 123;
    EXPECT_EQ(plug->ChunkIdForIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
  }

  uint32_t size = 99;
  EXPECT_EQ(plug->ChunkSizeForId(AAX_FourCC("Vel2"), &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0u);

  ChunkRecord record(kChunkId, std::vector<unsigned char>(124, 0xab));
  ChunkRecord untouched(kChunkId, std::vector<unsigned char>(124, 0xab));
  EXPECT_EQ(plug->FillChunk(0, record.Get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(std::memcmp(record.Get(), untouched.Get(), record.Bytes()), 0);

  // Applying under another identifier changes nothing at all.
  StateImage image = Current(400, 560, 1.5f);
  image.values[kParamInput] = 9.0;
  ChunkRecord other(kChunkId, image.Bytes());
  const int32_t changes = Changes();
  plug->handled.clear();
  EXPECT_EQ(plug->ApplyChunk(AAX_FourCC("Vel2"), other.Get()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(Value(kParamInput), 0.0);
  EXPECT_TRUE(plug->handled.empty());
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(SaveImage().width, 0);

  // Missing records or answers are refused, not dereferenced.
  AAX_CBoolean equal = 0;
  EXPECT_EQ(plug->ApplyChunk(kChunkId, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->FillChunk(kChunkId, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->CompareChunkWithState(nullptr, &equal), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plug->ChunkSizeForId(kChunkId, nullptr), AAX_ERROR_NULL_OBJECT);
}

// A restore works without host parameters too (before the host initialises).
TEST(StateChunkUninitialised, RestoreBeforeInitialisation)
{
  PluginPtr plug = MakePlugin();
  StateImage image;
  image.values = kDefaults;
  image.values[kParamOutput] = -6.0;
  ChunkRecord record(kChunkId, image.Bytes());
  EXPECT_EQ(plug->ApplyChunk(kChunkId, record.Get()), AAX_SUCCESS);
  EXPECT_EQ(plug->ParamAt(kParamOutput)->CurrentValue(), -6.0);
  EXPECT_EQ(plug->mOutputGain, std::pow(10.0, -6.0 / 20.0));
}

} // namespace
