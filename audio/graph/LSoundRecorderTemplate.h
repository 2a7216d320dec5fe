/*
 * Two threads meet around one sink here. Start fills in the plain fields, launches the thread and
 * waits until the device runs; from then on the thread converts, measures and writes. It passes
 * news back through atomic flags and a queued notification, and EvNotify turns those flags into
 * calls on notify. The sink and the plain fields have no lock, so Stop and EvNotify join the
 * thread before they cut or close the sink. The levels are shared while the thread runs, under
 * levelsMutex.
 */
#pragma once

#include "LBufferLevels.h"
#include "LDBMultiChannel.h"
#include "LRecursiveMutex.h"
#include "LSignalObject.h"
#include "LSinkConvertRate.h"
#include "LSoundRecordDevice.h"
#include "LSoundRecorderNotify.h"
#include "LSoundSink.h"
#include "LSoundTime.h"
#include "LThread.h"
#include "LThreadQueuedNotify.h"
#include "LUserSetting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

// A self-running recorder: its thread drains the device's capture records
// into a sink with a software gain, measures the input peaks, optionally
// waits for sound before it writes (voice activation, with the half buffer
// before the sound kept as pre-roll), stops at a maximum length and can trim
// the trailing silence. Record, wait, stop, time and levels reach the owner's
// LSoundRecorderNotify on the main thread.
template <class Input>
class LSoundRecorderTemplate : public LThread, public LThreadQueuedNotify, public LSoundRecorderNotify {
public:
    static constexpr int kStateStopped = 0;
    static constexpr int kStateWaiting = 1;
    static constexpr int kStateRecording = 2;
    static constexpr unsigned short kFlagRecordAtOnce = 2;
    static constexpr unsigned kStartWaitMs = 1500;
    static constexpr unsigned kCaptureWaitMs = 3000; // a device silent this long is lost
    static constexpr int kSkipBuffersVoiceStart = 5;  // settling of the input before voice activation
    // Hysteresis: with a trigger of -30 dB, a level of -33 does not start a recording but keeps a
    // running one going, because the release level is -34.
    static constexpr int kReleaseMarginDb = 4;
    static constexpr int kSilenceDb = -127;
    static constexpr int kMaxLevelDb = 127;
    static constexpr int kTrimMarginMs = 450;
    static constexpr int kStopMarginMs = 50;
    static constexpr int kMaxWriteFrames = 8192;
    static constexpr double kFullScale = 524288.0; // 2^19, the graph's full scale
    static constexpr const char* kSettingsSection = "Recorder";
    static constexpr const char* kAutotrimSetting = "Autotrim";

    // Without a default device the input keeps the device settings it was constructed with.
    explicit LSoundRecorderTemplate(const char* name = "LSoundRecorder<T>") : LThread(name), sink(), levels()
    {
        char deviceName[LSoundRecordDevice::kNameBytes];
        int index = LSoundRecordDevice::kNoDevice;
        if (LSoundRecordDevice::GetDefaultSoundRecordDevice(index, deviceName)) {
            input.device.listIndex = index;
            input.device.channel = 0;
            input.device.stereo = LSoundRecordDevice::GetListChannelCount(index) > 1 ? 1 : 0;
        }
    }

    // If a recording is still running, Stop calls srntfStop from here, so an object set in notify
    // must outlive the recorder. Overrides in a derived class are no longer reached at this point.
    ~LSoundRecorderTemplate() override
    {
        Stop();
        // Stop returns early when the thread has ended on its own, so the join is repeated for
        // that case.
        StopThreadAndWait();
        ThreadQueuedNotifyDestroy();
        sink.Close();
        input.Close();
    }

    // Points to the recorder itself until an owner sets it, so it can be called without a null
    // check.
    LSoundRecorderNotify* notify = this;
    long notifyValue = 0;

    Input& GetInput() { return input; }
    int GetState() const { return state.load(); }
    int GetReportedTime() const { return reportedTime.load(); }
    signed char GetReleaseLevel() const { return releaseLevel; }
    LSoundSink& GetSink() { return sink; }

