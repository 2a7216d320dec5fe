/*
 * Copies a video and its sound into a pair of sinks by alternating two steps until the video ends,
 * a limit is reached, the job is stopped or something fails. Run first moves sound, which sets a
 * time mark, then lets video frames through until the source's position reaches that mark. Both
 * steps share the running sound frame count, the miss counter and the flag that says the sound is
 * ahead. A normal end goes through Tail, which drains the remaining sound, and each outcome passes
 * through Finish, which closes the record's handles.
 */
#include "LVSPSourceToSink2.h"

#include "LProcessInterfaceSubProcess.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr const char* kPositionLabel = "Video position: ";
constexpr int kStatusIntervalMs = 100;
constexpr int kDrainWaitMs = 30;
// Counted in waits of kDrainWaitMs, so 3000 / 30 gives 100 empty waits in a row before the drain
// gives up.
constexpr int kDrainIdleLimitMs = 3000;

class CopyLoop {
public:
    CopyLoop(LProcessInterface& job, LVSPSourceToSink2& record)
        : m_job(job), m_record(record),
          m_clock(record.clock ? *record.clock : LVideoClock::Monotonic()),
          m_rate(record.soundSource.GetSampleRate()), m_channels(record.soundSource.GetChannels()),
          m_buffer(size_t(kMaxReadFrames) * m_channels)
    {
    }

    LProcessResult Run(const char* statusText);

private:
    // Continue hands control back to Run, which rechecks stop, error and end before moving more
    // sound; Tail means the time limit was reached.
    enum class Step { Continue, Tail, Stopped, Failed };

    void Start(const char* statusText);
    void SoundStep();
    Step VideoStep();
    // False when a stop request ended the drain: the sound is cut short, so
    // the copy is not complete.
    bool Tail();
    void Finish();
    // Moves `frames` frames of sound (zeros when `silence`) in pieces the
    // graph takes; stops early on a stop request.
    void CopySound(int64_t frames, bool silence);
    // Recomputed from the total frame count, so rounding does not add up: 72000 frames at 48000 Hz
    // give 1500 ms.
    void UpdateSoundTime() { m_soundMs = int32_t(m_soundFrames * 1000 / m_rate); }
    int SoundLeft() const
    {
        return m_record.soundSource.GetEndSample() - m_record.soundSource.GetPositionSample();
    }
    void ReportPosition(int32_t timeMs);

    LProcessInterface& m_job;
    LVSPSourceToSink2& m_record;
    const LVideoClock& m_clock;
    const int m_rate;
    const int m_channels;
    // One int per channel and frame, sized from m_channels, which must therefore stay declared
    // before it.
    std::vector<int> m_buffer;
    LVideoFrame m_frame;

    int64_t m_soundFrames = 0; // S
    int32_t m_soundMs = 0;     // A
    int m_largestSoundStep = 0;
    int32_t m_totalMs = INT_MAX;
    bool m_measured = true;
    // Means something only once m_anyWritten is set, so a first frame at time 0 is not taken for a
    // repeat.
    int32_t m_lastWritten = 0;
    bool m_anyWritten = false;
    // Reset by a written or skipped frame and also whenever real sound moves in SoundStep.
    int m_misses = 0;
    bool m_soundAhead = false;
    double m_progress = 0;
    int64_t m_nextStatus = 0;
};

void CopyLoop::Start(const char* statusText)
{
    m_job.SetStatus(statusText ? statusText : "Converting video file...", 0);
    m_job.SetStatusF(1, "%s 00:00:00.000", kPositionLabel);
    const int32_t length = m_record.videoSource->GetLength();
    const int32_t limit = m_record.timeLimitMs;
    // The shorter of length and limit is the full bar: length 60000 with limit 10000 gives 10000.
    // With neither known, progress stays indeterminate.
    if (length > 0) {
        m_totalMs = limit > 0 && limit < length ? limit : length;
    } else if (limit > 0) {
        m_totalMs = limit;
    } else {
        m_measured = false;
        m_job.SetProgressIndeterminateOn();
    }
    if (m_measured)
        m_job.SetProgressIndeterminateOff();
    // The sound count starts at the video's own position, so a source already at 2000 ms begins
    // with 96000 frames at 48000 Hz.
    m_soundMs = m_record.videoSource->GetPosition();
    m_soundFrames = int64_t(m_rate) * m_soundMs / 1000;
    m_largestSoundStep = m_rate / 2;
    m_nextStatus = m_clock.NowMs();
}

