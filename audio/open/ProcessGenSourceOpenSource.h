#pragma once
// Opens any sound file: the readers chosen by the file's extension first,
// then decoder programs and jobs that write a temporary file, then FFmpeg's
// decoders in this process (on a thread of their own, so a stop is seen at
// once), then the media-input subsystem's source manager. The two variants
// differ in where decode jobs run (directly in the job, or under a progress
// dialog over the caller's window) and in how often they may ask the user.
//
// source receives the result (on failure the last attempt's error source);
// quiet suppresses every failure text; a work path that names an existing
// folder's file puts the temporary file in that folder. Results: 0 open, 1
// stopped or cancelled, 2 every attempt failed.

#include "LGenSourceOpenInterfaceGUI.h"
#include "LGenSourceOpenInterfaceProcess.h"
#include "LSoundSource.h"

template <class Interface>
LProcessResult ProcessGenSourceOpenSource(LSoundSource& source, const char* path, Interface& openInterface,
                                          bool quiet, const char* workPath);

// The job variant: decode jobs run in the job, the interactive flag stays set.
template <>
LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceProcess>(LSoundSource&, const char*,
                                                                         LGenSourceOpenInterfaceProcess&, bool,
                                                                         const char*);
// The window variant, on the main thread: decode jobs run under progress
// dialogs, and one dialog or error box uses the caller's flag up.
template <>
LProcessResult ProcessGenSourceOpenSource<LGenSourceOpenInterfaceGUI>(LSoundSource&, const char*,
                                                                     LGenSourceOpenInterfaceGUI&, bool, const char*);

// Status texts of the in-process decode wait.
constexpr const char* kDecodingAudioFileText = "Decoding Audio File";
constexpr const char* kOpeningSourceFileText = "Opening source file...";
constexpr unsigned kDecodeOpenPollMs = 100;