    // Returns true only once the device is delivering. A failure after the sink was taken over
    // closes the recorder's handle and calls no slot.
    bool Start(LSoundSink& newSink, LSoundTime maximumLength, LdB<signed char> triggerLevel, LSoundTime silenceTime,
               unsigned short startFlags)
    {
        if (state.load() != kStateStopped)
            Stop();
        // A thread that ended on its own (lost device) is joined before reuse.
        StopThreadAndWait();
        if (newSink.Error())
            return false;

        sink = newSink;
        {
            LRecursiveMutexLocker lock(levelsMutex);
            levels = {};
            levels.SetCount(sink.GetChannels());
        }
        maximumMs = maximumLength.GetMilliseconds();
        trigger = triggerLevel.Get();
        // The lower limit keeps the value inside a signed char: a trigger of -125 would give -129,
        // which does not fit, and becomes -127.
        releaseLevel = static_cast<signed char>(std::max(trigger - kReleaseMarginDb, kSilenceDb));
        silenceMs = silenceTime.GetMilliseconds();
        // A sink that already holds audio starts at its present length, so that audio counts
        // towards the maximum length too.
        reportedTime = SinkMs();
        // A recording that never gets loud trims back to where it began, not
        // to the loud moment of an earlier recording.
        lastLoudTime = reportedTime.load();
        flags = startFlags;
        // Left set from the previous run, this flag would make EvNotify end the new recording.
        inputLost = false;
        stopRequested = false;
        // Set before the thread starts, because the thread's loop branches on it and a failed
        // opening overwrites it with stopped.
        state = (flags & kFlagRecordAtOnce) ? kStateRecording : kStateWaiting;
        // A signal still set from the last run would let Start continue before the device is open.
        startedSignal.Reset();

        if (!LThread::Start(kPriorityJob) || !startedSignal.WaitSignal(kStartWaitMs)) {
            // The thread is joined before failing, so it cannot go on
            // recording into a sink the caller believes closed.
            StopThreadAndWait();
            state = kStateStopped;
            sink.Close();
            return false;
        }
        // The thread signals on failure as well, so a device that cannot be opened is noticed here
        // without waiting out the full start time.
        if (state.load() == kStateStopped) {
            StopThreadAndWait();
            sink.Close();
            return false;
        }
        if (flags & kFlagRecordAtOnce)
            notify->srntfRecord(notifyValue);
        else
            notify->srntfWait(notifyValue);
        return true;
    }

    // Joins the thread first, which lets it drain the device and trim, and then makes the final
    // cut. Does nothing when already stopped.
    void Stop()
    {
        if (state.load() == kStateStopped)
            return;
        StopThreadAndWait();
        reportedTime += kStopMarginMs;
        const int frame = FramesFromMs(reportedTime.load());
        // Seeks only backwards: the cut may shorten the recording but must not move past what was
        // written.
        if (frame < sink.GetFramesWritten())
            sink.Seek(frame);
        sink.Close();
        reportedTime = 0;
        state = kStateStopped;
        notify->srntfStop(notifyValue);
    }

    // Several posts may collapse into one call, since exchange clears a flag as it is read and
    // later calls then find nothing to report.
    void EvNotify() override
    {
        // Comes before the other flags because the state is already stopped after a loss: Stop
        // would return at once and leave the sink open.
        if (inputLost.exchange(false)) {
            StopThreadAndWait();
            sink.Close();
            reportedTime = 0;
            state = kStateStopped;
            notify->srntfInputLost(notifyValue);
            notify->srntfStop(notifyValue);
            return;
        }
        // Only read here; the thread clears it on its way out, during the join inside Stop.
        if (stopRequested.load()) {
            Stop();
            return;
        }
        if (updatePending.exchange(false)) {
            notify->srntfTime(LSoundTime(reportedTime.load()), notifyValue);
            // The levels are copied so that the owner's slot runs without the lock, which the
            // recording thread needs for every buffer.
            LDBMultiChannel<LdB<signed char>> copy;
            {
                LRecursiveMutexLocker lock(levelsMutex);
                copy = levels;
            }
            notify->srntfLevel(copy, notifyValue);
        }
        if (stateChanged.exchange(false)) {
            if (state.load() == kStateWaiting)
                notify->srntfWait(notifyValue);
            else if (state.load() == kStateRecording)
                notify->srntfRecord(notifyValue);
        }
    }

