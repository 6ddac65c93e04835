#pragma once
// The framework's API base: the 20 ms UI-thread timer, the queue of host-side
// parameter changes for the editor, and edits from the editor to the host.

#include "IPluginBase.h"
#include "Win.h"

#include <atomic>
#include <memory>

namespace iplug {

class IPlugAPIBase : public IPluginBase
{
public:
  static constexpr unsigned kTimerIntervalMs = 20;

  explicit IPlugAPIBase(const IConfigRecord& config);
  ~IPlugAPIBase() override;

  // UI thread: a control's edit: stored, told to the host, handled.
  void SetParamFromEditor(int paramIdx, double normalizedValue) override;
  void SetParamValueFromEditor(int paramIdx, double value) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { InformHostOfParamGesture(paramIdx, true); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { InformHostOfParamGesture(paramIdx, false); }

  bool HasEditor() const { return mHasEditor; }
  bool HostCanResize() const { return mHostCanResize; }

  // Host thread: marks a parameter whose value changed from the host side,
  // for the editor's controls at the next timer tick. Lock-free.
  void QueueParamChangeToUI(int paramIdx);
  // UI thread: the timer's work; public so a host loop or a test can tick it.
  void OnTimer();
  // Any thread: stops the 20 ms timer for good. A tick that the creating thread
  // is running meanwhile ends before this returns, unless the caller is that
  // tick itself. Runs before the object's destruction begins when the host
  // releases it (and again, doing nothing, in the destructor).
  void StopTimer();

protected:
  // An edit's value in the parameter's unit: stored (constrained), told to
  // the host as the stored value's normalised place, handled.
  void ApplyParamValueFromUI(int paramIdx, double value);
  // Tells the host a parameter's new normalised value (automation records it).
  virtual void TellHostParamValue(int paramIdx, double normalizedValue) { (void)paramIdx, (void)normalizedValue; }
  virtual void InformHostOfParamGesture(int paramIdx, bool begin) { (void)paramIdx, (void)begin; }
  // Moves queued host-side changes, and what the last state restore asked of
  // an open editor, on to the editor.
  void DrainQueuesOnTimer();
  // The timer's last call, after the queues are drained; does nothing unless overridden.
  virtual void OnIdle() {}

private:
  static void TimerProc(void* self, UINT_PTR timerId);

  bool mHasEditor;
  bool mHostCanResize;
  std::atomic<UINT_PTR> mTimerId{0};
  std::unique_ptr<std::atomic<bool>[]> mParamChangedFromHost;
};

} // namespace iplug
