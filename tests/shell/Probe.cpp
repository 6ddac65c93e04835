/*
 * Counts constructions begun, ended and destroyed in one process-wide record, tracks overlapping
 * constructor bodies and their peak, and can stall each begin.
 */
#include "Probe.h"

#include <chrono>
#include <thread>

ProbeCounts& Probe()
{
  static ProbeCounts counts;
  return counts;
}

void VelmConstructionProbe(EConstructionEvent event)
{
  ProbeCounts& p = Probe();
  switch (event)
  {
  case kConstructionBegins:
  {
    p.begun.fetch_add(1);
    const int now = p.inside.fetch_add(1) + 1;
    int seen = p.maxInside.load();
    // Retries until maxInside is at least now; a failed exchange reloads seen.
    while (now > seen && !p.maxInside.compare_exchange_weak(seen, now)) {}
    if (const int micros = p.holdMicros.load())
      std::this_thread::sleep_for(std::chrono::microseconds(micros));
    break;
  }
  case kConstructionEnds:
    p.inside.fetch_sub(1);
    p.ended.fetch_add(1);
    break;
  case kDestroyed: p.destroyed.fetch_add(1); break;
  }
}
