#pragma once
// Seen only by test builds (VELM_CONSTRUCTION_PROBE defined): the plug-in
// class reports where its constructor's body begins and ends and that its
// destructor ran, so a test can watch creations on several threads and count
// destructions. The test executable defines the function.

enum EConstructionEvent
{
  kConstructionBegins,
  kConstructionEnds,
  kDestroyed
};

void VelmConstructionProbe(EConstructionEvent event);
