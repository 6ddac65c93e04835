#include "Win.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <poll.h>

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

struct EventSource
{
  UINT_PTR mId;
  std::thread::id mThread;
  int mFd;
  EVENTPROC mCallback;
  void* mUserData;
};

// A timer callback in progress: KillTimer from another thread waits for it.
struct RunningTimer
{
  UINT_PTR mId;
  std::thread::id mThread;
};

// Timers and event sources share one id space, so an id names one of them.
struct TimerTable
{
  std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<EventSource> mSources;
  std::vector<RunningTimer> mRunning; // nested loops may run one timer more than once
  std::condition_variable mTimerDone; // a running callback returned
  UINT_PTR mNextId = 1;
};

bool RunningElsewhere(const TimerTable& table, UINT_PTR timerId, std::thread::id self)
{
  return std::any_of(table.mRunning.begin(), table.mRunning.end(),
                     [&](const RunningTimer& r) { return r.mId == timerId && r.mThread != self; });
}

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
  std::unique_lock<std::mutex> lock(table.mMutex);
  const auto it = std::find_if(table.mTimers.begin(), table.mTimers.end(),
                               [timerId](const Timer& t) { return t.mId == timerId; });
  if (it == table.mTimers.end())
    return 0;
  table.mTimers.erase(it);
  // A callback of this timer that another thread is running ends before the
  // caller may free what it uses. One on this thread's own stack (the callback
  // killing its timer) is not waited for: it can only end after this returns.
  const auto self = std::this_thread::get_id();
  table.mTimerDone.wait(lock, [&] { return !RunningElsewhere(table, timerId, self); });
  return 1;
}

UINT_PTR AddEventSource(int fd, EVENTPROC callback, void* userData)
{
  if (fd < 0 || !callback)
    return 0;
  TimerTable& table = Timers();
  std::lock_guard<std::mutex> lock(table.mMutex);
  const UINT_PTR id = table.mNextId++;
  table.mSources.push_back({id, std::this_thread::get_id(), fd, callback, userData});
  return id;
}

int RemoveEventSource(UINT_PTR sourceId)
{
  TimerTable& table = Timers();
  std::lock_guard<std::mutex> lock(table.mMutex);
  const auto it = std::find_if(table.mSources.begin(), table.mSources.end(),
                               [sourceId](const EventSource& s) { return s.mId == sourceId; });
  if (it == table.mSources.end())
    return 0;
  table.mSources.erase(it);
  return 1;
}

int PumpMessages(int maxWaitMs)
{
  TimerTable& table = Timers();
  const auto self = std::this_thread::get_id();
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, maxWaitMs));
  int ran = 0;
  std::vector<pollfd> fds;
  std::vector<UINT_PTR> fdIds;
  for (;;)
  {
    // Find this thread's earliest timer and run it if due; otherwise wait on
    // this thread's event sources until the timer or the deadline is due.
    UINT_PTR dueId = 0;
    TIMERPROC callback = nullptr;
    void* userData = nullptr;
    Clock::time_point next = deadline;
    fds.clear();
    fdIds.clear();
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
          table.mRunning.push_back({dueId, self});
        }
        next = std::min(next, t.mDue);
      }
      if (!dueId)
        for (const EventSource& s : table.mSources)
          if (s.mThread == self)
          {
            fds.push_back({s.mFd, POLLIN, 0});
            fdIds.push_back(s.mId);
          }
    }
    if (dueId)
    {
      callback(userData, dueId);
      {
        std::lock_guard<std::mutex> lock(table.mMutex);
        const auto running = std::find_if(table.mRunning.begin(), table.mRunning.end(),
                                          [&](const RunningTimer& r) { return r.mId == dueId && r.mThread == self; });
        if (running != table.mRunning.end())
          table.mRunning.erase(running);
      }
      table.mTimerDone.notify_all();
      ++ran;
      continue;
    }

    // After callbacks have run, only look at what is ready now.
    const auto now = Clock::now();
    int timeoutMs = 0;
    if (ran == 0 && now < next)
      timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
    const int ready = poll(fds.empty() ? nullptr : fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR)
      return ran;
    for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
    {
      const short events = fds[i].revents;
      if (!events)
        continue;
      EVENTPROC sourceCallback = nullptr;
      void* sourceUserData = nullptr;
      {
        // A callback run before this one may have removed the source.
        std::lock_guard<std::mutex> lock(table.mMutex);
        const auto it = std::find_if(table.mSources.begin(), table.mSources.end(),
                                     [&](const EventSource& s) { return s.mId == fdIds[i]; });
        if (it == table.mSources.end())
          continue;
        if (events & POLLNVAL)
        {
          // The descriptor was closed without removing its source: it can never
          // become readable again, and polling it would wake at once forever.
          table.mSources.erase(it);
          continue;
        }
        sourceCallback = it->mCallback;
        sourceUserData = it->mUserData;
      }
      sourceCallback(sourceUserData, fds[i].fd);
      ++ran;
    }
    if (ran > 0 || Clock::now() >= deadline)
      return ran;
  }
}
}
