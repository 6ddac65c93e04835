// Steady-state audio blocks allocate nothing. This program replaces the global
// allocation functions to count every call made while a block runs; malloc,
// calloc and realloc are counted too where the plug-in's own libraries call
// them (the link wraps them).

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gNewCalls{0};
std::atomic<long> gMallocCalls{0};

void* CountedNew(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align)
{
  if (gCounting.load(std::memory_order_relaxed))
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
    return p;
  throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try { return CountedNew(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  try { return CountedNew(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t align) { return CountedAlignedNew(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return CountedAlignedNew(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t size);

void* __wrap_malloc(std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t n, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, std::size_t size)
{
  if (gCounting.load(std::memory_order_relaxed))
    gMallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __real_realloc(p, size);
}
}

TEST(RealTime, SteadyStateBlocksAllocateNothing)
{
  struct Case
  {
    const char* name;
    int channels, bypass, oversampling;
    bool masterBypass;
  };
  const Case cases[] = {
    {"stereo", 2, 1, 0, false},    {"stereo oversampled", 2, 1, 1, false}, {"mono oversampled", 1, 1, 1, false},
    {"pass-through", 2, 0, 0, false}, {"master bypass", 2, 1, 1, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    HostHarness h(c.channels);
    h.Set(kParamBypass, c.bypass);
    h.Set(kParamOversampling, c.oversampling);
    h.Set(kParamHighMidGain, 6.0);
    const Channels in{Noise(512, 0.5f, 1), Noise(512, 0.5f, 2)};
    Channels out(2, std::vector<float>(512));
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    h.Plug().RenderAudio(ins, c.channels, outs, c.channels, 512); // reports the latency: may allocate
    h.SetMasterBypass(c.masterBypass);

    gNewCalls = 0;
    gMallocCalls = 0;
    gCounting = true;
    for (int block = 0; block < 20; ++block)
      h.Plug().RenderAudio(ins, c.channels, outs, c.channels, block % 2 ? 512 : 300);
    gCounting = false;
    EXPECT_EQ(gNewCalls.load(), 0);
    EXPECT_EQ(gMallocCalls.load(), 0);
  }
}

// The counting itself works: a vector's growth is seen.
TEST(RealTime, CountingSeesAnAllocation)
{
  gNewCalls = 0;
  gMallocCalls = 0;
  gCounting = true;
  std::vector<int>* v = new std::vector<int>(100);
  gCounting = false;
  delete v;
  EXPECT_GE(gNewCalls.load(), 2);
  EXPECT_GE(gMallocCalls.load(), 2); // through the wrapped malloc
}