void CopyLoop::CopySound(int64_t frames, bool silence)
{
    // Read overwrites this shared buffer, so it has to be zeroed again for each run of silence.
    if (silence)
        std::fill(m_buffer.begin(), m_buffer.end(), 0);
    while (frames > 0 && !m_job.IsToStop()) {
        const int piece = int(std::min<int64_t>(frames, kMaxReadFrames));
        if (!silence)
            m_record.soundSource.Read(m_buffer.data(), piece);
        m_record.soundSink.Write(m_buffer.data(), piece);
        frames -= piece;
    }
}

void CopyLoop::SoundStep()
{
    LSoundSource& sound = m_record.soundSource;
    if (sound.IsStreaming() || sound.GetPositionSample() < sound.GetEndSample()) {
        int frames = SoundLeft();
        m_soundAhead = frames > 0;
        if (frames > 0) {
            m_misses = 0;
            // At most half a second per step, 24000 frames at 48000 Hz, so that the video gets its
            // turn.
            frames = std::min(frames, m_largestSoundStep);
            m_soundFrames += frames;
            CopySound(frames, false);
        }
        UpdateSoundTime();
        return;
    }
    if (sound.Error())
        return; // the output gets no sound at all
    // The sound has run out: silence up to half a second past the video.
    const int32_t video = m_record.videoSource->GetPosition();
    // With video at 10000 and sound at 9800 the gap is 700 ms, or 33600 frames at 48000 Hz, which
    // the next line caps at 24000. Sound already past the video gives 0 frames.
    const int64_t gap = video >= m_soundMs ? int64_t(video) - m_soundMs + 500 : 0;
    const int64_t frames = std::min<int64_t>(m_largestSoundStep, int64_t(double(gap) * m_rate * 0.001));
    m_soundFrames += frames;
    CopySound(frames, true);
    UpdateSoundTime();
    m_soundAhead = true;
}

void CopyLoop::ReportPosition(int32_t t)
{
    const int64_t now = m_clock.NowMs();
    if (now < m_nextStatus)
        return;
    m_nextStatus = now + kStatusIntervalMs;
    // 3723045 ms is shown as 01:02:03.045.
    m_job.SetStatusF(1, "%s %.2d:%.2d:%.2d.%.3d", kPositionLabel, t / 3600000, (t % 3600000) / 60000,
                     (t % 60000) / 1000, t % 1000);
    if (m_measured) {
        m_progress = m_totalMs == 0 ? 0.0 : std::min(double(t) / m_totalMs, 1.0);
        m_job.SetProgress(m_progress);
    }
}

CopyLoop::Step CopyLoop::VideoStep()
{
    LVideoSource& video = m_record.videoSource;
    // Writes frame after frame until the position reaches m_soundMs, a read fails or the limit is
    // hit.
    for (;;) {
        if (m_job.IsToStop())
            return Step::Continue;
        const int32_t position = video->GetPosition();
        if (m_soundAhead) {
            if (position >= m_soundMs)
                return Step::Continue; // the sound gets ahead first
        } else {
            // Without sound ahead the video runs unpaced; sound that has turned up since makes the
            // next pass wait for the mark.
            m_soundAhead = SoundLeft() > 0;
        }

        // Waits inside the source see stop requests; its reports change
        // nothing of the copy's own.
        LProcessInterfaceSubProcess nested(m_job, m_progress, 0);
        const int64_t readStart = m_clock.NowMs();
        const unsigned timeout = m_record.waitWithoutLimit ? unsigned(-1) : kCopyLoopReadRetryMs;
        if (!video->ReadFrame(nested, m_frame, timeout) || !m_frame.IsValid()) {
            if (m_record.waitWithoutLimit) {
                // Continue leaves the verdict to Run, which fails on an error and drains the sound
                // at the end.
                if (video->Error() || video->IsEnd())
                    return Step::Continue;
                return m_job.IsToStop() ? Step::Stopped : Step::Failed;
            }
            ++m_misses;
            // A source that answers at once is still given its retry time.
            const int64_t spent = m_clock.NowMs() - readStart;
            // A read that failed after 30 ms waits another 70; a negative span, from a clock that
            // stepped back, adds no wait.
            if (!video->IsEnd() && spent >= 0 && spent < kCopyLoopReadRetryMs)
                m_job.ProcessWait(unsigned(kCopyLoopReadRetryMs - spent));
            return Step::Continue;
        }

        const int32_t t = m_frame.timeMs;
        // Times written must rise strictly, so a repeated or earlier time is skipped and the next
        // frame is tried.
        if (m_anyWritten && t <= m_lastWritten) {
            m_misses = 0;
            m_record.frameDropped = true;
            continue;
        }
        if (!m_record.videoSink->WriteFrame(m_frame)) {
            m_record.writeFailed = true;
            return Step::Failed;
        }
        m_lastWritten = t;
        m_anyWritten = true;
        m_misses = 0;
        ReportPosition(t);
        // Tested after the write, so the frame that reaches the limit is still in the output: with
        // limit 5000, a frame at 5020 is written and then ends the copy.
        if (m_record.timeLimitMs > 0 && t >= m_record.timeLimitMs)
            return Step::Tail;
    }
}