    // A peak in graph samples as whole decibels: -127 for silence, rounded
    // half away from zero, limited to -127..127.
    static int PeakToLevel(int peak)
    {
        if (peak <= 0)
            return kSilenceDb;
        // Examples: 524288 gives 0, 262144 gives -6.02 and so -6, and a peak of 1 gives -114, so
        // -127 stands for silence alone.
        const long level = std::lround(20.0 * std::log10(peak / kFullScale));
        return static_cast<int>(std::clamp<long>(level, kSilenceDb, kMaxLevelDb));
    }

protected:
    // Every path out before the loop sets the state to stopped and then signals, in that order,
    // because Start reads the state as soon as it wakes.
    void ThreadFunction() override
    {
        if (!OpenInput()) {
            state = kStateStopped;
            startedSignal.Set();
            return;
        }
        const size_t bufferSamples = static_cast<size_t>(input.GetSamplesPerBuffer());
        // The size is known only after opening. Both buffers are allocated before the input
        // starts, so the loop itself does not resize them.
        current.assign(bufferSamples, 0);
        preRoll.assign(bufferSamples, 0);

        SetPriority(kPriorityRecorder);
        if (!input.StartInput()) {
            input.Close();
            state = kStateStopped;
            startedSignal.Set();
            return;
        }
        startedSignal.Set();

        const bool lost = RecordUntilStopped();

        input.StopInput();
        // In the waiting state the remaining records hold no wanted sound and are left unwritten.
        if (state.load() == kStateRecording)
            DrainCaptured();
        TrimIfWanted();
        stopRequested = false;
        // A notification still in the queue then reports no time or level for a recording that is
        // over.
        updatePending = false;
        stateChanged = true;
        state = kStateStopped;
        input.Close();
        current = {};
        preRoll = {};
        if (lost) {
            inputLost = true;
            PostQueueNotify();
        }
    }

private:
    // Opens the device for the sink; a device at another rate gets the sink
    // through a rate converter.
    bool OpenInput()
    {
        if (input.Open(sink, this))
            return true;
        if (!input.GetRateMismatch())
            return false;
        const int deviceRate = input.GetSupportedSampleRate(sink.GetSampleRate());
        LSoundSink converting = LSinkConvertRate(deviceRate).OpenSink(sink, false);
        if (converting.Error())
            return false;
        // From here on the frame counts and the rate are those of the converter, and both time
        // conversions use them together.
        sink = converting;
        return input.Open(sink, this);
    }

    // True when the loop ended because the device stopped delivering.
    bool RecordUntilStopped()
    {
        int skip = (flags & kFlagRecordAtOnce) ? 0 : kSkipBuffersVoiceStart;
        bool preRollValid = false;
        while (true) {
            auto& record = input.GetReadRecord();
            if (record.filledFrames.load(std::memory_order_acquire) == 0) {
                // A result of 1 ends the loop as a requested stop. After any other result the
                // frame count decides: still 0 means the device is lost.
                const int wait = ProcessWaitSignal(record.filledSignal, kCaptureWaitMs);
                if (wait == 1)
                    return false;
                if (record.filledFrames.load(std::memory_order_acquire) == 0)
                    return true;
            }
            // Checked even when records are ready, so a steady flow of audio cannot delay a stop.
            // The unread record stays for DrainCaptured.
            if (IsToStop())
                return false;
            const int frames = TakeRecord(current.data());
            // Skipped buffers are still taken, so their records go back to the device, but they
            // are neither measured nor kept as pre-roll.
            if (skip > 0) {
                --skip;
                continue;
            }
            const int m = std::min(frames, kMaxWriteFrames);
            if (m <= 0)
                continue;
            int loudness = MeasureLevels(current.data(), m);
            if (state.load() == kStateWaiting) {
                if (loudness < trigger) {
                    std::copy(current.begin(), current.begin() + SamplesOf(m), preRoll.begin());
                    preRollFrames = m;
                    preRollValid = true;
                } else {
                    // The sound may begin late in this buffer: judge the first
                    // half, and keep the second half of the previous buffer.
                    loudness = MeasureLevels(current.data(), m / 2);
                    // Example with 1000 frames: a sound at frame 700 makes the whole buffer loud
                    // but not its first half, so the buffer becomes pre-roll. If the next one
                    // starts loud, frames 500 to 999 are written ahead of it.
                    if (loudness >= trigger) {
                        if (preRollValid) {
                            // An odd count puts the extra frame in the written half: 1001 frames
                            // give half 500 and 501 frames written.
                            const int half = preRollFrames / 2;
                            sink.Write(preRoll.data() + SamplesOf(half), preRollFrames - half);
                        }
                        sink.Write(current.data(), m);
                        state = kStateRecording;
                        stateChanged = true;
                        lastLoudTime = SinkMs();
                        reportedTime = lastLoudTime;
                    } else {
                        std::copy(current.begin(), current.begin() + SamplesOf(m), preRoll.begin());
                        preRollFrames = m;
                        preRollValid = true;
                    }
                }
            } else if (state.load() == kStateRecording) {
                sink.Write(current.data(), m);
                const int t = SinkMs();
                // Compared with the lower release level, not the trigger, so a short dip does not
                // start the silence count.
                if (loudness >= releaseLevel) {
                    lastLoudTime = t;
                    reportedTime = t;
                } else if (t - lastLoudTime > silenceMs) {
                    sink.Seek(FramesFromMs(reportedTime.load() + kTrimMarginMs));
                    state = kStateWaiting;
                    std::copy(current.begin(), current.begin() + SamplesOf(m), preRoll.begin());
                    preRollFrames = m;
                    preRollValid = true;
                    stateChanged = true;
                } else {
                    reportedTime = t;
                }
                // A maximum of 0 means no limit. The thread only asks for the stop, since Stop
                // joins this thread and must run on another one.
                if (maximumMs > 0 && t > maximumMs)
                    stopRequested = true;
            }
            updatePending = true;
            PostQueueNotify();
        }
    }

