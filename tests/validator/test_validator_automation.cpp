// Random automation of every host parameter from the host's thread while the
// audio thread renders, through the library's exported entry points, the way
// a strict plug-in validator stresses an instance. The host thread is also the
// thread that created the instance, so it runs the message loop that carries
// the plug-in's timer (the editor side of the parameter queue and the meter).
// Built as a thread test: it also runs under ThreadSanitizer.

#include "ValidatorHost.h"

#include <Win.h>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace validator {
namespace {

const int kBlockSizes[] = {1, 32, 64, 511, 512, 1024, 2048, 4096};

#if defined(VELM_SWEEP_SHORT)
constexpr size_t kFrames = 12000;
#else
constexpr size_t kFrames = 48000;
#endif

class Automation : public ::testing::TestWithParam<double>
{
};

TEST_P(Automation, EveryParameterMovesWhileBlocksRun)
{
  const double sampleRate = GetParam();
  std::unique_ptr<vhost::HostInstance> instance = Library::Get().NewInstance(sampleRate);
  const std::vector<vhost::HostParameter>& parameters = instance->Parameters();
  ASSERT_EQ(parameters.size(), 14u) << "\"Master Bypass\" and the thirteen of the plug-in";

  const Channels in = {Noise(kFrames, 1.0f, 21), Noise(kFrames, 1.0f, 22)};
  Channels out(kChannels, std::vector<float>(kFrames));
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::vector<int> latencies; // after each block; audio thread until joined
  std::vector<int> blockStarts;

  std::thread audio([&] {
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, std::size(kBlockSizes) - 1);
    int seen = 0;
    for (size_t start = 0; start < kFrames;)
    {
      // At least one change between two blocks, however the threads are scheduled.
      while (changes.load() == seen)
        std::this_thread::yield();
      seen = changes.load();
      const int n = static_cast<int>(std::min(static_cast<size_t>(kBlockSizes[pick(random)]), kFrames - start));
      const float* inPtrs[kChannels] = {in[0].data() + start, in[1].data() + start};
      float* outPtrs[kChannels] = {out[0].data() + start, out[1].data() + start};
      instance->Render(inPtrs, outPtrs, n);
      blockStarts.push_back(static_cast<int>(start));
      latencies.push_back(instance->Latency());
      start += static_cast<size_t>(n);
    }
    done = true;
  });

  // Host thread: one parameter after the other at random, at a random value
  // or one of its ends, and the message loop in between.
  std::mt19937 random(11);
  std::uniform_int_distribution<size_t> which(0, parameters.size() - 1);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  std::uniform_int_distribution<int> kind(0, 3);
  while (!done)
  {
    const vhost::HostParameter& p = parameters[which(random)];
    const int k = kind(random);
    const double normalized = k == 0 ? 0.0 : k == 1 ? 1.0 : value(random);
    EXPECT_EQ(instance->SetParameterNormalized(p, normalized), AAX_SUCCESS) << p.name;
    ++changes;
    PumpMessages(0);
  }
  audio.join();
  EXPECT_GE(changes.load(), static_cast<int>(latencies.size()));

  EXPECT_EQ(FirstBadSample(out), "");
  for (size_t b = 0; b < latencies.size(); ++b)
    EXPECT_TRUE(latencies[b] == 0 || latencies[b] == 16 || latencies[b] == 80)
      << latencies[b] << " after the block at frame " << blockStarts[b];

  // Settled: the latency follows the last values.
  SetValue(*instance, "Bypass", 1.0);
  SetValue(*instance, "Oversampling", 1.0);
  const vhost::HostParameter* master = instance->FindParameterByName("Master Bypass");
  ASSERT_NE(master, nullptr);
  ASSERT_EQ(instance->SetParameterNormalized(*master, 0.0), AAX_SUCCESS);
  const Channels tail = RenderInBlocks(*instance, {Noise(512, 1.0f, 23), Noise(512, 1.0f, 24)}, 512);
  EXPECT_EQ(FirstBadSample(tail), "");
  EXPECT_EQ(instance->Latency(), 80);
}

INSTANTIATE_TEST_SUITE_P(Rates, Automation, ::testing::Values(44100.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(info.param));
                         });

} // namespace
} // namespace validator