bool CopyLoop::Tail()
{
    LSoundSource& sound = m_record.soundSource;
    // The video's end in sound frames, comparable with m_soundFrames: 2000 ms at 48000 Hz is
    // 96000.
    const int64_t videoEnd = int64_t(double(m_record.videoSource->GetPosition()) * m_rate * 0.001);
    int idleMs = 0;
    for (;;) {
        // Comes before the stop check, so a stop arriving after the last sound still counts as
        // complete. A streaming source does not end here but by the idle limit or the video's end.
        if (!sound.IsStreaming() && sound.GetPositionSample() >= sound.GetEndSample())
            break;
        if (m_job.IsToStop())
            return false;
        if (m_record.stopSoundAtVideoEnd && m_soundFrames >= videoEnd)
            break;
        if (idleMs >= kDrainIdleLimitMs)
            break;
        int64_t frames = std::min(SoundLeft(), kMaxReadFrames);
        if (m_record.stopSoundAtVideoEnd)
            frames = std::min(frames, videoEnd - m_soundFrames); // no piece runs past the video
        if (frames > 0) {
            CopySound(frames, false);
            m_soundFrames += frames;
            idleMs = 0;
        } else {
            if (m_job.ProcessWait(kDrainWaitMs) == kWaitStopped)
                return false;
            idleMs += kDrainWaitMs;
        }
    }
    if (m_measured)
        m_job.SetProgress(1.0);
    return true;
}

void CopyLoop::Finish()
{
    // Must be read before the sink is closed below, as the handle then no longer refers to the
    // writer's sink.
    m_record.resultTimeMs = m_record.videoSink->GetPosition();
    m_record.soundSource.Close();
    m_record.soundSink.Close();
    m_record.videoSource = LVideoSource();
    m_record.videoSink.Close();
    m_job.SetStatus("", 1);
    if (!m_measured)
        m_job.SetProgressIndeterminateOff();
    m_frame.Reset();
}

LProcessResult CopyLoop::Run(const char* statusText)
{
    Start(statusText);
    LProcessResult result = kProcessDone;
    for (;;) {
        if (m_job.IsToStop()) {
            result = kProcessStopped;
            break;
        }
        // Tested before the end of the video, so a source that is both in error and at its end
        // reports a failure.
        if (m_record.videoSource.Error()) {
            result = kProcessFailed;
            break;
        }
        // The 300th miss in a row ends the copy like a normal end, with the sound drained and the
        // result done.
        if (m_record.videoSource->IsEnd() || m_misses > kCopyLoopMaxMisses) {
            if (!Tail())
                result = kProcessStopped;
            break;
        }
        SoundStep();
        const Step step = VideoStep();
        if (step == Step::Tail) {
            if (!Tail())
                result = kProcessStopped;
            break;
        }
        if (step == Step::Stopped || step == Step::Failed) {
            result = step == Step::Stopped ? kProcessStopped : kProcessFailed;
            break;
        }
    }
    Finish();
    return result;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LVSPSourceToSink2& record, const char* statusText)
{
    // All counters live in this local object, so each call starts afresh; results go back through
    // the record.
    CopyLoop loop(job, record);
    return loop.Run(statusText);
}
