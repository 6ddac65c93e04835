// The audio thread allocates nothing, frees nothing, takes no lock and makes
// no system call: in steady blocks and in the events that once needed memory
// (the first block after initialisation, every latency change, the Master
// Bypass delay line, host blocks longer than any before up to 8 192 frames).
//
// How each is seen, on the thread under watch only (other threads run freely):
// - allocations: this program replaces the global allocation functions, and
//   the link wraps malloc, calloc, realloc and free where the plug-in's own
//   libraries call them;
// - locks: pthread_mutex_lock, _trylock and _timedlock and the operating
//   system stand-in's EnterCriticalSection are interposed (a critical section
//   is a mutex inside, so entering one counts once more as a mutex lock);
// - system calls: on Linux x86-64 the kernel's syscall user dispatch traps
//   every system call of the thread while the watch is on, also those the C
//   library makes inside malloc (brk, mmap, mprotect) or for a contended lock
//   (futex); the trap runs the call and counts it. Where the kernel lacks it,
//   system calls are not counted and the tests say so.

#include "HostHarness.h"

#include "Win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <thread>

#if defined(__linux__) && defined(__x86_64__)
#include <csignal>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#define VELM_SYSCALL_TRAP 1
#endif

namespace {

thread_local bool tWatched = false; // this thread is the audio thread under watch

std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
std::atomic<long> gMutexLocks{0};
std::atomic<long> gCriticalSections{0};
std::atomic<long> gSyscalls{0};
std::atomic<long> gLastSyscall{-1};

inline void CountIfWatched(std::atomic<long>& counter)
{
  if (tWatched)
    counter.fetch_add(1, std::memory_order_relaxed);
}

extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* p);

// Each allocation counts once: these take the C library's functions
// directly, not the counted wrappers.
void* CountedNew(std::size_t size)
{
  CountIfWatched(gAllocations);
  if (void* p = __real_malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align)
{
  CountIfWatched(gAllocations);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
    return p;
  throw std::bad_alloc();
}

// The next definition of an interposed function (the C library's, the
// stand-in's). Looked up on first use: no function-local static, whose guard
// may itself take a mutex.
template <class Fn>
Fn Next(std::atomic<Fn>& slot, const char* name)
{
  Fn fn = slot.load(std::memory_order_acquire);
  if (!fn)
  {
    fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (!fn)
      std::abort();
    slot.store(fn, std::memory_order_release);
  }
  return fn;
}

} // namespace

void CountedDelete(void* p) noexcept
{
  if (p)
    CountIfWatched(gFrees);
  __real_free(p);
}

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
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedDelete(p); }

extern "C" {
void* __real_calloc(std::size_t n, std::size_t size);
void* __real_realloc(void* p, std::size_t size);

void* __wrap_malloc(std::size_t size)
{
  CountIfWatched(gAllocations);
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t n, std::size_t size)
{
  CountIfWatched(gAllocations);
  return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, std::size_t size)
{
  CountIfWatched(gAllocations);
  return __real_realloc(p, size);
}
void __wrap_free(void* p)
{
  if (p)
    CountIfWatched(gFrees);
  __real_free(p);
}

namespace {
using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, const timespec*);
using SectionFn = void (*)(CRITICAL_SECTION*);
std::atomic<MutexFn> gNextLock{nullptr};
std::atomic<MutexFn> gNextTryLock{nullptr};
std::atomic<TimedMutexFn> gNextTimedLock{nullptr};
std::atomic<SectionFn> gNextEnterSection{nullptr};
} // namespace

