#include "ModuleHandle.h"

// Null until the load hook keeps the real handle. A program that links the
// library's entry points gets their definition instead of this one, which
// stays in the archive; programs without them (tests) set it themselves.
void* gModuleHandle = nullptr;
