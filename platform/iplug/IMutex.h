#pragma once
// A lock over the operating system's critical section, and a guard that
// leaves it when it goes out of scope (also while an exception passes).

#include "Win.h"

namespace iplug {

class IMutex
{
public:
  IMutex() { InitializeCriticalSection(&mSection); }
  ~IMutex() { DeleteCriticalSection(&mSection); }
  IMutex(const IMutex&) = delete;
  IMutex& operator=(const IMutex&) = delete;

  void Enter() { EnterCriticalSection(&mSection); }
  void Leave() { LeaveCriticalSection(&mSection); }

private:
  CRITICAL_SECTION mSection{};
};

class IMutexGuard
{
public:
  explicit IMutexGuard(IMutex& mutex) : mMutex(mutex) { mMutex.Enter(); }
  ~IMutexGuard() { mMutex.Leave(); }
  IMutexGuard(const IMutexGuard&) = delete;
  IMutexGuard& operator=(const IMutexGuard&) = delete;

private:
  IMutex& mMutex;
};

} // namespace iplug
