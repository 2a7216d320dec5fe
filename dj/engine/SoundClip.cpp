/*
 * Opens a clip from a file, builds the source that is played from it, and finds beats in played
 * samples. SetSoundClip opens the file by its extension; OpenSource later rebuilds the play source
 * from that same file source with the current rate, pitch lock and loop settings. SetBPM stores
 * the beat grid at normal speed, and GetNextBeatPos scales it by the rate.
 */
#include "SoundClip.h"

#include "LAifFile.h"
#include "LFile.h"
#include "LLoopSource.h"
#include "LMP3File.h"
#include "LSPConvertSourceRateChannels.h"
#include "LSPPhaseVoc.h"
#include "LSPPitchSpeed.h"
#include "LWaveFile.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {
constexpr int kPathBytes = 260;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kLeastBPM = 1.0;
}

bool SoundClip::SetSoundClip(const char* newPath)
{
    active = false;
    stopped = 1;
    char name[kPathBytes] = {};
    LFile::_GetFileNameFromPath(name, newPath ? newPath : "");
    title = name;
    path = newPath ? newPath : "";
    return OpenSoundSource();
}

bool SoundClip::OpenSoundSource()
{
    char extension[kPathBytes] = {};
    LFile::_GetFileExtensionFromPath(extension, path.c_str());
    if (!strcasecmp(extension, ".wav"))
        fileSource = LWaveFile::OpenSource(path.c_str());
    else if (!strcasecmp(extension, ".mp3"))
        fileSource = LMP3File::OpenSource(path.c_str(), false);
    else if (!strcasecmp(extension, ".aiff") || !strcasecmp(extension, ".aif") || !strcasecmp(extension, ".aifc"))
        fileSource = LAifFile::OpenSource(path.c_str());
    else
        return false;
    // Brings the file to the clip format first, so that later stages and the beat grid work at one
    // rate.
    if (!fileSource.Error() && (fileSource.GetSampleRate() != kClipRateHz || fileSource.GetChannels() != kClipChannels))
        LSPConvertSourceRateChannels(kClipRateHz, kClipChannels, fileSource);
    if (loop && !fileSource.Error())
        playSource = LLoopSource().OpenSource(fileSource, 0, fileSource.GetEndSample());
    else
        playSource = fileSource;
    return !fileSource.Error() && !playSource.Error();
}

LSoundSource& SoundClip::OpenSource()
{
    // Starts again from fileSource, so a new rate replaces the earlier one instead of being
    // applied on top of it.
    playSource = MakePlaySource(fileSource, rate, pitchLock, loop);
    return playSource;
}

LSoundSource SoundClip::MakePlaySource(LSoundSource file, double rate, bool pitchLock, bool loop)
{
    LSoundSource play = file;
    if (play.Error())
        return play;
    if (rate != 1.0) {
        if (pitchLock) {
            // Played to its end, the last sound dies away; a loop joins the
            // clip's end to its start instead.
            LSPPhaseVoc stretch(rate, true);
            stretch.playsTail = !loop;
            play = stretch.OpenSource(play);
        } else
            play = LSPPitchSpeed(std::max(rate, kLowestSpeed)).OpenSource(play);
    }
    // The loop goes on last, because its end must be the length after the speed change.
    if (loop)
        play = LLoopSource().OpenSource(play, 0, play.GetEndSample());
    return play;
}

void SoundClip::CloseSoundSource()
{
    fileSource.Close();
    playSource.Close();
}

void SoundClip::SetBPM(double newBpm, int offset)
{
    bpm = newBpm;
    // At 44100 Hz, 128 BPM gives 20671.875, cut to 20671 samples. A tempo of 1 or less gives 0,
    // which means no grid, and the earlier offset then stays.
    samplesPerBeat = newBpm > kLeastBPM
        ? static_cast<int>(std::trunc(playSource.GetSampleRate() * kSecondsPerMinute / newBpm))
        : 0;
    if (samplesPerBeat != 0)
        firstBeatOffset = offset;
}

int SoundClip::GetNextBeatPos(int p) const
{
    if (samplesPerBeat == 0 || rate <= 0)
        return 0;
    // Faster play shortens the beat: 22050 samples at rate 2 take 11025.
    const double beat = samplesPerBeat / rate;
    const double origin = std::trunc(firstBeatOffset / rate);
    const double d = p - origin;
    const double k = std::trunc(d / beat);
    // Takes off the distance into the current beat. At rate 1, with a beat of 22050, an offset of
    // 1000 and p = 50000, d is 49000 and k is 2, so the last beat is 45100 and the result 67150. A
    // position exactly on a beat gives the following one.
    const double lastBeat = p - (d - std::trunc(beat * k));
    return static_cast<int>(std::trunc(lastBeat + samplesPerBeat / rate));
}
