#pragma once
// Turning a decoded video source, and the sound of the same file, into
// sources an output writer accepts, and opening that writer. The caller then
// pumps both into the sinks with the copy loop (LVSPSourceToSink2).

#include "LConvertVideoFormat.h"
#include "LSpeakerLayout.h"
#include "LVideoFile.h"
#include "LVideoOutputSettings.h"

#include <vector>

// The user's output edits (resize, frame-rate change) applied to a source; an
// error source (code 1) for a source in error.
LVideoSource LApplyEditOutputSettings(const LVideoSource& source, const LVideoOutputSettings::tagEditOutput& edit);

class LVideoConvert {
public:
    // Sound ceiling: full scale of 16-bit sound in the internal sample scale.
    static constexpr int kPeakCeiling = 32767 * 16;
    // Silent sound frames given to a sound-less PSP MP4, at 24 kHz stereo.
    static constexpr int kPSPSilenceFrames = 8192;
    static constexpr int kPSPSampleRate = 24000;
    // Frames the minimum-rate stage lets pass between pictures.
    static constexpr int32_t kMinimumRateGapMs = 100;
    static constexpr double kLimitRateMaximum = 1000000.0;

    // The video side: the handle is replaced by the prepared chain and the
    // output opened with sampleRate/channels of sound (0: none). False when
    // the source is in error or the output cannot be opened.
    static bool MatchSources(LProcessInterface& job, LVideoSource& video, int sampleRate, uint8_t channels,
                             const char* path, LVideoSink& videoSink, LSoundSink& soundSink,
                             const LVideoOutputSettings& settings, std::vector<NAVPackData>* navPacks,
                             LSubtitleContainer* subtitles, bool allowMinimumRate);
    // Both sides. A sound source in error gives an output without sound; a
    // sound sink in error does not stop the conversion. layout is the
    // sound's speaker layout, -1 to take FFmpeg's default for its channels.
    static bool MatchSources(LProcessInterface& job, LVideoSource& video, LSoundSource& sound, const char* path,
                             LVideoSink& videoSink, LSoundSink& soundSink, const LVideoOutputSettings& settings,
                             std::vector<NAVPackData>* navPacks, LSubtitleContainer* subtitles, bool allowMinimumRate,
                             LSpeakerLayout layout = -1);
    // Opens the writer for the settings' output format; true when the video
    // sink is not in error.
    static bool ConvertBase(LProcessInterface& job, LVideoFormat& format, int sampleRate, uint8_t channels,
                            const char* path, LVideoSink& videoSink, LSoundSink& soundSink,
                            const LVideoOutputSettings& settings, std::vector<NAVPackData>* navPacks,
                            LSubtitleContainer* subtitles);
    // The sound brought to the sink's rate and channel count and limited.
    static LSoundSource MatchSound(const LSoundSource& sound, const LSoundSink& sink, LSpeakerLayout layout);
};
