// A host thread saves and restores state while the UI thread opens, resizes,
// ticks and closes the editor. Also built and run under ThreadSanitizer.

#include "FakeController.h"
#include "PluginFixture.h"
#include "StateHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(StateChunkThreads, RestoresAndSavesWhileTheEditorLives)
{
  // This thread plays the UI thread: it creates the object, so the timer is its own.
  FakeController host{48000.0};
  PluginPtr plug = MakePlugin();
  ASSERT_EQ(plug->Initialize(&host), AAX_SUCCESS);
  const auto id = static_cast<AAX_CTypeID>(kUniqueId);

  std::atomic<bool> done{false};
  std::atomic<int> badSaves{0};
  std::thread hostThread([&] {
    for (int i = 0; i < 2000; ++i)
    {
      StateImage image;
      image.width = 200 + i % 500;
      image.height = 300 + i % 700;
      image.scale = 0.5f + static_cast<float>(i % 4) * 0.5f;
      image.values = {0, 0, 0, 500, 0, 5, 0, 0, 1, 0, 0, 0, 0, 0};
      image.values[kParamInput] = static_cast<double>(i % 30) - 15.0;
      ChunkRecord record(id, image.Bytes());
      plug->ApplyChunk(id, record.Get());

      uint32_t size = 0;
      plug->ChunkSizeForId(id, &size);
      ChunkRecord saved(size);
      if (plug->FillChunk(id, saved.Get()) != AAX_SUCCESS || saved.Get()->fSize != 124)
        ++badSaves;
    }
    done = true;
  });

  int round = 0;
  while (!done)
  {
    OpenEditor(*plug);
    plug->OnTimer();
    plug->ResizeEditor(400 + round % 100, 560, 1.0f);
    plug->OnTimer();
    plug->CloseEditorWindow();
    plug->OnTimer();
    EXPECT_GT(plug->GetEditorWidth(), 0);
    ++round;
  }
  hostThread.join();
  EXPECT_EQ(badSaves, 0);
}
