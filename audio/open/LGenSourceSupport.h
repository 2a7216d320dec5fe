#pragma once
// Which extensions the system reads and writes, the install-on-demand
// component that decodes or encodes each, and the raw-format prompt shown
// before a job opens a headerless file. Extensions come with their dot and
// are compared without regard to case.

#include "LProcessInterface.h"

// The dispatcher is offered files of this extension.
bool LGenSourceIsSupported(const char* extension);
// Recordings and conversions may be written with this extension; for the
// formats written by an encoder component, only when the component is
// installed or is installed now (any prompt over the window).
bool LGenSinkIsSupported(const char* extension, void* window);

// The decoder and encoder component of an extension, or "" (buffers of at
// least kComponentNameBytes).
constexpr int kComponentNameBytes = 10;
void LGenSourceGetComponentName(char* name, const char* extension);
void LGenSinkGetComponentName(char* name, const char* extension);

// Before a job opens a ".vox", ".raw" or ".snd" file with the interactive
// flag set: clears the flag and shows the raw settings dialog over the
// window. 1 when it was cancelled, else 0.
LProcessResult LGenSourceOpenPrompt(const char* path, bool& interactive, void* window);