int pthread_mutex_lock(pthread_mutex_t* m) noexcept
{
  CountIfWatched(gMutexLocks);
  return Next(gNextLock, "pthread_mutex_lock")(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) noexcept
{
  CountIfWatched(gMutexLocks);
  return Next(gNextTryLock, "pthread_mutex_trylock")(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const timespec* until) noexcept
{
  CountIfWatched(gMutexLocks);
  return Next(gNextTimedLock, "pthread_mutex_timedlock")(m, until);
}
void EnterCriticalSection(CRITICAL_SECTION* section)
{
  CountIfWatched(gCriticalSections);
  Next(gNextEnterSection, "EnterCriticalSection")(section);
}
}

#if VELM_SYSCALL_TRAP
// The trap returns through this: rt_sigreturn from inside the one range the
// dispatch always lets through. Padded so that the range holds nothing else.
extern "C" void VelmTrapReturn();
asm(R"(
  .text
  .p2align 4
  .type VelmTrapReturn, @function
VelmTrapReturn:
  movq $15, %rax
  syscall
  .skip 7, 0xcc
  .size VelmTrapReturn, .-VelmTrapReturn
)");
#endif

namespace {

#if VELM_SYSCALL_TRAP
constexpr unsigned long kTrapReturnBytes = 16;
constexpr int kDispatchOn = 1, kDispatchOff = 0; // PR_SYS_DISPATCH_ON / _OFF
constexpr int kSetSyscallUserDispatch = 59;      // PR_SET_SYSCALL_USER_DISPATCH
constexpr char kAllow = 0, kBlock = 1;           // SYSCALL_DISPATCH_FILTER_*
constexpr unsigned long kSaRestorer = 0x04000000;

volatile char gSelector = kAllow; // read by the kernel at every system call of the trapped thread

// SIGSYS from the dispatch: counts the call, then makes it with the
// registers it was given and hands back its result.
void OnTrappedSyscall(int, siginfo_t* info, void* context)
{
  gSelector = kAllow;
  gSyscalls.fetch_add(1, std::memory_order_relaxed);
  gLastSyscall.store(info->si_syscall, std::memory_order_relaxed);
  greg_t* r = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const int savedErrno = errno;
  long result = syscall(info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], r[REG_R9]);
  if (result == -1)
    result = -errno;
  errno = savedErrno;
  r[REG_RAX] = result;
  gSelector = kBlock;
}

// The kernel's own record: the C library's sigaction would put its own
// return path in place of VelmTrapReturn.
struct KernelSigaction
{
  void (*handler)(int, siginfo_t*, void*);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

// Host side, once: the handler for the whole program.
bool InstallTrapHandler()
{
  KernelSigaction action{OnTrappedSyscall, SA_SIGINFO | kSaRestorer, VelmTrapReturn, 0};
  return syscall(SYS_rt_sigaction, SIGSYS, &action, nullptr, sizeof action.mask) == 0;
}

bool TrapAvailable()
{
  static const bool available = [] {
    if (!InstallTrapHandler())
      return false;
    const bool on = prctl(kSetSyscallUserDispatch, kDispatchOn, reinterpret_cast<unsigned long>(&VelmTrapReturn),
                          kTrapReturnBytes, &gSelector) == 0;
    if (on)
      prctl(kSetSyscallUserDispatch, kDispatchOff, 0, 0, 0);
    else
      std::printf("note: this kernel has no syscall user dispatch; system calls are not counted\n");
    return on;
  }();
  return available;
}

bool StartTrap()
{
  if (!TrapAvailable() || prctl(kSetSyscallUserDispatch, kDispatchOn, reinterpret_cast<unsigned long>(&VelmTrapReturn),
                                kTrapReturnBytes, &gSelector) != 0)
    return false;
  gSelector = kBlock;
  return true;
}

void StopTrap(bool started)
{
  gSelector = kAllow;
  if (started)
    prctl(kSetSyscallUserDispatch, kDispatchOff, 0, 0, 0);
}
#else
bool TrapAvailable() { return false; }
bool StartTrap() { return false; }
void StopTrap(bool) {}
#endif

struct Counts
{
  long allocations, frees, mutexLocks, criticalSections, syscalls, lastSyscall;
  bool syscallsCounted;
};

// Runs f on this thread as the audio thread under watch.
template <class F>
Counts Watch(F&& f)
{
  gAllocations = 0;
  gFrees = 0;
  gMutexLocks = 0;
  gCriticalSections = 0;
  gSyscalls = 0;
  gLastSyscall = -1;
  const bool trapped = StartTrap();
  tWatched = true;
  f();
  tWatched = false;
  StopTrap(trapped);
  return {gAllocations.load(), gFrees.load(),    gMutexLocks.load(), gCriticalSections.load(),
          gSyscalls.load(),    gLastSyscall.load(), trapped};
}

void ExpectNothing(const Counts& c)
{
  EXPECT_EQ(c.allocations, 0) << "allocations";
  EXPECT_EQ(c.frees, 0) << "frees";
  EXPECT_EQ(c.mutexLocks, 0) << "mutex locks";
  EXPECT_EQ(c.criticalSections, 0) << "critical sections entered";
  EXPECT_EQ(c.syscalls, 0) << "system calls, the last one number " << c.lastSyscall;
}

// The host's side, itself fit for the audio thread: latency reports land in
// a fixed record (the shared test controller locks and grows a list).
class QuietController : public FakeController
{
public:
  static constexpr int kMaxReports = 16;
  explicit QuietController(double sampleRate) : FakeController(sampleRate) {}
  AAX_Result SetSignalLatency(int32_t numSamples) override
  {
    const int n = mCount.load(std::memory_order_relaxed);
    if (n < kMaxReports)
      mReports[n] = numSamples;
    mCount.store(n + 1, std::memory_order_relaxed);
    return AAX_SUCCESS;
  }
  std::vector<int32_t> Reports() const { return {mReports, mReports + std::min(mCount.load(), kMaxReports)}; }

private:
  int32_t mReports[kMaxReports] = {};
  std::atomic<int> mCount{0};
};

// What the host does between two blocks (on its own thread, not watched).
enum EHostAction
{
  kNothing,
  kSetOversampling,
  kSetBypass,
  kSetMasterBypass,
};

struct Step
{
  EHostAction action;
  double value;
  int frames; // then one host block of this many frames, watched
};

// One instance driven block by block; every buffer is made before any block.
class Instance
{
public:
  static constexpr int kMaxFrames = 8192;

  explicit Instance(int channels) : mChannels(channels)
  {
    mPlug->Initialize(&mController);
    for (int c = 0; c < 2; ++c)
    {
      mIn[c] = Noise(kMaxFrames, 0.5f, static_cast<uint32_t>(c + 1));
      mOut[c].assign(kMaxFrames, 0.0f);
    }
  }

  VELM& Plug() { return *mPlug; }
  std::vector<int32_t> LatencyReports() const { return mController.Reports(); }

  void Host(EHostAction action, double value)
  {
    switch (action)
    {
    case kNothing: break;
    case kSetOversampling: Set(kParamOversampling, value); break;
    case kSetBypass: Set(kParamBypass, value); break;
    case kSetMasterBypass: mPlug->SetParameterNormalizedValue(iplug::IPlugAAX::kMasterBypassID, value); break;
    }
  }
  void Set(int paramIdx, double value)
  {
    mPlug->ParamAt(paramIdx)->Set(value);
    mPlug->OnParamChange(paramIdx, iplug::kSourceHost);
  }

  // Audio thread.
  void Render(int frames)
  {
    const float* ins[2] = {mIn[0].data(), mIn[1].data()};
    float* outs[2] = {mOut[0].data(), mOut[1].data()};
    mPlug->RenderAudio(ins, mChannels, outs, mChannels, frames);
  }

private:
  QuietController mController{48000.0}; // outlives the plug-in, which releases it
  PluginPtr mPlug = MakePlugin();
  int mChannels;
  std::vector<float> mIn[2], mOut[2];
};

} // namespace

// Every block is watched, from the first one after initialisation on; each
// case checks that its events did happen (the latency reports, the grown
// block size).
TEST(RealTime, BlocksAndTheirEventsAllocateLockAndCallNothing)
{
  struct Case
  {
    const char* name;
    int channels;
    std::vector<Step> before; // host thread, not watched
    std::vector<Step> steps;
    std::vector<int32_t> latencies;
    int blockSize;
  };
  const Case cases[] = {
    {"first block, stereo", 2, {}, {{kNothing, 0, 512}}, {16}, 512},
    {"first block, mono, oversampled", 1, {{kSetOversampling, 1, 0}}, {{kNothing, 0, 512}}, {80}, 512},
    {"first block, 4 096 frames", 2, {}, {{kNothing, 0, 4096}}, {16}, 4096},
    {"Oversampling on, then off",
     2,
     {},
     {{kNothing, 0, 512}, {kSetOversampling, 1, 512}, {kSetOversampling, 0, 300}, {kSetOversampling, 1, 64}},
     {16, 80, 16, 80},
     512},
    {"Bypass off and on, oversampled",
     2,
     {{kSetOversampling, 1, 0}},
     {{kNothing, 0, 512}, {kSetBypass, 0, 512}, {kSetBypass, 1, 512}, {kSetBypass, 0, 100}},
     {80, 0, 80, 0},
     512},
    {"Master Bypass on at 80 samples, then off",
     2,
     {{kSetOversampling, 1, 0}},
     {{kNothing, 0, 512}, {kSetMasterBypass, 1, 512}, {kNothing, 0, 300}, {kSetMasterBypass, 0, 512}},
     {80},
     512},
    {"4 096 and 8 192 frames after 512",
     2,
     {},
     {{kNothing, 0, 512}, {kNothing, 0, 512}, {kNothing, 0, 4096}, {kNothing, 0, 1000}, {kNothing, 0, 8192}},
     {16},
     8192},
    {"8 192 frames under Master Bypass, mono",
     1,
     {{kSetOversampling, 1, 0}},
     {{kNothing, 0, 512}, {kSetMasterBypass, 1, 8192}},
     {80},
     8192},
    {"steady blocks, every setting",
     2,
     {{kNothing, 0, 512}},
     {{kSetOversampling, 1, 512}, {kNothing, 0, 300},     {kNothing, 0, 512}, {kSetBypass, 0, 512},
      {kNothing, 0, 300},         {kSetBypass, 1, 512},    {kSetMasterBypass, 1, 300}, {kNothing, 0, 512}},
     {16, 80, 0, 80},
     512},
  };
#if VELM_SANITIZED
  // The sanitizers' runtime makes system calls of its own (a pipe and a
  // write) the first time it checks a dynamic type: one block of a throwaway
  // instance lets it do so before anything is watched.
  Instance(2).Render(512);
#endif
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Instance instance(c.channels);
    instance.Set(kParamHighMidGain, 6.0);
    for (const Step& s : c.before)
    {
      instance.Host(s.action, s.value);
      if (s.frames)
        instance.Render(s.frames);
    }
    for (const Step& s : c.steps)
    {
      SCOPED_TRACE(s.frames);
      instance.Host(s.action, s.value);
      ExpectNothing(Watch([&] { instance.Render(s.frames); }));
    }
    EXPECT_EQ(instance.LatencyReports(), c.latencies);
    EXPECT_EQ(instance.Plug().GetBlockSize(), c.blockSize);
  }
}

