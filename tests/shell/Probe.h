#pragma once
// What the construction probe of the test build has seen, process-wide.

#include "ConstructionProbe.h"

#include <atomic>

struct ProbeCounts
{
  std::atomic<int> begun{0};
  std::atomic<int> ended{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> inside{0};    // constructor bodies running right now
  std::atomic<int> maxInside{0}; // the most that ever ran at once
  // Microseconds each constructor body waits after it begins, to widen the
  // window in which an unguarded second construction would overlap.
  std::atomic<int> holdMicros{0};

  void Reset()
  {
    begun = ended = destroyed = inside = maxInside = 0;
    holdMicros = 0;
  }
};

ProbeCounts& Probe();
