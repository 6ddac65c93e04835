#pragma once
// The component interfaces every host-facing object speaks: interface
// identifiers, the unknown interface and a reference-counting base.

#include <atomic>
#include <cstdint>
#include <cstring>

using ACFRESULT = int32_t;
constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
constexpr ACFRESULT ACF_E_INVALIDARG = static_cast<ACFRESULT>(0x80070057u);
constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

struct acfIID
{
  uint32_t mData1;
  uint16_t mData2;
  uint16_t mData3;
  uint8_t mData4[8];
  bool operator==(const acfIID& other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};

class IACFUnknown
{
public:
  virtual ACFRESULT QueryInterface(const acfIID& iid, void** interfaceOut) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  virtual ~IACFUnknown() = default;
};

inline constexpr acfIID IID_IACFUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Reference counting for objects handed to a host: starts at one reference;
// Release at zero deletes the whole object through its virtual destructor.
// The objects alive in one module are counted, so that the module can tell
// its host whether it may be unloaded.
class CACFUnknown
{
public:
  CACFUnknown() { sActiveObjects.fetch_add(1, std::memory_order_relaxed); }
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;
  // Pure: a CACFUnknown is always the base of the object that Release deletes.
  virtual ~CACFUnknown() = 0;

  static int32_t ActiveObjects() { return sActiveObjects.load(std::memory_order_relaxed); }

  uint32_t AddRefCount() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t ReleaseCount()
  {
    const uint32_t left = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
    {
      OnFinalRelease();
      delete this;
    }
    return left;
  }
  uint32_t RefCount() const { return mRefCount.load(std::memory_order_relaxed); }

protected:
  // Runs once, on the thread that released the last reference, while the whole
  // object still exists and before any of its destructors: an object whose
  // work runs on other threads (a timer) stops that work here.
  virtual void OnFinalRelease() {}

private:
  std::atomic<uint32_t> mRefCount{1};
  static inline std::atomic<int32_t> sActiveObjects{0};
};

inline CACFUnknown::~CACFUnknown()
{
  sActiveObjects.fetch_sub(1, std::memory_order_relaxed);
}
