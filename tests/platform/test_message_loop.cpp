// The message loop's event sources: a readable descriptor runs its callback
// inside PumpMessages of the thread that registered it, wakes a waiting loop,
// and stops running once removed. Its timers: killing one from another thread
// waits for a callback in progress; a callback may kill its own timer.

#include <Win.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A pipe whose read end is an event source; the callback drains what it reads.
struct PipeSource
{
  int fds[2] = {-1, -1};
  UINT_PTR id = 0;
  int calls = 0;
  std::vector<std::thread::id> threads;

  PipeSource()
  {
    EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  }
  ~PipeSource()
  {
    if (id)
      RemoveEventSource(id);
    for (int fd : fds)
      if (fd >= 0)
        close(fd);
  }
  void Register() { id = AddEventSource(fds[0], &PipeSource::OnReadable, this); }
  void Write() { ASSERT_EQ(write(fds[1], "x", 1), 1); }

  static void OnReadable(void* self, int fd)
  {
    auto* s = static_cast<PipeSource*>(self);
    char buf[64];
    while (read(fd, buf, sizeof buf) > 0)
    {
    }
    ++s->calls;
    s->threads.push_back(std::this_thread::get_id());
  }
};

TEST(MessageLoopTest, ReadableSourceRunsOnItsThreadAndWakesTheLoop)
{
  PipeSource src;
  src.Register();
  ASSERT_NE(src.id, 0u);
  EXPECT_EQ(PumpMessages(0), 0) << "nothing to read: no callback";

  // Another thread's loop never runs this thread's source.
  src.Write();
  std::thread other([] { EXPECT_EQ(PumpMessages(20), 0); });
  other.join();
  EXPECT_EQ(src.calls, 0);
  EXPECT_EQ(PumpMessages(0), 1);
  EXPECT_EQ(src.calls, 1);
  EXPECT_EQ(src.threads.at(0), std::this_thread::get_id());

  // A loop waiting long returns as soon as the descriptor becomes readable.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    src.Write();
  });
  const auto start = Clock::now();
  EXPECT_EQ(PumpMessages(5000), 1);
  writer.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(src.calls, 2);
}

TEST(MessageLoopTest, TimersStillFireWhileSourcesAreIdle)
{
  PipeSource src;
  src.Register();
  int ticks = 0;
  const UINT_PTR timer = SetTimer(5, [](void* n, UINT_PTR) { ++*static_cast<int*>(n); }, &ticks);
  ASSERT_NE(timer, 0u);
  EXPECT_NE(timer, src.id) << "timers and sources share one id space";
  const auto start = Clock::now();
  while (ticks < 3 && Clock::now() - start < std::chrono::seconds(5))
    PumpMessages(100);
  KillTimer(timer);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(src.calls, 0);
}

// A timer's owner must be able to free what the callback uses once KillTimer
// returns, even when another thread is inside that callback.
TEST(MessageLoopTest, KillTimerWaitsForACallbackRunningOnAnotherThread)
{
  struct Tick
  {
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
  };
  Tick tick;
  std::atomic<UINT_PTR> timer{0};
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    timer = SetTimer(
      1,
      [](void* p, UINT_PTR) {
        auto* t = static_cast<Tick*>(p);
        t->inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++t->calls;
        t->inside = false;
      },
      &tick);
    while (!stop)
      PumpMessages(5);
  });
  const auto start = Clock::now();
  while (!tick.inside && Clock::now() - start < std::chrono::seconds(5))
    std::this_thread::yield();
  ASSERT_TRUE(tick.inside);
  EXPECT_EQ(KillTimer(timer), 1);
  EXPECT_FALSE(tick.inside) << "KillTimer returned while the callback ran";
  const int calls = tick.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(tick.calls, calls) << "the callback started again";
  stop = true;
  owner.join();
  EXPECT_EQ(KillTimer(timer), 0) << "already killed";
}

TEST(MessageLoopTest, ACallbackMayKillItsOwnTimer)
{
  struct Self
  {
    UINT_PTR id = 0;
    int calls = 0;
  };
  Self self;
  self.id = SetTimer(
    1,
    [](void* p, UINT_PTR id) {
      auto* s = static_cast<Self*>(p);
      ++s->calls;
      EXPECT_EQ(KillTimer(id), 1); // returns: the callback is this thread's own
    },
    &self);
  ASSERT_NE(self.id, 0u);
  const auto start = Clock::now();
  while (self.calls == 0 && Clock::now() - start < std::chrono::seconds(5))
    PumpMessages(5);
  for (int i = 0; i < 5; ++i)
    PumpMessages(5);
  EXPECT_EQ(self.calls, 1);
}

TEST(MessageLoopTest, RemovedSourceDoesNotRunAgainEvenWhenRemovedByAnEarlierCallback)
{
  PipeSource a, b;
  a.Register();
  b.Register();
  // Whichever runs first removes the other; the second must not start.
  struct Pair
  {
    PipeSource* self;
    PipeSource* victim;
  };
  Pair pa{&a, &b}, pb{&b, &a};
  auto remover = [](void* p, int fd) {
    auto* pair = static_cast<Pair*>(p);
    PipeSource::OnReadable(pair->self, fd);
    RemoveEventSource(pair->victim->id);
    pair->victim->id = 0;
  };
  RemoveEventSource(a.id);
  RemoveEventSource(b.id);
  a.id = AddEventSource(a.fds[0], remover, &pa);
  b.id = AddEventSource(b.fds[0], remover, &pb);
  a.Write();
  b.Write();
  EXPECT_EQ(PumpMessages(0), 1);
  EXPECT_EQ(a.calls + b.calls, 1);
  EXPECT_EQ(RemoveEventSource(12345678), 0) << "unknown id";
}

TEST(MessageLoopTest, BadRegistrationsAndClosedDescriptors)
{
  EXPECT_EQ(AddEventSource(-1, &PipeSource::OnReadable, nullptr), 0u);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(AddEventSource(fds[0], nullptr, nullptr), 0u);

  // A descriptor closed while still registered is dropped, not polled forever.
  int calls = 0;
  const UINT_PTR id = AddEventSource(fds[0], [](void* n, int) { ++*static_cast<int*>(n); }, &calls);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(PumpMessages(0), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(RemoveEventSource(id), 0) << "already dropped";
}

} // namespace
