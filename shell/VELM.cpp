#include "VELM.h"

VELM::VELM()
  : iplug::IEditorDelegate(kParamCount)
{
  DeclareParameters();
  SetStartValues();
}
