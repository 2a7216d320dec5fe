#pragma once
// The readers and services that the open-any-sound-file dispatcher reaches in
// layers above it or beside it: one table of entry points that each owning
// layer fills in at start-up (LGenSourceSetOpeners) before any file is
// opened. An entry that nobody installed answers "not available": a reader
// returns an error source with status 5 (a reader this build does not
// have), a decode job returns 2, and the dispatcher goes on to its next step.

#include "LDS2DecodeData.h"
#include "LGenSourceRawFormat.h"
#include "LPCDartDecode.h"
#include "LProcessInterface.h"
#include "LSoundSource.h"

#include <functional>

// A decode job as the window layer runs it under a progress dialog.
using LGenSourceDecodeJob = std::function<LProcessResult(LProcessInterface&)>;

struct LGenSourceOpeners {
    // Headerless PCM or ADPCM ("raw", "VOX") in the given format.
    LSoundSource (*openRaw)(const char* path, const LGenSourceRawFormat& format);
    // Creative ".voc"; status 5 for the other kind of ".voc" file.
    LSoundSource (*openVoc)(const char* path);
    // Standard MIDI files rendered to sound; the job receives the progress.
    LSoundSource (*openMIDI)(const char* path, LProcessInterface& job);
    // Dictation formats. A damaged MOH file fails with its reason given to the job.
    LSoundSource (*openMOH)(const char* path, LProcessInterface& job);
    LSoundSource (*openDCT)(LProcessInterface& job, const char* path);
    LProcessResult (*decodeDart)(LProcessInterface& job, LPCDartDecode& data);
    LProcessResult (*decodeDS2)(LProcessInterface& job, LDS2DecodeData& data);
    // The media-input subsystem's source manager: installs FFmpeg and the
    // stream's decoder component when needed, opens the file and returns a
    // source over its default sound stream, ready to read.
    LSoundSource (*openMediaInputSound)(LProcessInterface& job, const char* path);

    // Window framework. The raw settings dialog over a window edits the
    // format and stores it in the section; false when cancelled. Without a
    // window layer nothing is shown and the stored format is used.
    bool (*rawSettingsDialog)(void* window, LGenSourceRawFormat& format, const char* section);
    // An error box over a window (without a window layer: standard error).
    void (*showErrorBox)(void* window, const char* text);
    // Runs a decode job under a progress dialog with the caption over the
    // window and returns its result (without a window layer: unwatched).
    LProcessResult (*runDecodeDialog)(void* window, const char* caption, const LGenSourceDecodeJob& job);
};

// The readers of this tree; the media-input manager and the window
// framework's hooks answer "not available" until their layers install them.
LGenSourceOpeners LGenSourceDefaultOpeners();
// The installed table (the defaults until something is installed).
const LGenSourceOpeners& LGenSourceGetOpeners();
// Installs a whole table; a null entry keeps the default. Call at start-up,
// before any open runs (the table is read without a lock).
void LGenSourceSetOpeners(const LGenSourceOpeners& openers);
