#pragma once
// How the rest of the system opens video files: for playback (a video source
// alone), for conversion (the video and the file's sound) and for writing a
// converted file (a video sink and a sound sink). Stateless: every call builds
// counted handles and never returns an empty one (error nodes on failure).
//
// The writers live in media/output, above this folder: it installs them at
// start-up (LVideoFileInstallWriters); without them every sink open fails.

#include "LProcessInterface.h"
#include "LSoundSink.h"
#include "LSoundSource.h"
#include "LSubtitleContainer.h"
#include "LVideoSinkBase.h"
#include "LVideoSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct LVideoOutputSettings; // media/output
struct NAVPackData;          // media/output

// The extension, dot included, is one the system treats as video (any case).
bool LVidSourceIsSupported(const char* extension);
// The extension is never opened as video (any case).
bool LVidSourceIsIgnored(const char* extension);
// The path's extension from the last "." after the last "/" or "\", lower
// case, dot included; empty when there is none.
void LVideoFileGetExtension(const char* path, char* extension, size_t bytes);
// The path names an existing file with at least one byte (stat only).
bool LVideoFileIsNonEmptyFile(const char* path);
// Reserves a new hidden name beside path with the same extension (writers
// choose their container by it), created empty with mode 0644. A converted
// file is written there and renamed over path only once it is complete.
bool LVideoFileMakeTemporaryPath(const char* path, std::string& temporary);

// The output side of the facade, provided by media/output.
class LVideoFileWriters {
public:
    virtual ~LVideoFileWriters() = default;
    // Both sinks; on failure both are closed (error sinks).
    virtual void OpenSinks(LProcessInterface& job, const char* path, const LVideoFormat& format, int sampleRate,
                           uint8_t channels, const LVideoOutputSettings& settings, LVideoSink& videoSink,
                           LSoundSink& soundSink, int pass, uint8_t** passStats, std::vector<NAVPackData>* navPacks,
                           LSubtitleContainer* subtitles) = 0;
    // Video only; an error sink on failure.
    virtual LVideoSink OpenVideoSink(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                     const LVideoOutputSettings& settings, int pass, uint8_t** passStats,
                                     std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles) = 0;
};

// Installs the writers (nullptr removes them). They must outlive their use.
void LVideoFileInstallWriters(LVideoFileWriters* writers);
LVideoFileWriters* LVideoFileGetWriters();

// Makes sure a decoder component is there; the default installs it through
// the component installer. Tests put a stand-in here.
using LVideoFileComponentGetter = bool (*)(LProcessInterface& job, const char* name, char* path);
void LVideoFileSetComponentGetter(LVideoFileComponentGetter getter); // nullptr: the default

class LVideoFile {
public:
    // The product named in the encrypted-stream message.

    // Playback: an error source (code 1) for an ignored extension, a missing
    // or empty file, or anything FFmpeg cannot give a picture for.
    static LVideoSource OpenSource(LProcessInterface& job, const char* path);
    // The file's video through FFmpeg, turned upright when the stream asks.
    static LVideoSource OpenFFMPEGSource(LProcessInterface& job, const char* path, const void* reserved);
    // Conversion: the video and the best sound stream. A file without usable
    // video gives error nodes in both handles; an encrypted stream leaves code
    // 10 and says so through the job. channelLayout receives FFmpeg's channel
    // mask of the sound (0 when unknown).
    static void OpenFFMPEGSource(LProcessInterface& job, const char* path, LVideoSource& video, LSoundSource& sound,
                                 uint64_t& channelLayout);
    static void OpenFFMPEGSource(LProcessInterface& job, const char* path, LVideoSource& video, LSoundSource& sound);

    // The output file with a video stream of `format` and a sound stream of
    // sampleRate/channels; both sinks are error sinks after any failure.
    static void OpenFFMPEGSink(LProcessInterface& job, const char* path, const LVideoFormat& format, int sampleRate,
                               uint8_t channels, const LVideoOutputSettings& settings, LVideoSink& videoSink,
                               LSoundSink& soundSink, int pass = 0, uint8_t** passStats = nullptr,
                               std::vector<NAVPackData>* navPacks = nullptr, LSubtitleContainer* subtitles = nullptr);
    // Video only.
    static LVideoSink OpenFFMPEGSink(LProcessInterface& job, const char* path, const LVideoFormat& format,
                                     const LVideoOutputSettings& settings, int pass = 0, uint8_t** passStats = nullptr,
                                     std::vector<NAVPackData>* navPacks = nullptr,
                                     LSubtitleContainer* subtitles = nullptr);

    // Wraps a source whose stream asks for a turn of 90, 180 or 270 degrees:
    // square pixels first, then the turn. 0 returns the source itself.
    static LVideoSource ApplyRotation(const LVideoSource& source, int angle);
};
