#include "LSoundPlayerDevice.h"

#include "AudioDevice.h"
#include "LSPConvertSourceRateChannels.h"
#include "LThread.h"
#include "LRealtime.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <vector>

int LGetTickCountMSAccurate()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + (now.tv_usec + 500) / 1000;
    return static_cast<int>(static_cast<uint32_t>(ms));
}

LSoundPlayerDevice::LSoundPlayerDevice(LSignalObjectRef start, LSignalObjectRef stop)
    : startSignal(start), stopSignal(stop), source(kSoundStatusErrorSource), installed(kSoundStatusErrorSource)
{
    const int index = LSoundPlayDevice::GetDeviceIndexById(platform::AudioDevices::DefaultOutput());
    device.listIndex = index > 0 ? index : 0;
    rate = kDefaultSampleRateHz;
    sourceRate = rate;
    channels = source.GetChannels();
    intervalEvent = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

LSoundPlayerDevice::~LSoundPlayerDevice()
{
    Stop();
    CloseUnit();
    if (intervalEvent >= 0)
        close(intervalEvent);
}

void LSoundPlayerDevice::CloseUnit()
{
    if (unit) {
        unit->Uninitialize();
        unit.reset();
    }
}

// ---- the unit ----

bool LSoundPlayerDevice::OpenAudioUnit()
{
    if (unit) {
        unit->Reset();
        return true;
    }
    const unsigned long id = LSoundPlayDevice::GetListDeviceIDAtIndex(device.listIndex);
    if (id == LSoundPlayDevice::kNoDeviceId)
        return false;
    // A unit that could not be set up is closed at once, so a later open does
    // not take a unit without a device or callback for a working one.
    unit = platform::AudioOutputUnit::Open(static_cast<uint32_t>(id));
    if (!unit)
        return false;
    ++unitOpens;
    if (!source.Error()) {
        formatAccepted = SetFormat();
        if (!formatAccepted) {
            unit.reset();
            return false;
        }
    }
    LStartRealtimeRequests();
    unit->SetRenderCallback(&LSoundPlayerDevice::RenderData_, this);
    unit->Initialize();
    return true;
}

bool LSoundPlayerDevice::SetFormat()
{
    if (!unit)
        return false;
    const int wanted = source.GetSampleRate();
    const int sourceChannels = source.GetChannels();
    if (unit->SetFormat(wanted, sourceChannels))
        return true;
    // The device refuses the source's rate: play it through our own
    // converter at the first common rate the device takes.
    for (int r : kFallbackRates) {
        if (r == wanted || !unit->SetFormat(r, sourceChannels))
            continue;
        ConvertForDeviceRate(r);
        return true;
    }
    return false;
}

void LSoundPlayerDevice::ConvertForDeviceRate(int deviceRate)
{
    LRecursiveMutexLocker lock(mutex);
    LSoundSource converted = source;
    LSPConvertSourceRateChannels(deviceRate, source.GetChannels(), converted);
    if (converted.Error())
        return;
    source = converted;
    rate = deviceRate;
}

int LSoundPlayerDevice::ToSourceFrame(int position, int offset) const
{
    if (rate == sourceRate || rate <= 0)
        return position + source.AdjustRelativeOffset(offset, position);
    // The converter's position counts device frames and it reads ahead of
    // what it has delivered: map the device frame to a source frame, then let
    // the installed chain (loops and all) place that relative to where it stands.
    const int64_t frame = static_cast<int64_t>(position) + offset;
    int64_t target = frame * sourceRate / rate;
    if (frame * sourceRate % rate < 0)
        --target;
    const int upstream = installed.GetPositionSample();
    const int64_t relative = std::clamp<int64_t>(target - upstream, INT32_MIN, INT32_MAX);
    return upstream + installed.AdjustRelativeOffset(static_cast<int>(relative), upstream);
}

bool LSoundPlayerDevice::MapChannels()
{
    if (!unit)
        return false;
    const int entries = unit->Channels() % 256;
    std::vector<int> map(entries);
    for (int i = 0; i < entries; ++i)
        map[i] = i < unit->DeviceChannels() ? i : -1;

    if (source.GetChannels() > 1) {
        if (device.secondChannel == device.firstChannel)
            device.secondChannel = device.firstChannel ? device.firstChannel - 1 : 1;
    } else {
        device.secondChannel = device.firstChannel;
    }
    if (entries > 0)
        map[0] = device.firstChannel;
    if (entries > 1)
        map[1] = device.secondChannel;
    if (unit->SetChannelMap(map))
        return true;
    // Channels the device lacks (a choice made for another device): play on
    // the device's first channels instead of not at all.
    for (int i = 0; i < entries; ++i)
        map[i] = i < unit->DeviceChannels() ? i : -1;
    return unit->SetChannelMap(map);
}

// ---- life cycle ----

bool LSoundPlayerDevice::Init(LSoundSource& newSource, unsigned short /*startMode*/, LThread* feederThread)
{
    if (!OpenAudioUnit())
        return false;
    audiblePosition.store(newSource.GetPositionSample());
    SetSoundSource(newSource);
    feeder = feederThread;
    return unit != nullptr && formatAccepted;
}

void LSoundPlayerDevice::Play()
{
    if (!unit) {
        state.store(kStatePlaying);
        return;
    }
    if (!startSignal.WaitSignalDual(stopSignal, kStartWaitMs)) {
        errno = EBADF;
        return;
    }
    if (stopSignal.IsSignaled())
        return;
    unit->Reset();
    if (!unit->Start())
        return; // stays stopped: the caller tells a silent device from an empty chain
    state.store(kStatePlaying);
}

bool LSoundPlayerDevice::Pause()
{
    if (unit)
        unit->Stop();
    state.fetch_or(kStatePausedBit);
    return true;
}

void LSoundPlayerDevice::Stop()
{
    if (unit)
        unit->Stop();
    state.store(kStateStopped);
    ring.Empty();
    resyncSessionOpen = false;
    cutSet = false;
    droppedSinceWrite = 0;
    source.Close();
    installed.Close();
    sourceRate = rate;
}

void LSoundPlayerDevice::SetSoundSource(LSoundSource& newSource)
{
    if (newSource.Error())
        return;
    // The ring is reshaped under the player mutex with the unit stopped, so
    // the callback never reads a ring whose width or scratch is changing.
    LRecursiveMutexLocker lock(mutex);
    const int newRate = newSource.GetSampleRate();
    const unsigned char newChannels = newSource.GetChannels();
    const bool changed = newChannels != channels || newRate != rate || rate != sourceRate ||
                         (unit && (unit->Rate() != newRate || unit->Channels() != newChannels));
    if (changed && unit)
        unit->Stop();
    if (changed) {
        ring.SetChannels(newChannels);
        renderLevels.SetCount(newChannels);
        publishedCount.store(newChannels);
    }
    source = newSource;
    installed = newSource;
    rate = newRate;
    sourceRate = newRate;
    channels = newChannels;
    if (!changed || !unit)
        return;

    unit->Uninitialize();
    formatAccepted = SetFormat();
    if (!formatAccepted)
        return; // the unit stays stopped: it cannot play this source
    MapChannels();
    if (unit->MaxFramesPerSlice() > 0)
        ring.latencyFrames = kLatencySlices * unit->MaxFramesPerSlice();
    unit->Initialize();
    unit->Reset();
    if (ring.FreeFrames() >= static_cast<uint32_t>(kRefillFrames)) {
        WriteBuffer(std::min(source.GetEndSample() - source.GetPositionSample(), kRefillFrames));
        // Audio is queued: the start need not wait for a feeder block, which
        // never comes when this was all a growing file had yet.
        if (ring.QueuedFrames() > 0)
            startSignal.Set();
    }
    if (state.load() == kStatePlaying)
        unit->Start();
}

void LSoundPlayerDevice::SetDevice(const LSoundPlayDevice& d)
{
    if (d == device)
        return;
    const bool sameDevice = d.listIndex == device.listIndex;
    device = d;
    if (sameDevice) {
        if (!unit)
            return;
        unit->Uninitialize();
        if (!source.Error())
            MapChannels();
        unit->Initialize();
        return;
    }
    CloseUnit();
    if (!source.Error() && OpenAudioUnit())
        MapChannels();
}

// ---- feeding ----

int LSoundPlayerDevice::WriteBuffer(int frames)
{
    const int n = std::max(0, std::min({frames, rate / kLevelIntervalsPerSecond,
                                        source.GetEndSample() - source.GetPositionSample()}));
    ring.Write(source, n);
    if (n > 0)
        droppedSinceWrite = 0;
    UpdateAudiblePosition();
    return n;
}

void LSoundPlayerDevice::UpdateAudiblePosition()
{
    // Queued frames are not heard yet, also in the moment between the first
    // blocks and the start of the unit; a stopped player has none queued.
    const int p = source.GetPositionSample();
    const int q = static_cast<int>(ring.QueuedFrames());
    audiblePosition.store(ToSourceFrame(p, -q));
}

bool LSoundPlayerDevice::IsNextBufferReady()
{
    if (queueLimitFrames > 0 && ring.QueuedFrames() + static_cast<uint32_t>(kRefillFrames) > static_cast<uint32_t>(queueLimitFrames))
        return false;
    return ring.FreeFrames() > static_cast<uint32_t>(kRefillFrames - 1);
}

bool LSoundPlayerDevice::PlayRemainingBuffer()
{
    UpdateAudiblePosition();
    return ring.QueuedFrames() > 0;
}

bool LSoundPlayerDevice::WaitForEmptyBuffer(LThread* waiter)
{
    if (!feeder)
        return false;
    // The wait also ends on the waiter's own stop request, so a feeder that
    // has ended can stop its done-handler while the device is paused or stalled.
    LThread* waiting = waiter ? waiter : feeder;
    for (;;) {
        if (feeder->IsToStop() || waiting->IsToStop())
            return false;
        const uint32_t published = publishedIntervals.load();
        if (published != seenIntervals) {
            seenIntervals = published;
            return true;
        }
        if (intervalEvent < 0) {
            waiting->ProcessWait(kLevelPollMs);
            continue;
        }
        // Armed before the second look: an interval published after it
        // either shows in that look or finds the waiter armed and wakes it.
        intervalWaiterArmed.store(true);
        if (publishedIntervals.load() != seenIntervals)
            continue;
        waiting->ProcessWaitSignal(LSignalObjectRef(intervalEvent, intervalEvent), kWaitForeverMs);
        TakeIntervalWake();
    }
}

void LSoundPlayerDevice::TakeIntervalWake()
{
    uint64_t count = 0;
    while (read(intervalEvent, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void LSoundPlayerDevice::WakeIntervalWaiter()
{
    // One non-blocking write to an event counter, only while the done-handler
    // sleeps on it: about 30 a second, instead of the done-handler waking
    // every few milliseconds to look.
    if (intervalEvent < 0 || !intervalWaiterArmed.exchange(false))
        return;
    const uint64_t one = 1;
    while (write(intervalEvent, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// ---- lag and resync ----

int LSoundPlayerDevice::GetLagToWriteCursor()
{
    if (state.load() == kStateStopped)
        return 0;
    // Inside a resync: the lag of the queue as it stood when the resync
    // began, which is what the kept part is measured from.
    if (resyncing)
        return resyncLag;
    return std::max(0, static_cast<int>(ring.QueuedFrames()) - ring.latencyFrames);
}

int LSoundPlayerDevice::KeepForResync(int queued) const
{
    // Keep at least the device's latency, and more while resyncs take longer
    // than that: the device plays the kept audio while the chain is sought
    // back, and must not run dry before the new audio is there.
    const int wanted = std::max(ring.latencyFrames, std::min(2 * resyncPlayedFrames, rate / kMaxResyncKeepDivisor));
    const int keep = std::min(queued, wanted);
    const int missing = kMinResyncDropFrames - droppedSinceWrite - (queued - keep);
    if (missing <= 0)
        return keep;
    // The new audio fades in from the dropped audio: a change that dropped
    // (almost) nothing, as when changes follow each other faster than the
    // feeder refills, would cut from one chain to the other. Dropping a few
    // milliseconds more keeps the fade, as long as half the latency stays.
    return std::max(std::min(keep, ring.latencyFrames / 2), keep - missing);
}

int LSoundPlayerDevice::KeepFor(uint32_t readAt, int queued) const
{
    if (!cutSet)
        return KeepForResync(queued);
    const int32_t ahead = static_cast<int32_t>(cutIndex - readAt) / static_cast<int32_t>(channels);
    return std::clamp(ahead, 0, queued);
}

int LSoundPlayerDevice::GetResyncDropFrames() const
{
    if (state.load() == kStateStopped)
        return 0;
    const uint32_t readAt = ring.ReadIndex();
    const int queued = static_cast<int>(ring.QueuedFramesAfter(readAt));
    return queued - KeepFor(readAt, queued);
}

bool LSoundPlayerDevice::PlanResyncCut(int keep, uint32_t& cut, int& lag) const
{
    if (state.load() == kStateStopped || IsConvertingRate() || keep < 0)
        return false;
    // The cut may lie beyond what is queued now (lag < 0): the feeder goes
    // on writing the old chain meanwhile, and SetResyncCut checks that it
    // got there.
    const uint32_t readAt = ring.ReadIndex();
    const int queued = static_cast<int>(ring.QueuedFramesAfter(readAt));
    cut = readAt + static_cast<uint32_t>(keep) * channels;
    lag = queued - keep;
    return true;
}

bool LSoundPlayerDevice::SetResyncCut(uint32_t cut, int margin)
{
    if (state.load() == kStateStopped)
        return false;
    const int32_t step = static_cast<int32_t>(channels);
    const uint32_t readAt = ring.ReadIndex();
    // The device may already be reading up to a slice past the read index.
    if (static_cast<int32_t>(cut - readAt) / step < margin)
        return false;
    if (static_cast<int32_t>(ring.WriteIndex() - cut) / step < kMinResyncDropFrames)
        return false;
    cutSet = true;
    cutIndex = cut;
    return true;
}

void LSoundPlayerDevice::ResyncStart()
{
    mutex.Lock();
    resyncing = true;
    // One look at the read index fixes both what stays queued and how far the
    // chain goes back; the callback plays on from the kept part meanwhile.
    resyncReadAt = ring.ReadIndex();
    if (!resyncSessionOpen) {
        resyncSessionReadAt = resyncReadAt;
        resyncSessionOpen = true;
    }
    const int queued = static_cast<int>(ring.QueuedFramesAfter(resyncReadAt));
    resyncKeep = KeepFor(resyncReadAt, queued);
    resyncLag = queued - resyncKeep;
}

void LSoundPlayerDevice::ResyncBuffer(bool refill, int writeFrames)
{
    resyncing = false;
    // What the device played while this resync ran; the estimate decays so
    // that one slow resync does not lengthen the keep for long.
    // A change made between a resync without refill and one with it (a new
    // chain sought into place) keeps the device on the kept audio all along:
    // the time counts from the first of them.
    const uint32_t from = refill ? resyncSessionReadAt : resyncReadAt;
    if (refill) {
        resyncSessionOpen = false;
        cutSet = false;
    }
    const int played = static_cast<int32_t>(ring.ReadIndex() - from) / static_cast<int32_t>(channels);
    resyncPlayedFrames = std::max(played, resyncPlayedFrames * 3 / 4);
    // The device may have read on past the kept part while the chain was
    // sought back: the new audio then starts where the device will be, so
    // nothing is heard twice and the cross-fade starts from the right audio.
    const int beyond = ring.KeepFramesAfter(resyncReadAt, resyncKeep);
    if (beyond > 0) {
        resyncOverruns.fetch_add(1, std::memory_order_relaxed);
        source.Seek(source.GetPositionSample() + beyond);
    }
    resyncKeep += beyond;
    if (resyncDropHook)
        resyncDropHook(resyncDropContext, std::max(0, resyncLag - beyond));
    droppedSinceWrite = std::max(0, droppedSinceWrite + resyncLag - beyond);
    audiblePosition.store(std::max(0, ToSourceFrame(source.GetPositionSample(), 0)));
    if (refill && writeFrames > 0)
        WriteBuffer(std::min(source.GetEndSample() - source.GetPositionSample(), writeFrames));
}

void LSoundPlayerDevice::ResyncFinish()
{
    UpdateAudiblePosition();
    mutex.Unlock();
}

// ---- rendering ----

void LSoundPlayerDevice::GetLevels(LDBMultiChannel<LdB<signed char>>& out) const
{
    const int count = publishedCount.load(std::memory_order_acquire);
    out.SetCount(count);
    for (int c = 0; c < count; ++c)
        out[c] = publishedLevels[c].load(std::memory_order_relaxed);
}

namespace {

int64_t MonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void LSoundPlayerDevice::ResetCallbackStatistics()
{
    worstCallbackNs.store(0);
    underruns.store(0);
    resyncOverruns.store(0);
}

uint32_t LSoundPlayerDevice::RenderData_(void* context, int32_t* buffer, uint32_t frames)
{
    auto* player = static_cast<LSoundPlayerDevice*>(context);
    // The device's thread is the driver's, started where the program cannot
    // reach: its first buffer leaves its id for the helper that makes it
    // real-time, with no system or bus call here.
    static thread_local bool tRealtimeAsked = false;
    if (!tRealtimeAsked) {
        tRealtimeAsked = true;
        LRequestRealtimeForCurrentThread();
    }
    const int64_t begin = MonotonicNs();
    const uint32_t filled = player->RenderData(buffer, frames);
    const int64_t took = MonotonicNs() - begin;
    if (took > player->worstCallbackNs.load(std::memory_order_relaxed))
        player->worstCallbackNs.store(took, std::memory_order_relaxed);
    if (filled < frames)
        player->underruns.fetch_add(1, std::memory_order_relaxed);
    return filled;
}

uint32_t LSoundPlayerDevice::RenderData(int32_t* buffer, uint32_t frames)
{
    // No lock, and no system call but the done-handler's wake once per
    // level interval: the ring is lock-free, a resync shortens it from the
    // producer side while this plays the part it keeps, and the ring's shape
    // changes only while the unit is stopped.
    const uint32_t n = ring.ClaimFrames(frames);
    renderLevels.SetCount(channels);
    bool filledWhole = true;
    if (n > 0) {
        unsigned long bytes = 0;
        ring.Read(buffer, &bytes, static_cast<int>(n), gain.load(std::memory_order_relaxed), renderLevels);
        filledWhole = n == frames;
    } else {
        std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(int32_t));
        for (int c = 0; c < channels; ++c)
            renderLevels[c] = LCARingBuffer::kLevelSilenceDb;
    }

    intervalFrames += frames;
    intervalCalls += 1;
    for (int c = 0; c < channels; ++c)
        amplitudeSums[c] += std::pow(10.0, renderLevels[c].Get() * 0.05);

    if (intervalFrames < static_cast<uint32_t>(rate / kLevelIntervalsPerSecond) && filledWhole)
        return n;
    PublishLevels();
    return n;
}

void LSoundPlayerDevice::PublishLevels()
{
    const double perCall = 1.0 / intervalCalls;
    for (int c = 0; c < channels; ++c) {
        const double mean = amplitudeSums[c] * perCall;
        long level = LCARingBuffer::kLevelSilenceDb;
        if (mean > 0)
            level = std::clamp(std::lround(20.0 * std::log10(mean)), static_cast<long>(LCARingBuffer::kLevelSilenceDb),
                               static_cast<long>(LCARingBuffer::kLevelMaxDb));
        publishedLevels[c].store(static_cast<signed char>(level), std::memory_order_relaxed);
        amplitudeSums[c] = 0;
    }
    publishedCount.store(channels, std::memory_order_release);
    publishedIntervals.fetch_add(1);
    intervalFrames = 0;
    intervalCalls = 0;
    WakeIntervalWaiter();
}
