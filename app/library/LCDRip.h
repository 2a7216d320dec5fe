#pragma once
// Ripping audio CD tracks: a track as a sound source over the paranoia
// reader, the rip job that copies a track into a sink, and the writing of a
// ripped cut list as a 44.1 kHz 16-bit stereo WAV file.

#include "CDDrives.h"
#include "LCDDBInfo.h"
#include "LCutListAudio.h"
#include "LProcessInterface.h"
#include "LSoundSink.h"

#include <memory>
#include <string>

class CDAudioReader;

// The data of the rip job. The track is named by its sectors (from the
// table of contents the caller listed) and its disc track number.
struct LCDROMRipTrack {
    unsigned char drive = 0;
    unsigned char trackIndex = 0;  // disc track number - 1
    int32_t start = 0;
    int32_t end = -1;              // last sector
    CDDriveEntry source;           // the drive or image
    LSoundSink sink;
    // The disc as opened for an earlier track of the same rip: reused so
    // that the drive is opened, and paranoia's large caches are built, once
    // per disc. Empty: the job opens the drive and leaves the reader here.
    std::shared_ptr<CDAudioReader> reader;
};

// The drive of a drive number; false when there is none.
bool LCDDriveByNumber(unsigned char drive, CDDriveEntry& out);

// Opens the track (within 30 s) and copies it into the sink on a worker
// thread. 0 done, 1 stopped, 2 failed (after SetError).
LProcessResult Process(LProcessInterface& job, LCDROMRipTrack& rip);

// The file name of a ripped disc track: "Track%02d.wav".
std::string LCDTrackFileName(int trackNumber);

// Writes a cut list as a PCM WAV file (44100 Hz, 2 channels, 16 bits)
// through a temporary name in the same folder, so a failed or stopped write
// leaves nothing at path. 0, 1 or 2.
LProcessResult LCDWriteCutListWav(LProcessInterface& job, const LCutListAudio& list, const char* path,
                                  const char* statusText);

// Rips every audio track of a drive or image into folder as
// "Track%02d.wav" by disc track number, through the cut tank (whose working
// folder the caller has set). 0 done, 1 stopped, 2 failed (after SetError).
LProcessResult LCDRipAllTracks(LProcessInterface& job, const CDDriveEntry& source, const char* folder);
