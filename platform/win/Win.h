#pragma once
// Our stand-in for the few operating-system calls the framework and the
// plug-in use: critical sections, window-less timers and window event sources
// whose callbacks run in the message loop of the thread that set them up.
// Built as one shared library so that the host and every plug-in library see
// the same loop.

#include <cstdint>

#if defined(__GNUC__)
#define VELM_OS_API __attribute__((visibility("default")))
#else
#define VELM_OS_API
#endif

extern "C" {

struct CRITICAL_SECTION
{
  void* mImpl; // owned by the calls below; null before Initialize and after Delete
};

VELM_OS_API void InitializeCriticalSection(CRITICAL_SECTION* section);
VELM_OS_API void EnterCriticalSection(CRITICAL_SECTION* section);
VELM_OS_API void LeaveCriticalSection(CRITICAL_SECTION* section);
VELM_OS_API void DeleteCriticalSection(CRITICAL_SECTION* section);

using UINT_PTR = uintptr_t;
using TIMERPROC = void (*)(void* userData, UINT_PTR timerId);

// Sets a timer of the calling thread that fires every intervalMs; returns its
// id (never 0) or 0 on failure. The callback runs only inside PumpMessages on
// the same thread.
VELM_OS_API UINT_PTR SetTimer(unsigned intervalMs, TIMERPROC callback, void* userData);
// Any thread; after it returns the callback of that timer does not start
// again, and a callback of it that another thread was running has returned
// (one running on the calling thread, which is killing its own timer, is not
// waited for). Returns 1, or 0 for an id that names no timer.
VELM_OS_API int KillTimer(UINT_PTR timerId);

using EVENTPROC = void (*)(void* userData, int fd);

// Registers a source of window events of the calling thread: a file
// descriptor (a display connection) whose callback runs inside PumpMessages on
// the same thread whenever the descriptor is readable. The callback must read
// what is waiting. Returns the source's id (never 0) or 0 for a negative
// descriptor or a null callback.
VELM_OS_API UINT_PTR AddEventSource(int fd, EVENTPROC callback, void* userData);
// Any thread; after it returns the callback of that source does not start again.
VELM_OS_API int RemoveEventSource(UINT_PTR sourceId);

// The calling thread's message loop: runs every due timer of this thread and
// the callback of every readable event source of this thread, waiting at most
// maxWaitMs for the first of them. Returns the number of callbacks run.
VELM_OS_API int PumpMessages(int maxWaitMs);
}
