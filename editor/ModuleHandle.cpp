#include "AAX_Exports.h"

// The module handle for programs that link the plug-in's code without the
// library's entry points (tests): null unless the program sets it. The plug-in
// library links the entry points' objects, whose definition (kept by the load
// hook) comes first, so the linker never takes this one from the archive.
void* gModuleHandle = nullptr;
