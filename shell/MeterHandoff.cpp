// UI side of the meter hand-off. Block processing stores the newest meter
// value in mMeterSlot once per block; the framework's 20 ms timer tick ends
// here on the UI thread. The audio thread never touches the editor.

#include "VELM.h"

void VELM::OnIdle()
{
  const double meter = mMeterSlot;
  // Plain value: the framework normalises it through the meter channel's
  // range 0..1 and clamps it; the parameter's stored value stays as it is.
  if (EditorIsOpen())
    PushParamValueToControls(kParamMeter, meter, false);
}
