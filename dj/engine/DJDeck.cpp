#include "DJDeck.h"

#include "DJOpenTrack.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kMillisecondsPerSecond = 1000;

// "SilenceDetection" is on when set and not beginning with '0'.
bool SilenceDetectionOn()
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString("Settings", "SilenceDetection", "", value);
    return value[0] != '\0' && value[0] != '0';
}
}  // namespace

DJDeck::DJDeck(DJDeckPosition deckPosition, DJDeckConsole& owner) : position(deckPosition), console(owner)
{
    std::fill(std::begin(cueLoopLengths), std::end(cueLoopLengths), kNoCueLoop);
}

DJDeck::~DJDeck()
{
    Stop();
    outputSource.Close();
    trackSource.Close();
}

void DJDeck::AddNotify(DJDeckNotify* listener)
{
    if (listener)
        listeners.push_back(listener);
}

// --- Track ---

void DJDeck::SetSourcePath(const char* path)
{
    std::snprintf(trackPath, sizeof trackPath, "%s", path ? path : "");
}

bool DJDeck::Load(const char* path, int spb, int beat)
{
    SetSourcePath(path);
    currentPosition = startPosition = 0;
    const bool opened = VSourceOpenWithConvert(trackSource, trackPath);
    if (opened && SilenceDetectionOn()) {
        firstSound = FindFirstSound(trackSource);
        if (firstSound > startPosition)
            startPosition = firstSound;
    }
    sharedTrack = opened ? DJSharedTrack::Share(trackSource) : nullptr;
    outputSource = sharedTrack ? sharedTrack->OpenTap() : trackSource;
    // A file that did not open leaves the deck unloaded: Play does nothing and
    // nobody is told a track is there.
    loaded = opened;
    rate = previousRate = 1.0;
    loadPending = false;
    samplesPerBeat = loadedSamplesPerBeat = spb;
    firstBeat = loadedFirstBeat = beat;
    return opened;
}

void DJDeck::Unload()
{
    Stop();
    outputSource.Close();
    trackSource.Close();
    sharedTrack.reset();
    loaded = false;
    loadPending = false;
    for (VCuePoint& cue : cuePoints)
        cue.Clear();
    trackPath[0] = '\0';
    if (loopActive)
        SetBeatLoop(0);
    samplesPerBeat = firstBeat = loadedSamplesPerBeat = loadedFirstBeat = 0;
    bpm = bpmScanProgress = 0.0;
    currentPosition = startPosition = firstSound = 0;
}

void DJDeck::ResetFirstSoundPosition()
{
    if (SilenceDetectionOn() && loaded && sharedTrack) {
        // Through a tap of its own: the deck may be playing the track.
        LSoundSource tap = sharedTrack->OpenTap();
        firstSound = FindFirstSound(tap);
        if (firstSound > startPosition)
            startPosition = firstSound;
    } else {
        firstSound = 0;
    }
}

// --- Transport ---

void DJDeck::ChangeState(State s)
{
    previousState = state;
    state = s;
}

void DJDeck::Play()
{
    if (!loaded)
        return;
    if (startPosition < firstSound)
        startPosition = firstSound;
    for (DJDeckNotify* listener : listeners) {
        ChangeState(kStarting);
        if (!listener->djDeckNtfPlay(*this)) {
            Stop();
            return;
        }
        ChangeState(kPlaying);
    }
}

void DJDeck::Stop()
{
    if (state == kStopped)
        return;
    ChangeState(kStopping);
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfStop(*this); });
    ChangeState(kStopped);
}

void DJDeck::Seek(int p)
{
    startPosition = std::max(p, 0);
    currentPosition = p;
    outputSource.Seek(p);
}

// --- Time and levels ---

LSoundTime DJDeck::OutputSampleToTime(int p)
{
    return LSoundTime((p / kRateHz) * kMillisecondsPerSecond + ((p % kRateHz) * kMillisecondsPerSecond) / kRateHz);
}

