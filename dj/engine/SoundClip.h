#pragma once
// One sound clip of the sampler: a short file opened and converted to 44,100 Hz
// stereo, with its volume, loop, tempo sync to a deck and pitch lock. A clip plays
// on mixer input 10 + its id; the id is its place in the clip list.

#include "DJDeckPosition.h"
#include "LSoundSource.h"
#include "LdB.h"

#include <string>

class SoundClip {
public:
    static constexpr int kClipRateHz = 44100;
    static constexpr unsigned char kClipChannels = 2;
    static constexpr int kMixerInputBase = 10;
    static constexpr double kLowestSpeed = 0.1;

    SoundClip() = default;
    SoundClip(const SoundClip&) = delete;
    SoundClip& operator=(const SoundClip&) = delete;

    // Marks the clip inactive and stopped, takes the title and path and opens it.
    bool SetSoundClip(const char* path);
    // True when the file opened and the play source is usable.
    bool OpenSoundSource();
    // Rebuilds the play source with the present rate, pitch lock and loop.
    LSoundSource& OpenSource();
    // The play source OpenSource makes over file with these settings, made
    // without touching a clip: on any thread.
    static LSoundSource MakePlaySource(LSoundSource file, double rate, bool pitchLock, bool loop);
    void CloseSoundSource();
    void Seek(int frame) { playSource.Seek(frame); }
    void SetBPM(double bpm, int offset);
    // The beat after position p, as played (0 without a BPM).
    int GetNextBeatPos(int p) const;
    int MixerInput() const { return kMixerInputBase + id; }
    bool IsValid() const { return !playSource.Error(); }

    SoundClip* next = nullptr;
    int id = 0;
    LSoundSource fileSource;
    LSoundSource playSource;
    std::string path;
    std::string title;
    bool active = false;
    bool loop = false;
    bool pitchLock = false;
    bool synced = false;
    LdB<signed char> volume{0};
    double bpm = 0;
    double rate = 1.0;
    double bpmProgress = 0;
    int samplesPerBeat = 0;
    int firstBeatOffset = 0;
    int stopped = 1;
    DJDeckPosition syncDeck = kDeckA;
};