// The watch sees each thing it counts, and only on the watched thread.
TEST(RealTime, WatchSeesWhatItCounts)
{
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long pid = 0;

  const Counts c = Watch([&] {
    std::vector<int>* volatile vector = new std::vector<int>(100); // the vector and its storage
    delete vector;
    void* volatile p = std::malloc(16); // through the wrapped malloc; volatile keeps the pair
    std::free(p);
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    if (pthread_mutex_trylock(&mutex) == 0)
      pthread_mutex_unlock(&mutex);
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
#if VELM_SYSCALL_TRAP
    pid = syscall(SYS_getpid);
#endif
  });
  EXPECT_EQ(c.allocations, 3);
  EXPECT_EQ(c.frees, 3);
  EXPECT_EQ(c.mutexLocks, 3); // the lock, the try and the section's own mutex
  EXPECT_EQ(c.criticalSections, 1);
#if VELM_SYSCALL_TRAP
  EXPECT_EQ(pid, static_cast<long>(getpid())); // a trapped call still gives its result
#endif
  if (c.syscallsCounted)
  {
    EXPECT_EQ(c.syscalls, 1);
  }

  // Another thread allocates and locks while the watch is on: not counted.
  // The two threads meet by spinning, which makes no system call.
  std::atomic<int> phase{0};
  std::thread other([&] {
    while (phase.load() != 1)
    {
    }
    std::vector<int> v(100);
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    phase.store(2);
  });
  const Counts quiet = Watch([&] {
    phase.store(1);
    while (phase.load() != 2)
    {
    }
  });
  other.join();
  EXPECT_EQ(quiet.allocations, 0);
  EXPECT_EQ(quiet.frees, 0);
  EXPECT_EQ(quiet.mutexLocks, 0);
  EXPECT_EQ(quiet.syscalls, 0);
  DeleteCriticalSection(&section);
  pthread_mutex_destroy(&mutex);
  if (!TrapAvailable())
    GTEST_SKIP() << "this kernel has no syscall user dispatch: system calls are not counted";
}