void DJDeck::EvTimeChanged(int p)
{
    if (scratching)
        return;
    startPosition = std::max(p, 0);
    currentPosition = p;
    LSoundTime t = OutputSampleToTime(p);
    NotifyAll([&t](DJDeckNotify& l) { l.djDeckNtfTime(t); });
    NotifyLevel(t);
}

void DJDeck::NotifyLevel(LSoundTime t)
{
    const DJLevels levels = levelRing.GetLevelsFromSoundTime(t);
    NotifyAll([&levels](DJDeckNotify& l) { l.djDeckNtfLevel(levels); });
}

int DJDeck::GetMixedPosition() const
{
    return outputSource.GetPositionSample() - console.GetFramesAheadOfMix(position);
}

int DJDeck::GetRealPosition(int lag) const
{
    return HeardPosition(GetMixedPosition(), lag);
}

int DJDeck::HeardPosition(int mixed, int lag) const
{
    const long long q = mixed;
    long long result;
    if (loopActive && loopLength > 0) {
        const long long length = loopLength;
        // Modulo the length on both sides: a place may stand before the loop
        // or more than a length past it.
        result = loopStart + ((q - loopStart - lag) % length + length) % length;
    } else {
        result = q - lag;
    }
    return int(std::max<long long>(0, result));
}

// --- Beat grid from a BPM ---

void DJDeck::SetBPM(double newBPM, int beat)
{
    bpm = newBPM;
    samplesPerBeat = newBPM > kLowestBPM ? int(1.0 / newBPM * kSamplesPerBeatAtOneBPM) : 0;
    loadedSamplesPerBeat = samplesPerBeat;
    if (samplesPerBeat != 0)
        firstBeat = beat;
    NotifyAll([](DJDeckNotify& l) { l.djDeckNtfBeats(); });
}

void DJDeck::ClearBPM()
{
    bpm = bpmScanProgress = 0.0;
    samplesPerBeat = firstBeat = loadedSamplesPerBeat = loadedFirstBeat = 0;
}

// --- Rate ---

void DJDeck::SetPitch(double newRate)
{
    if (!(newRate > 0.0))
        return;
    const double trackEnd = trackSource.GetEndSample();
    const int oldLength = int(trackEnd / rate);
    const int c = currentPosition;
    previousRate = rate;
    rate = newRate;
    const int newLength = int(trackEnd * (1.0 / newRate));
    loopLength = int(newLength * loopLengthFraction);
    loopStart = int(newLength * loopStartFraction);
    if (trackEnd > 0 && oldLength > 0) {
        currentPosition = int(double(c) / double(oldLength) * double(newLength));
        startPosition = std::max(currentPosition, 0);
    } else {
        currentPosition = startPosition = 0;
    }
    for (VCuePoint& cue : cuePoints)
        if (cue.fraction != 0.0)
            cue.position = int(newLength * cue.fraction);
}

// --- Levels and flags ---

void DJDeck::SetVolume(LdB<signed char> level)
{
    faderLevel = level;
    levelRing.SetVolume(level);
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfVolume(*this); });
}

LdB<signed char> DJDeck::GetVolumeTotal() const
{
    return LdB<signed char>(DJAddLevels(faderLevel.Get(), crossfadeLevel.Get()));
}

void DJDeck::SetHeadphoneMode(bool on)
{
    headphone = on;
    NotifyAll([this, on](DJDeckNotify& l) { l.djDeckNtfHeadphone(*this, on); });
}

void DJDeck::SetPan(bool on)
{
    panOn = on;
    if (loaded)
        NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfFX(*this); });
}

void DJDeck::djntfFXUpdate()
{
    NotifyAll([this](DJDeckNotify& l) { l.djDeckNtfFX(*this); });
}

void DJDeck::ResetDeckToDefaults()
{
    SetPitch(1.0);
    panOn = false;
    panPoints.Clear();
    pitchLock = false;
    cueBeatLock = false;
    equalizer.Reset();
}
