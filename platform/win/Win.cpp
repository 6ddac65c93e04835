#include "Win.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer
{
  UINT_PTR mId;
  std::thread::id mThread;
  std::chrono::milliseconds mInterval;
  Clock::time_point mDue;
  TIMERPROC mCallback;
  void* mUserData;
};

struct TimerTable
{
  std::mutex mMutex;
  std::vector<Timer> mTimers;
  UINT_PTR mNextId = 1;
};

TimerTable& Timers()
{
  static TimerTable table;
  return table;
}

} // namespace

extern "C" {

void InitializeCriticalSection(CRITICAL_SECTION* section)
{
  section->mImpl = new std::recursive_mutex; // Win32 sections may be re-entered by their owner
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
  static_cast<std::recursive_mutex*>(section->mImpl)->lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
  static_cast<std::recursive_mutex*>(section->mImpl)->unlock();
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
  delete static_cast<std::recursive_mutex*>(section->mImpl);
  section->mImpl = nullptr;
}

UINT_PTR SetTimer(unsigned intervalMs, TIMERPROC callback, void* userData)
{
  if (!callback)
    return 0;
  TimerTable& table = Timers();
  std::lock_guard<std::mutex> lock(table.mMutex);
  const auto interval = std::chrono::milliseconds(std::max(1u, intervalMs));
  const UINT_PTR id = table.mNextId++;
  table.mTimers.push_back({id, std::this_thread::get_id(), interval, Clock::now() + interval, callback, userData});
  return id;
}

int KillTimer(UINT_PTR timerId)
{
  TimerTable& table = Timers();
  std::lock_guard<std::mutex> lock(table.mMutex);
  const auto it = std::find_if(table.mTimers.begin(), table.mTimers.end(),
                               [timerId](const Timer& t) { return t.mId == timerId; });
  if (it == table.mTimers.end())
    return 0;
  table.mTimers.erase(it);
  return 1;
}

int PumpMessages(int maxWaitMs)
{
  TimerTable& table = Timers();
  const auto self = std::this_thread::get_id();
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, maxWaitMs));
  int ran = 0;
  for (;;)
  {
    // Find this thread's earliest timer; run it if due, else sleep toward it.
    UINT_PTR dueId = 0;
    TIMERPROC callback = nullptr;
    void* userData = nullptr;
    Clock::time_point next = deadline;
    {
      std::lock_guard<std::mutex> lock(table.mMutex);
      const auto now = Clock::now();
      for (Timer& t : table.mTimers)
      {
        if (t.mThread != self)
          continue;
        if (t.mDue <= now && !dueId)
        {
          dueId = t.mId;
          callback = t.mCallback;
          userData = t.mUserData;
          t.mDue = now + t.mInterval;
        }
        next = std::min(next, t.mDue);
      }
    }
    if (dueId)
    {
      callback(userData, dueId);
      ++ran;
      continue;
    }
    if (ran > 0 || Clock::now() >= deadline)
      return ran;
    std::this_thread::sleep_until(std::min(next, deadline));
  }
}
}
