#pragma once
// The microphone voice-over: the input device recorded into a ring and played on
// the main device by a player of its own (not through the mixer, so it bypasses
// the crossfader, the master effects and the mix recorder), with a latency
// control that keeps the delay between voice and speakers short.

#include "LSinkToSourceBase.h"
#include "LSoundPlayerDevice.h"
#include "LSoundPlayerTemplate.h"
#include "LSoundRecDevice.h"
#include "LSoundRecorderTemplate.h"

#include <chrono>

class DJMicrophone {
public:
    static constexpr int kNotifyId = 9;                     // the microphone player's reports
    static constexpr int kRateHz = 44100;
    static constexpr unsigned char kChannels = 2;
    static constexpr int kDropLagFrames = 10000;            // more queued: drop it
    static constexpr int kRefillLagFrames = 1000;           // less queued: let input gather
    static constexpr int kRefillMs = 100;
    static constexpr signed char kTriggerLevelDb = -50;
    static constexpr int kLongestTalkMs = 216000000;        // 60 hours

    enum LatencyAction { kLatencyKept, kLatencyDropped, kLatencyPaused };

    DJMicrophone();
    ~DJMicrophone();
    DJMicrophone(const DJMicrophone&) = delete;
    DJMicrophone& operator=(const DJMicrophone&) = delete;

    LSoundPlayerTemplate<LSoundPlayerDevice>& GetPlayer() { return player; }
    LSoundRecorderTemplate<LSoundRecDevice>& GetInput() { return input; }
    bool IsSpeaking() const { return speaking; }

    // Plays the microphone player on the device the main output uses.
    void SetDevice(const LSoundPlayDevice& device) { player.GetPlayer().SetDevice(device); }
    // Starts the player on the ring and the input from "RecordDevice" /
    // "RecordDeviceChannel" at "RecordVolume" dB; false when the ring's sink or
    // the player could not be made (nothing is left running then).
    bool StartSpeaking();
    void StopSpeaking();

    // What a lag (frames queued in the microphone player) asks for.
    static LatencyAction ChooseLatencyAction(int lagFrames);
    // On each level report of the microphone player (main thread): drops a long
    // queue at once, or pauses a nearly empty player and leaves the resume to
    // ResumeIfDue, so the main thread is never put to sleep.
    LatencyAction ControlLatency();
    // Called by the console's timer: resumes a player paused by the latency
    // control once the input had time to gather; true when it resumed.
    bool ResumeIfDue(std::chrono::steady_clock::time_point now);
    // What the latency control did since construction (for tests and diagnostics).
    unsigned GetDropCount() const { return drops; }
    unsigned GetPauseCount() const { return pauses; }
    unsigned GetResumeCount() const { return resumes; }

private:
    LSoundPlayerTemplate<LSoundPlayerDevice> player{"Microphone player"};
    LSoundRecorderTemplate<LSoundRecDevice> input{"Microphone input"};
    LSinkToSourceBase* ring;
    LSoundSink sink{};
    LSoundSource source{};
    bool speaking = false;
    bool paused = false;
    std::chrono::steady_clock::time_point resumeAt{};
    unsigned drops = 0;
    unsigned pauses = 0;
    unsigned resumes = 0;
};
