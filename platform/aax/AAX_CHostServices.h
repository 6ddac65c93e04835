#pragma once
// The host's services as the library sees them: set at start-up from what the
// host supplies, dropped at shut-down. Without them every call does nothing.

#include "AAX_IACFDescription.h"

class AAX_CHostServices
{
public:
  // Host thread, at start-up and shut-down; takes a reference to services (may be null).
  static void Set(AAX_IACFHostServices* services);
  static AAX_Result ReportAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags);
  static AAX_Result Trace(int32_t priority, const char* message);
};

// Trace priorities.
enum : int32_t
{
  AAX_eTracePriorityHost_Critical = 0,
  AAX_eTracePriorityHost_Normal = 2
};
