/*
 * Reduces a deck's track to one peak byte per pixel column on a background worker and hands the
 * bytes to the painter. Load closes the old sources, opens the new path and calls EvSize, where
 * the derived window rebuilds. StartWorker copies the geometry into the snapshot and launches
 * FillWaveBuffer, which opens the file for itself, publishes a zeroed buffer and fills it while
 * the painter may already be reading. PostQueueNotify leads back to EvNotify, which repaints. The
 * worker has to be stopped before the snapshot is written again.
 */
#include "DJWaveWindow.h"

#include "DJOpenTrack.h"
#include "LBufferLevels.h"
#include "LGraphicsPath.h"
#include "LSPConvertSourceRateChannels.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <sched.h>

namespace {

constexpr int kDeckRateHz = 44100;
constexpr unsigned char kDeckChannels = 2;

// The deck's way of opening a track, but stoppable: the worker is the job, so
// a rebuild never waits for a whole decode to open.
bool OpenForWorker(LSoundSource& out, const char* path, LProcessInterface& job)
{
    if (DJOpenTrack(out, path, job) != kProcessDone || out.Error())
        return false;
    if (out.GetSampleRate() != kDeckRateHz || out.GetChannels() != kDeckChannels)
        LSPConvertSourceRateChannels(kDeckRateHz, kDeckChannels, out);
    return !out.Error();
}

// Cut to 32 bits, so the count wraps after about 49.7 days. Use it only for unsigned differences,
// which stay right across one wrap.
uint32_t MonotonicMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::shared_ptr<DJWavePeaks> DJWavePeaks::Make(int length)
{
    auto peaks = std::shared_ptr<DJWavePeaks>(new (std::nothrow) DJWavePeaks());
    if (!peaks)
        return nullptr;
    if (length > 0) {
        // The trailing parentheses start each byte at zero, so columns the worker has not reached
        // read as silence. With a length of zero or less there is no array, and At and Store must
        // not be called.
        peaks->bytes.reset(new (std::nothrow) std::atomic<unsigned char>[size_t(length)]());
        if (!peaks->bytes)
            return nullptr;
    }
    peaks->length = std::max(length, 0);
    return peaks;
}

DJWaveWindow::DJWaveWindow() : LThread("waveform")
{
    SetWheelOff(true);
}

DJWaveWindow::~DJWaveWindow()
{
    // The worker posts queued notifies, so it has to end before the notify part is taken down.
    StopWorker();
    ThreadQueuedNotifyDestroy();
}

// The factor maps 600000 to 83, where the scale is capped. A peak of 300000 gives about 41.5, cut
// to 41.
unsigned char DJWaveWindow::PeakToByte(int peak)
{
    if (peak >= 600000)
        return kTopPeakByte;
    return static_cast<unsigned char>(int(float(peak) * 0.00013833333f));
}

// Each end is counted from the start of the span, so rounding does not add up over the blocks. At
// 44100 Hz, 5000 ms over 500 columns makes blocks of 441 frames: block 0 ends at 441, block 18 at
// 8379.
int DJWaveWindow::BlockEndFrame(int rate, int ms, int width, int block)
{
    if (width <= 0)
        return 0;
    return int(double(rate) * double(ms) * 0.001 / double(width) * double(block + 1));
}

// Whole seconds and the remainder are converted apart: 66150 frames at 44100 give 1000 + 500 =
// 1500 ms.
int DJWaveWindow::FramesToMs(int frames, int rate)
{
    if (rate <= 0)
        return 0;
    return int(int64_t(frames) / rate * 1000 + int64_t(frames) % rate * 1000 / rate);
}

double DJWaveWindow::GetPitch() const
{
    return pDeck ? pDeck->GetRate() : 1.0;
}

bool DJWaveWindow::Load(const char* newPath)
{
    StopWorker();
    path[0] = 0;
    trackSource.Close();
    workingSource.Close();
    workingLength = 0;
    // A path is never cut short: one that does not fit is refused like a
    // file that cannot be opened.
    const size_t length = newPath ? std::strlen(newPath) : 0;
    bool opened = false;
    if (length > 0 && length < sizeof path) {
        std::memcpy(path, newPath, length + 1);
        opened = VSourceOpenWithConvert(trackSource, path);
        if (!opened)
            trackSource.Close();
        workingSource = trackSource;
        workingLength = trackSource.Error() ? 0 : trackSource.GetEndSample();
    }
    viewStart = previousViewStart = viewEnd = previousViewEnd = 0;
    playHeadOffset = 0;
    samplesPerPixel = 0;
    columns = 0;
    // The old peaks go before EvSize runs, so the painter cannot combine the previous track's
    // bytes with the new geometry.
    Publish(nullptr);
    EvSize();
    return opened;
}

void DJWaveWindow::CloseSource()
{
    trackSource.Close();
    workingSource.Close();
    workingLength = 0;
    path[0] = 0;
    samplesPerPixel = 0;
}

void DJWaveWindow::ReopenSource()
{
    if (pDeck == nullptr || path[0] == 0 || trackSource.Error())
        return;
    // Only the length of the track at the deck's pitch is needed, which is
    // what the deck's own tempo stage would give.
    workingSource = trackSource;
    const double pitch = GetPitch();
    // A track of 441000 frames at pitch 1.25 counts as 352800 deck samples.
    workingLength = pitch > 0 ? int(trackSource.GetEndSample() / pitch) : 0;
}

void DJWaveWindow::SetBaseFrameTime(int ms)
{
    baseFrameMs = std::clamp(ms, kMinBaseFrameMs, kMaxBaseFrameMs);
}

void DJWaveWindow::SetAutoPlay(bool on)
{
    if (on == bAutoPlay)
        return;
    bAutoPlay = on;
    UpdateNow();
}

void DJWaveWindow::EvRButtonDown(int, int)
{
    SendParentInterWinMessage(kMsgRightButton, 0, 0);
}

// Safe live mode is tested first, so when both modes would refuse, the owner gets only the safe
// live message.
bool DJWaveWindow::RefusePress()
{
    if (bSafeLiveMode && pDeck != nullptr && pDeck->GetState() == DJDeck::kPlaying) {
        SendParentInterWinMessage(kMsgRefusedSafeLive, 0, 0);
        return true;
    }
    if (bAutoPlay) {
        SendParentInterWinMessage(kMsgRefusedAutoPlay, 0, 0);
        return true;
    }
    return false;
}

void DJWaveWindow::EvNotify()
{
    Update();
}

void DJWaveWindow::ThrottledUpdate()
{
    const uint32_t now = MonotonicMs();
    if (uint32_t(now - lastThrottledMs) > kThrottleMs) {
        Update();
        lastThrottledMs = now;
    }
}

// The lock covers only the copy of the pointer. That copy keeps the run's bytes alive even after
// Publish has replaced them.
std::shared_ptr<const DJWavePeaks> DJWaveWindow::GetPeaks() const
{
    std::lock_guard<std::mutex> hold(peaksLock);
    return peaks;
}

void DJWaveWindow::Publish(std::shared_ptr<DJWavePeaks> next)
{
    std::shared_ptr<DJWavePeaks> old;
    {
        std::lock_guard<std::mutex> hold(peaksLock);
        old = std::move(peaks);
        peaks = std::move(next);
    }
    // old goes here, outside the lock (or later, with the last painter).
}

void DJWaveWindow::StartWorker()
{
    // A running worker still reads snapshot, so it is stopped before the first write.
    StopWorker();
    snapshot = WorkerSnapshot();
    snapshot.hasDeck = pDeck != nullptr;
    std::memcpy(snapshot.path, path, sizeof path);
    snapshot.pitch = GetPitch();
    snapshot.samplesPerPixel = samplesPerPixel;
    snapshot.baseFrameMs = baseFrameMs;
    snapshot.width = columns;
    snapshot.preview = IsPreview();
    snapshot.opener = workerOpener ? workerOpener : OpenForWorker;
    // Launched: the main loop never waits for a busy machine to schedule it.
    Launch(kPriorityBackground);
}

void DJWaveWindow::StrokeRectNoAA(LPaintContext& context, LGuiColorAlpha colour, float x, float y, float w,
                                    float h)
{
    const bool antiAlias = context.bAntiAlias;
    context.SetAntiAlias(false);
    LGraphicsPath path;
    path.AddLine(x, y, x + w, y);
    path.AddLine(x + w, y, x + w, y + h);
    path.AddLine(x + w, y + h, x, y + h);
    path.AddClose();
    // The context's opacity is scaled and later put back: 0.5 with a colour alpha of 51 draws at
    // 0.1.
    const float alpha = context.fAlpha;
    context.fAlpha = alpha * float(colour.alpha) / 255.0f;
    DrawPath(context, LGuiColor { colour.red, colour.green, colour.blue }, path, 1.0f);
    context.fAlpha = alpha;
    context.SetAntiAlias(antiAlias);
}

void DJWaveWindow::ThreadFunction()
{
    ++runs;
    FillWaveBuffer(snapshot);
}

void DJWaveWindow::FillWaveBuffer(const WorkerSnapshot& run)
{
    if (!run.hasDeck || run.path[0] == 0)
        return;
    LSoundSource source;
    if (!run.opener(source, run.path, *this) || source.Error())
        return;
    const int n = source.GetEndSample();
    const int deckLength = run.pitch > 0 ? int(n / run.pitch) : 0;
    // One block per column at the deck's pitch: 882000 frames at pitch 1.25 are 705600 deck
    // samples, and 441 samples per pixel make 1600 blocks. An unset scale or length gives none.
    const int m = run.samplesPerPixel != 0 && deckLength > 0 ? int(deckLength / run.samplesPerPixel) : 0;
    std::shared_ptr<DJWavePeaks> buffer = DJWavePeaks::Make(m);
    if (!buffer)
        return; // nothing to fill; the published buffer stays empty
    Publish(buffer);
    source.Seek(0);
    if (m < 1) {
        PostQueueNotify();
        return;
    }
    const int rate = source.GetSampleRate();
    const unsigned char channels = std::max<unsigned char>(source.GetChannels(), 1);
    // The overview spreads the whole track over the width, the scrolling waveform only
    // baseFrameMs.
    const int span = run.preview ? FramesToMs(n, rate) : run.baseFrameMs;
    // Chunks of up to 8192 frames are read whole and shared by the blocks
    // they span, so a block of a few hundred frames costs no read of its own.
    std::vector<int> chunk(size_t(kChunkFrames) * channels);
    int chunkStart = 0, chunkFrames = 0, next = 0;
    for (int i = 0; i < m; ++i) {
        const int end = std::min(BlockEndFrame(rate, span, run.width, i), n);
        int peak = 0;
        while (next < end) {
            // A block may straddle two chunks. With blocks of 441 frames, block 18 runs from 7938
            // to 8379 and takes 254 frames from the first chunk and 187 from the second. next only
            // moves forward, so the track is read once, in order.
            if (next == chunkStart + chunkFrames) {
                if (IsToStop())
                    return;
                if (chunkFrames > 0)
                    sched_yield(); // the audio threads come first
                chunkStart = next;
                chunkFrames = std::min(kChunkFrames, n - next);
                source.Read(chunk.data(), chunkFrames);
            }
            const int take = std::min(end, chunkStart + chunkFrames) - next;
            peak = std::max(peak, GetBufferPeak(chunk.data() + size_t(next - chunkStart) * channels, take, channels));
            next += take;
        }
        buffer->Store(i, PeakToByte(peak));
        // Each of the first width blocks asks for a repaint, so the start of the track appears as
        // it is read. After that only the last block does, which spares the main thread a notify
        // per block.
        if (i < run.width || i + 1 == m)
            PostQueueNotify();
    }
}
