// The framework's audio processor: channel configurations and the render
// path around a plug-in's block processing.

#include "IPlugProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using iplug::ChannelConfig;
using iplug::IPlugProcessor;
using iplug::kChannelsIn;
using iplug::kChannelsOut;

namespace {

// Builds a configuration record with no parameters and no initial latency; the default text
// describes two channel configurations, mono and stereo, which StartsAtTheDefaults counts through
// NChannelConfigs.
iplug::IConfigRecord Config(const char* channels = "1-1 2-2")
{
  iplug::IConfigRecord c{};
  c.mNumParams = 0;
  c.mChannelConfigText = channels;
  c.mInitialLatency = 0;
  return c;
}

// Records what the render path calls and what it hands over; processing
// writes input x 2 so conversions both ways show.
class ProbeProcessor : public IPlugProcessor
{
public:
  ProbeProcessor() : IPlugProcessor(Config()) {}

  // Logs each call, keeps a copy of the second input, and doubles every input into its output for
  // all kMaxChannels channels. It therefore reads and writes channels the host never connected, so
  // the mono cases rely on the render path supplying buffers for them.
  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    mCalls.push_back("process " + std::to_string(nFrames));
    mSecondInput.assign(inputs[1], inputs[1] + nFrames);
    for (int c = 0; c < kMaxChannels; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = inputs[c][i] * 2.0;
  }
  // Logged into the same list as process calls, so the tests can check where a reset falls
  // relative to each block.
  void OnProcessorReset() override { mCalls.push_back("reset"); }

  std::vector<std::string> mCalls;
  std::vector<double> mSecondInput;
};

// Host-side buffers: one input ramp per channel, outputs prefilled with -1 so untouched samples
// stand out, and the pointer arrays the render call takes.
struct Buffers
{
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> inPtrs;
  std::vector<float*> outPtrs;

  // Input channel c, frame i holds start + c*1000 + i; for example, with start 90, channel 1,
  // frame 0 holds 1090, the value the last master-bypass check looks for.
  Buffers(int channels, int frames, float start)
  {
    for (int c = 0; c < channels; ++c)
    {
      in.emplace_back();
      for (int i = 0; i < frames; ++i)
        in.back().push_back(start + static_cast<float>(c * 1000 + i));
      out.emplace_back(static_cast<size_t>(frames), -1.0f);
    }
    for (int c = 0; c < channels; ++c)
    {
      inPtrs.push_back(in[static_cast<size_t>(c)].data());
      outPtrs.push_back(out[static_cast<size_t>(c)].data());
    }
  }
  // Passes the same channel count for inputs and outputs and takes the frame count from the first
  // input, so at least one channel is required.
  void Render(IPlugProcessor& p, bool masterBypass)
  {
    const int n = static_cast<int>(in.size());
    p.RenderHostBlock(inPtrs.data(), n, outPtrs.data(), n, static_cast<int>(in[0].size()), masterBypass);
  }
};

} // namespace

