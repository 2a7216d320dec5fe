#pragma once
// The records of a BPM detection job: for an open source, and for a track
// named by its path.

#include "LBeat.h"
#include "LFile.h"
#include "LList.h"
#include "LSoundSource.h"

#include <atomic>
#include <string>

class LProcessSoundSourceBPMDetectionData {
public:
    static constexpr double kNoBPM = 1.0;

    double bpm = kNoBPM;
    int offset = 0; // first beat, in samples at sampleRate, 0 <= offset < one beat
    LList<LBeat> beats;
    // Written by the job, read by other threads without a lock.
    std::atomic<double> progress{0.0};
    int result = 0; // the BPM queue's: 0 running, 1 failed, 2 done
    int sampleRate = 44100;
    LSoundSource source;
};

class LProcessBPMDetectionData : public LProcessSoundSourceBPMDetectionData {
public:
    // Copies the path (at most 259 characters) and resets the results.
    void SetFile(const char* path);

    char path[kMaxPathBytes] = {};
};

// One line of a BPM report, "BPM OFFSET RATE PATH\n". The path is written
// with backslash escapes for backslash, newline, carriage return and tab, so
// any path stays on its own line and the line can be read back unambiguously.
std::string FormatBPMLine(double bpm, int offset, int sampleRate, const char* path);
