#pragma once
// The editor's images and font, compiled into the plug-in library.

// Registers them as the resources of the module with this handle; the load
// hook calls it with the library's module handle before any editor opens.
void RegisterEmbeddedResources(void* moduleHandle);