TEST(ChannelConfigs, ParsesConfigurationsAndBuses)
{
  struct Case
  {
    const char* text;
    int count;
    int maxIn, maxOut, maxInBuses, maxOutBuses;
    std::vector<std::vector<int>> ins, outs; // channel counts per bus, per configuration
  };
  // The second case yields one configuration whose input has two buses, the second reported as -64
  // channels. The blank case yields no configurations and leaves every maximum at zero.
  const Case cases[] = {
    {"1-1 2-2", 2, 2, 2, 1, 1, {{1}, {2}}, {{1}, {2}}},
    {"2.*-2", 1, 2, 2, 2, 1, {{2, -64}}, {{2}}},
    {"  ", 0, 0, 0, 0, 0, {}, {}},
    {"0-2", 1, 0, 2, 1, 1, {{0}}, {{2}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    std::vector<std::unique_ptr<ChannelConfig>> list;
    int maxIn = 0, maxOut = 0, maxInBuses = 0, maxOutBuses = 0;
    EXPECT_EQ(IPlugProcessor::ParseChannelConfigs(c.text, list, maxIn, maxOut, maxInBuses, maxOutBuses), c.count);
    ASSERT_EQ(list.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(maxIn, c.maxIn);
    EXPECT_EQ(maxOut, c.maxOut);
    EXPECT_EQ(maxInBuses, c.maxInBuses);
    EXPECT_EQ(maxOutBuses, c.maxOutBuses);
    for (size_t k = 0; k < list.size(); ++k)
    {
      for (int dir : {kChannelsIn, kChannelsOut})
      {
        const auto& expected = dir == kChannelsIn ? c.ins[k] : c.outs[k];
        ASSERT_EQ(list[k]->NBuses(static_cast<iplug::ERoute>(dir)), static_cast<int>(expected.size()));
        for (size_t b = 0; b < expected.size(); ++b)
        {
          const iplug::ChannelBus* bus = list[k]->GetBusInfo(static_cast<iplug::ERoute>(dir), static_cast<int>(b));
          EXPECT_EQ(bus->mDirection, dir);
          EXPECT_EQ(bus->mNChans, expected[b]);
        }
      }
    }
  }
  // Out-of-range bus lookups are answered, not read.
  std::vector<std::unique_ptr<ChannelConfig>> list;
  int a = 0, b = 0, c = 0, d = 0;
  IPlugProcessor::ParseChannelConfigs("1-1", list, a, b, c, d);
  // A bus index past the end returns null, and a negative index asks for zero channels, instead of
  // reading outside the list.
  EXPECT_EQ(list[0]->GetBusInfo(kChannelsIn, 1), nullptr);
  EXPECT_EQ(list[0]->NChansOnBusSAFE(kChannelsOut, -1), 0);
}

TEST(Processor, StartsAtTheDefaults)
{
  ProbeProcessor p;
  // Before any host block arrives, these are the values the processor starts with.
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetLatency(), 0);
  EXPECT_EQ(p.GetBlockSize(), 512);
  EXPECT_EQ(p.NChannelConfigs(), 2);
}

TEST(RenderPath, ConvertsBothWaysAndCountsConnectedChannels)
{
  for (int channels : {1, 2})
  {
    SCOPED_TRACE(channels);
    ProbeProcessor p;
    Buffers b(channels, 64, 0.1f);
    b.Render(p, false);
    EXPECT_EQ(p.CountConnectedChannels(kChannelsIn), channels);
    EXPECT_EQ(p.CountConnectedChannels(kChannelsOut), channels);
    EXPECT_EQ(p.mCalls, (std::vector<std::string>{"process 64"}));
    for (int c = 0; c < channels; ++c)
      for (size_t i = 0; i < 64; ++i)
        EXPECT_EQ(b.out[static_cast<size_t>(c)][i],
                  static_cast<float>(static_cast<double>(b.in[static_cast<size_t>(c)][i]) * 2.0));
    if (channels == 1)
    {
      // With one channel connected, the second input must be all zeros rather than left-over or
      // uninitialised data.
      EXPECT_EQ(p.mSecondInput, std::vector<double>(64, 0.0)); // the unconnected input reads zeros
    }
  }
}

TEST(RenderPath, LongerBlockGrowsAndResetsFirstOnlyOnce)
{
  ProbeProcessor p;
  Buffers small(2, 512, 0.0f), large(2, 700, 0.0f), middle(2, 600, 0.0f);
  small.Render(p, false);
  large.Render(p, false);
  middle.Render(p, false);
  large.Render(p, true); // grows nothing more, also under the master bypass
  // 512 matches the starting block size, so no reset. 700 is larger, so a reset comes before it.
  // 600 is smaller, so no reset. The bypassed 700 block neither resets nor processes.
  EXPECT_EQ(p.mCalls, (std::vector<std::string>{"process 512", "reset", "process 700", "process 600"}));
  EXPECT_EQ(p.GetBlockSize(), 700);

  Buffers larger(2, 800, 0.0f);
  larger.Render(p, true);
  // At 800 the size grows again, so it resets even though the bypassed block is not processed.
  EXPECT_EQ(p.mCalls.back(), "reset"); // before a master-bypassed block too

  // Beyond the frames reserved at construction the buffers still grow.
  const int beyond = IPlugProcessor::kReservedBlockFrames + 100;
  Buffers stereo(2, beyond, 1.0f), mono(1, beyond, 1.0f);
  stereo.Render(p, false);
  EXPECT_EQ(p.GetBlockSize(), beyond);
  EXPECT_EQ(stereo.out[1].back(), stereo.in[1].back() * 2.0f);
  mono.Render(p, false);
  EXPECT_EQ(p.mSecondInput, std::vector<double>(static_cast<size_t>(beyond), 0.0));
  // The stereo block beyond the reserved frames grows the buffers and resets before processing.
  // The mono block of the same size then reuses them without another reset.
  EXPECT_EQ(p.mCalls, (std::vector<std::string>{"process 512", "reset", "process 700", "process 600", "reset",
                                                "reset", "process " + std::to_string(beyond),
                                                "process " + std::to_string(beyond)}));
}

TEST(RenderPath, InputThatIsDisconnectedReadsZerosAgain)
{
  ProbeProcessor p;
  Buffers stereo(2, 32, 1.0f), mono(1, 32, 1.0f);
  stereo.Render(p, false);
  mono.Render(p, false);
  // The stereo block's second channel must not carry over into the mono block.
  EXPECT_EQ(p.mSecondInput, std::vector<double>(32, 0.0));
}

TEST(RenderPath, MasterBypassCopiesDelayedByTheLatencyWithoutProcessing)
{
  ProbeProcessor p;
  p.ReportLatency(3);
  EXPECT_EQ(p.GetLatency(), 3);
  std::vector<float> joined0, joined1, all0, all1;
  for (int block = 0; block < 3; ++block)
  {
    // Block k's input starts at 10k, so values from different blocks can be told apart.
    Buffers b(2, 5, 10.0f * static_cast<float>(block));
    b.Render(p, true);
    all0.insert(all0.end(), b.in[0].begin(), b.in[0].end());
    all1.insert(all1.end(), b.in[1].begin(), b.in[1].end());
    joined0.insert(joined0.end(), b.out[0].begin(), b.out[0].end());
    joined1.insert(joined1.end(), b.out[1].begin(), b.out[1].end());
  }
  EXPECT_TRUE(p.mCalls.empty());
  for (size_t i = 0; i < joined0.size(); ++i)
  {
    // The first three outputs are zero, and after that each output is the input from three samples
    // earlier, across block boundaries; for example, output 5 is input 2, which holds 2.
    EXPECT_EQ(joined0[i], i < 3 ? 0.0f : all0[i - 3]);
    EXPECT_EQ(joined1[i], i < 3 ? 0.0f : all1[i - 3]);
  }

  // A new latency starts from a clear line.
  p.ReportLatency(2);
  Buffers b(2, 4, 50.0f);
  b.Render(p, true);
  EXPECT_EQ(b.out[0], (std::vector<float>{0.0f, 0.0f, 50.0f, 51.0f}));

  // So does one within the room reserved, longer than the last: nothing of
  // an earlier, longer line comes back.
  p.ReserveLatency(6);
  // Reserving room does not change the reported latency.
  EXPECT_EQ(p.GetLatency(), 2);
  p.ReportLatency(6);
  Buffers fill(2, 6, 70.0f);
  fill.Render(p, true);
  p.ReportLatency(3);
  p.ReportLatency(5);
  Buffers after(2, 6, 90.0f);
  after.Render(p, true);
  // Channel 1 of this block starts at 1090. With a delay of 5, the first five outputs are zero and
  // the sixth is 1090, with none of the 70-series samples written before the latency changed.
  EXPECT_EQ(after.out[1], (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1090.0f}));
}
