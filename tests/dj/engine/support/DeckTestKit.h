#pragma once
// What the deck tests share: a source over samples in memory, a fake console,
// a listener that records what the deck tells it, and fixture files made by sox
// in a private folder (which also holds the settings of the test).

#include "ChildProgram.h"
#include "DJDeck.h"
#include "support/MemorySource.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline LSoundSource MakeMemorySource(std::vector<int> data, unsigned char channels = 2)
{
    return LSoundSource(new MemorySource(std::move(data), 44100, channels));
}

// Stereo frames whose left sample is the frame number and right its negative:
// what comes out tells where it was read.
inline LSoundSource MakeIndexSource(int frames)
{
    std::vector<int> data(size_t(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        data[size_t(f) * 2] = f;
        data[size_t(f) * 2 + 1] = -f;
    }
    return MakeMemorySource(std::move(data));
}

// A stereo sine of the given peak (graph scale) after a stretch of zeros.
inline std::vector<int> MakeSine(int frames, double hz, double peak, int silentFrames = 0)
{
    std::vector<int> data(size_t(frames) * 2, 0);
    for (int f = silentFrames; f < frames; ++f) {
        const int v = int(std::lround(peak * std::sin(2 * M_PI * hz * (f - silentFrames) / 44100.0)));
        data[size_t(f) * 2] = data[size_t(f) * 2 + 1] = v;
    }
    return data;
}

// Reads frames of a stereo source.
inline std::vector<int> ReadFrames(const LSoundSource& source, int frames)
{
    std::vector<int> out(size_t(frames) * source.GetChannels());
    for (int done = 0; done < frames;) {
        const int block = std::min(frames - done, kMaxReadFrames);
        source.Read(out.data() + size_t(done) * source.GetChannels(), block);
        done += block;
    }
    return out;
}

// Positive-going zero crossings of the left channel per second.
inline double MeasureHz(const std::vector<int>& stereo)
{
    int crossings = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t f = 1; f < frames; ++f)
        if (stereo[(f - 1) * 2] < 0 && stereo[f * 2] >= 0)
            ++crossings;
    return crossings * 44100.0 / double(frames);
}

class FakeConsole : public DJDeckConsole {
public:
    int GetLag(bool) override { return lag; }
    bool CheckHeadphones() override { return headphones; }
    int lag = 0;
    bool headphones = false;
};

class RecordingListener : public DJDeckNotify {
public:
    bool djDeckNtfPlay(DJDeck& deck) override
    {
        log += "play(" + std::to_string(deck.GetState()) + ") ";
        return acceptPlay;
    }
    void djDeckNtfStop(DJDeck& deck) override { log += "stop(" + std::to_string(deck.GetState()) + ") "; }
    void djDeckNtfTime(LSoundTime& t) override
    {
        lastTime = t.GetMilliseconds();
        log += "time ";
    }
    void djDeckNtfLevel(const LDBMultiChannel<LdB<signed char>>& levels) override
    {
        lastLevels = levels;
        log += "level ";
    }
    void djDeckNtfVolume(DJDeck&) override { log += "volume "; }
    void djDeckNtfFX(DJDeck&) override { log += "fx "; }
    void djDeckNtfBeats() override { log += "beats "; }
    void djDeckNtfHeadphone(DJDeck&, bool on) override { log += on ? "headphone(1) " : "headphone(0) "; }
    void djDeckNtfBeatLoop(DJDeck&) override { log += "loop "; }

    std::string log;
    bool acceptPlay = true;
    int lastTime = 0;
    LDBMultiChannel<LdB<signed char>> lastLevels;
};

// A private folder for fixtures and settings, removed afterwards.
class DeckFixtureFolder {
public:
    DeckFixtureFolder()
    {
        std::string pattern = testsupport::TempPattern("vorn-deck");
        if (mkdtemp(pattern.data()))
            folder = pattern;
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    ~DeckFixtureFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Runs sox with "-q -n" and the given output options, file and effects;
    // returns the path, or "" when sox failed.
    std::string Sox(const std::string& name, std::vector<std::string> format, std::vector<std::string> effects)
    {
        const std::string path = (folder / name).string();
        std::vector<std::string> args = {"sox", "-q", "-R", "-n"};
        args.insert(args.end(), format.begin(), format.end());
        args.push_back(path);
        args.insert(args.end(), effects.begin(), effects.end());
        return RunChildProgram(args) == 0 ? path : std::string();
    }
    std::filesystem::path folder;
};
