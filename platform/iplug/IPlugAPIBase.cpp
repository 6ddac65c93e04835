/*
 * Holds the layer between the plug-in and the host's editor. The constructor makes one atomic flag
 * per parameter and starts a 20 ms timer. Host-side changes set those flags, and each timer tick
 * clears them and pushes the current values into the editor's controls before calling OnIdle. An
 * edit from the editor is stored first, then told to the host, then handled, in that order.
 */
#include "IPlugAPIBase.h"

#include <cmath>

namespace iplug {

// A negative parameter count gives an empty flag array; the trailing "()" starts every flag as
// false.
IPlugAPIBase::IPlugAPIBase(const IConfigRecord& config)
  : IPluginBase(config.mNumParams, config.mNumPresets)
  , mHasEditor(config.mHasEditor)
  , mHostCanResize(config.mHostCanResize)
  , mParamChangedFromHost(new std::atomic<bool>[static_cast<size_t>(config.mNumParams > 0 ? config.mNumParams : 0)]())
{
  SetIdentity(config);
  SetInitialEditorSize(config.mInitialEditorWidth, config.mInitialEditorHeight);
  SetSizeConstraints(config.mEditorMinWidth, config.mEditorMaxWidth, config.mEditorMinHeight, config.mEditorMaxHeight);
  // The timer's callbacks run in the message loop of the constructing thread.
  mTimerId.store(SetTimer(kTimerIntervalMs, &IPlugAPIBase::TimerProc, this), std::memory_order_release);
}

IPlugAPIBase::~IPlugAPIBase()
{
  // Already stopped when the host released the object; a plug-in destroyed
  // by other means has its timer stopped only here.
  StopTimer();
}

void IPlugAPIBase::StopTimer()
{
  // The exchange lets only the first caller see the id, so a second call, such as the
  // destructor's, does nothing.
  if (const UINT_PTR id = mTimerId.exchange(0, std::memory_order_acq_rel))
    KillTimer(id);
}

void IPlugAPIBase::TimerProc(void* self, UINT_PTR)
{
  // self is the this that the constructor passed to SetTimer.
  static_cast<IPlugAPIBase*>(self)->OnTimer();
}

void IPlugAPIBase::OnTimer()
{
  DrainQueuesOnTimer();
  OnIdle();
}

void IPlugAPIBase::QueueParamChangeToUI(int paramIdx)
{
  // An index outside the parameters is ignored.
  if (paramIdx >= 0 && paramIdx < NParams())
    mParamChangedFromHost[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
}

void IPlugAPIBase::DrainQueuesOnTimer()
{
  if (!mHasEditor)
    return;
  // The restore's editor work runs before the queued values are pushed to the controls.
  RunEditorWorkFromRestore();
  for (int i = 0; i < NParams(); ++i)
    if (mParamChangedFromHost[static_cast<size_t>(i)].exchange(false, std::memory_order_acq_rel))
      PushParamValueToControls(i, ParamAt(i)->CurrentValue(), false);
}

void IPlugAPIBase::SetParamFromEditor(int paramIdx, double normalizedValue)
{
  // An unknown index does nothing; the normalised value is converted to the parameter's unit
  // first.
  if (const IParam* param = ParamAt(paramIdx))
    ApplyParamValueFromUI(paramIdx, param->FromNormalized(normalizedValue));
}

void IPlugAPIBase::SetParamValueFromEditor(int paramIdx, double value) { ApplyParamValueFromUI(paramIdx, value); }

void IPlugAPIBase::ApplyParamValueFromUI(int paramIdx, double value)
{
  IParam* param = ParamAt(paramIdx);
  if (!param || std::isnan(value))
    return; // nothing stored, nothing told
  param->Set(value);
  // The host gets the normalised form of the value after Set has constrained it, not the value
  // that was asked for.
  TellHostParamValue(paramIdx, param->NormalizedFromValue());
  OnParamChange(paramIdx, kSourceUI, -1);
}

} // namespace iplug
