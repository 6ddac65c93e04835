// Playing a file in real time on the host's audio thread while the UI thread
// runs its message loop (the plug-in's timer): it loops past the file's end
// and stops when asked. Built as a thread test, so it also runs under
// ThreadSanitizer.

#include <PluginLibrary.h>
#include <RealtimePlayer.h>
#include <Win.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(RealtimePlayerTest, LoopsThroughTheFileUntilStopped)
{
  vhost::PluginLibrary library(VELM_PLUGIN_PATH);
  const vhost::PluginLibrary::Registration reg = library.Register();
  ASSERT_FALSE(reg.description.effects.empty());
  const vhost::EffectRecord& effect = reg.description.effects.front();
  const vhost::ComponentRecord* stereo = nullptr;
  for (const vhost::ComponentRecord& c : effect.components)
    if (AAX_STEM_FORMAT_CHANNEL_COUNT(c.InputStem()) == 2)
      stereo = &c;
  ASSERT_NE(stereo, nullptr);
  vhost::HostInstance instance(effect, *stereo, 48000.0);

  char path[] = "/tmp/velm-player-test-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::vector<float> samples;
  for (int i = 0; i < 1000; ++i)  // 1000 frames: about 21 ms
    for (int c = 0; c < 2; ++c)
      samples.push_back(static_cast<float>(0.5 * std::sin(i * 0.1)));
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = 48000;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path, SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, samples.data(), 1000);
  sf_close(file);
  vhost::AudioFileReader input(path);
  unlink(path);

  vhost::RealtimePlayer player(instance, input, 256);
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (player.FramesPlayed() < 5000 && Clock::now() < end)
    PumpMessages(20);
  EXPECT_GE(player.FramesPlayed(), 5000) << "played on past the end of the file";
  player.Stop();
  const int64_t stopped = player.FramesPlayed();
  PumpMessages(50);
  EXPECT_EQ(player.FramesPlayed(), stopped);
  EXPECT_EQ(stopped % 256, 0);
}

} // namespace
