#pragma once
// The plug-in library's module handle (its load address), kept by the
// library's load hook before any entry point runs. The editor hands it to each
// graphics context, which finds the embedded images and font through it.
extern void* gModuleHandle;
