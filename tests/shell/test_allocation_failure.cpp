// Creation when storage runs out, and destruction through each of the
// object's destructor entries. This program replaces the global operator new
// and delete: they count the blocks alive and can fail the Nth allocation of
// the calling thread.

#include "Probe.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>

namespace {

std::atomic<long> gLiveBlocks{0};
thread_local long tAllocations = 0; // operator new calls on this thread
thread_local long tFailAt = 0;      // 0: never fail; else fail when tAllocations reaches it

void* Allocate(std::size_t size, std::size_t alignment = 0)
{
  if (++tAllocations == tFailAt)
    throw std::bad_alloc();
  const std::size_t n = size ? size : 1;
  void* p = alignment ? std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment) : std::malloc(n);
  if (!p)
    throw std::bad_alloc();
  gLiveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// Kept out of line: inlined into a deleting destructor, g++ takes the adjusted
// base pointer for the freed one and warns.
[[gnu::noinline]] void Free(void* p) noexcept
{
  if (!p)
    return;
  gLiveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

} // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
  try { return Allocate(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
  try { return Allocate(n); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace {

// A creation on another thread, which cannot pass a creation lock left held.
bool AnotherThreadCanCreate()
{
  std::promise<bool> created;
  std::future<bool> result = created.get_future();
  std::thread creator([&created] {
    PluginPtr plug = MakePlugin();
    const bool complete = plug != nullptr && plug->NParams() == kParamCount;
    plug.reset();
    created.set_value(complete);
  });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
  {
    ADD_FAILURE() << "the creation lock was left held";
    std::abort(); // the blocked thread would hang the test
  }
  creator.join();
  return result.get();
}

} // namespace

TEST(CreationFailure, EveryFailingAllocationLeavesNothingBehind)
{
  MakePlugin(); // the first creation makes the lock; later ones only use it

  tAllocations = 0;
  MakePlugin();
  const long perCreation = tAllocations;
  ASSERT_GT(perCreation, 10);

  iplug::HostInstanceInfo info;
  for (long failAt = 1; failAt <= perCreation; ++failAt)
  {
    SCOPED_TRACE(failAt);
    Probe().Reset();
    const long liveBefore = gLiveBlocks.load();
    tAllocations = 0;
    tFailAt = failAt;
    bool threw = false;
    VELM* plug = nullptr;
    try
    {
      plug = CreateInstanceLocked(&info);
    }
    catch (const std::bad_alloc&)
    {
      threw = true;
    }
    tFailAt = 0;
    const long liveAfter = gLiveBlocks.load();

    ASSERT_TRUE(threw);
    EXPECT_EQ(plug, nullptr);
    EXPECT_EQ(liveAfter, liveBefore); // the object's storage and all it had made are freed
    EXPECT_EQ(Probe().ended, 0);
    EXPECT_EQ(Probe().destroyed, 0); // a construction that never finished is not destroyed
    if (failAt == 1)
    {
      EXPECT_EQ(Probe().begun, 0); // the object's own storage: nothing constructed
    }
    ASSERT_TRUE(AnotherThreadCanCreate());
  }

  // No timer of a failed construction is left to fire on freed storage.
  PumpMessages(40);
  PluginPtr after = MakePlugin();
  EXPECT_NE(after, nullptr);
}

TEST(Destruction, EachDestructorEntryDestroysTheWholeObjectOnce)
{
  MakePlugin();
  using Destroy = void (*)(VELM*);
  const struct
  {
    const char* entry;
    Destroy destroy;
  } entries[] = {
    {"Release", [](VELM* p) { p->Release(); }},
    {"primary base", [](VELM* p) { delete static_cast<iplug::IEditorDelegate*>(p); }},
    {"processor", [](VELM* p) { delete static_cast<iplug::IPlugProcessor*>(p); }},
    {"reference counting", [](VELM* p) { delete static_cast<CACFUnknown*>(p); }},
  };
  iplug::HostInstanceInfo info;
  for (const auto& e : entries)
  {
    SCOPED_TRACE(e.entry);
    Probe().Reset();
    const long liveBefore = gLiveBlocks.load();
    VELM* plug = CreateInstanceLocked(&info);
    e.destroy(plug);
    const long liveAfter = gLiveBlocks.load();
    EXPECT_EQ(Probe().destroyed, 1);
    EXPECT_EQ(liveAfter, liveBefore);
  }
}

TEST(Destruction, OnlyTheLastReleaseDestroys)
{
  Probe().Reset();
  iplug::HostInstanceInfo info;
  VELM* plug = CreateInstanceLocked(&info);
  EXPECT_EQ(plug->AddRef(), 2u);
  EXPECT_EQ(plug->AddRef(), 3u);
  EXPECT_EQ(plug->Release(), 2u);
  EXPECT_EQ(plug->Release(), 1u);
  EXPECT_EQ(Probe().destroyed, 0);
  EXPECT_EQ(plug->Release(), 0u);
  EXPECT_EQ(Probe().destroyed, 1);
}
