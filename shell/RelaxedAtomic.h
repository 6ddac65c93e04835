#pragma once
// A value shared between a writer on a host or UI thread and the audio thread:
// each access is one whole, lock-free load or store; no ordering between
// different values is implied.

#include <atomic>

template <typename T>
class RelaxedAtomic
{
public:
  static_assert(std::atomic<T>::is_always_lock_free);

  constexpr RelaxedAtomic(T value = T{}) noexcept : mValue(value) {}
  RelaxedAtomic(const RelaxedAtomic&) = delete;
  RelaxedAtomic& operator=(const RelaxedAtomic&) = delete;

  RelaxedAtomic& operator=(T value) noexcept
  {
    mValue.store(value, std::memory_order_relaxed);
    return *this;
  }
  operator T() const noexcept { return mValue.load(std::memory_order_relaxed); }
  T Load() const noexcept { return mValue.load(std::memory_order_relaxed); }

private:
  std::atomic<T> mValue;
};