    // Converts the record at the read position into out (graph samples,
    // gain applied, mono copied into the second channel), hands the record
    // back and returns its frames.
    int TakeRecord(int* out)
    {
        auto& record = input.GetReadRecord();
        const int frames = record.filledFrames.load(std::memory_order_acquire);
        const int channels = sink.GetChannels();
        const int count = frames * channels;
        Input::ConvertCapturedSamples(record.samples.data(), out, count);
        // Looked up for each record, so a volume change takes effect during a recording.
        const int gain = LSoundRecordDevice::_GetVolume(input.GetDeviceName(), input.device.channel).GetGain512();
        GainAudioBufferQuick(gain, out, count);
        // Runs after the gain, so both channels end up with identical samples.
        if (input.DuplicatesMono() && channels >= 2)
            for (int f = 0; f < frames; ++f)
                out[f * channels + 1] = out[f * channels];
        // The frame count was copied earlier because the record belongs to the device again after
        // this call.
        input.ReleaseReadRecord();
        return frames;
    }

    // After the device stopped: what it had captured still goes to the sink.
    void DrainCaptured()
    {
        while (input.GetReadRecord().filledFrames.load(std::memory_order_acquire) != 0) {
            const int frames = TakeRecord(current.data());
            // Splits a record into writes of at most 8192 frames: 10000 frames go out as 8192 and
            // 1808.
            for (int done = 0; done < frames;) {
                const int n = std::min(frames - done, kMaxWriteFrames);
                sink.Write(current.data() + SamplesOf(done), n);
                done += n;
            }
        }
    }

    void TrimIfWanted()
    {
        char value[kSettingValueBytes];
        _LUserSettingGetString(kSettingsSection, kAutotrimSetting, "", value);
        // A value that is empty or begins with 0 turns trimming off; any other text turns it on.
        if (value[0] == '\0' || value[0] == '0')
            return;
        // Keeps a short tail: with the last loud moment at 10000 ms the cut falls at 10450 ms.
        const int frame = FramesFromMs(lastLoudTime + kTrimMarginMs);
        if (frame < sink.GetFramesWritten())
            sink.Seek(frame);
    }

    // Sets the levels of every channel over frames and returns the loudness:
    // the louder of the first two channels.
    int MeasureLevels(const int* buffer, int frames)
    {
        const unsigned char channels = sink.GetChannels();
        LRecursiveMutexLocker lock(levelsMutex);
        for (int c = 0; c < channels; ++c)
            levels[c] = LdB<signed char>(static_cast<signed char>(
                PeakToLevel(GetBufferPeakChan(static_cast<unsigned char>(c), buffer, frames, channels))));
        if (channels == 0)
            return kSilenceDb;
        if (channels == 1)
            return levels[0].Get();
        // Further channels are measured for the display but do not influence voice activation.
        return std::max(levels[0].Get(), levels[1].Get());
    }

    size_t SamplesOf(int frames) const { return static_cast<size_t>(frames) * sink.GetChannels(); }

    int SinkMs() const
    {
        const int rate = sink.GetSampleRate();
        if (rate <= 0)
            return 0;
        const int frames = sink.GetFramesWritten();
        // Whole seconds and the rest are converted apart, because frames * 1000 would overflow an
        // int after about 48 seconds at 44100 Hz. 66150 frames give 1000 + 500 = 1500 ms.
        return frames / rate * 1000 + (frames % rate) * 1000 / rate;
    }

    int FramesFromMs(int ms) const
    {
        const int rate = sink.GetSampleRate();
        // Split for the same reason; 1500 ms at 44100 Hz give 44100 + 22050 = 66150 frames.
        return rate * (ms / 1000) + rate * (ms % 1000) / 1000;
    }

    Input input;
    std::atomic<int> state {kStateStopped};
    LSoundSink sink;
    // In milliseconds; atomic because the owner may read it while the thread records.
    std::atomic<int> reportedTime {0};
    // End time in the sink, in milliseconds, of the last buffer that reached the release level;
    // the automatic trim counts from here.
    int lastLoudTime = 0;
    LSignalObject startedSignal;
    LRecursiveMutex levelsMutex;
    LDBMultiChannel<LdB<signed char>> levels;
    int trigger = kSilenceDb;
    signed char releaseLevel = kSilenceDb;
    int maximumMs = 0;
    int silenceMs = 0;
    std::atomic<bool> stopRequested {false};
    std::atomic<bool> updatePending {false};
    std::atomic<bool> stateChanged {false};
    std::atomic<bool> inputLost {false};
    unsigned short flags = 0;
    std::vector<int> current;
    std::vector<int> preRoll;
    int preRollFrames = 0;
};
