/*
 * Moves audio from an input device's callback into a fixed ring of records that another thread
 * empties. Open settles the format and allocates the ring, StartInput resets it and starts the
 * unit, and Close stops the unit before freeing the samples. Capture advances the write position
 * and ReleaseReadRecord the read position; a record changes hands through its filled-frame count,
 * where zero lets the producer write. Samples stay at device scale in the ring, and
 * ConvertCapturedSamples scales them as a separate step.
 */
#include "LSoundRecDevice.h"

#include <algorithm>
#include <cstdint>

LSoundRecDevice::~LSoundRecDevice()
{
    Close();
}

// The limits matter at the ends of the range: 44100 gives 4410 frames, while 96000 would give 9600
// and is held to 8192.
int LSoundRecDevice::FramesPerBufferForRate(int rate)
{
    return std::clamp(rate / kBufferRateDivisor, kMinFramesPerBuffer, kMaxFramesPerBuffer);
}

// Rounds up so the ring covers the full capture time: at 96000 with 8192 frames, 384000 / 8192 is
// 46.9, giving 47 records.
int LSoundRecDevice::RecordCountFor(int rate, int frames)
{
    const int64_t captureFrames = int64_t(kCaptureSeconds) * rate;
    return static_cast<int>((captureFrames + frames - 1) / std::max(frames, 1));
}

void LSoundRecDevice::ConvertCapturedSamples(const int* in, int* out, int count)
{
    // Half a step is added before the shift, so values round to nearest: 2047 becomes 0 and 2048
    // becomes 1. The sum is 64-bit because a sample near the int maximum would overflow.
    constexpr int64_t kRound = int64_t(1) << (kCaptureShiftBits - 1);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int>((int64_t(in[i]) + kRound) >> kCaptureShiftBits);
}

bool LSoundRecDevice::Open(LSoundSink sink, LThread*)
{
    Close();
    // Bounded by the input devices actually listed, so an index past them
    // can never pick an output-only device.
    unsigned long id = 0;
    if (device.listIndex < 0 || device.listIndex >= LSoundRecordDevice::GetListDeviceCount() ||
        !LSoundRecordDevice::FindDeviceByIndex(device.listIndex, id, deviceName))
        return false;
    unit = platform::AudioInputUnit::Open(static_cast<uint32_t>(id));
    if (!unit)
        return false;

    const int rate = sink.GetSampleRate();
    if (unit->NominalRate() != rate) {
        unit.reset();
        rateMismatch = 1;
        return false;
    }

    // Stereo captures the device's first channels; otherwise the chosen
    // channel entry is the device channel captured, duplicated into the
    // second channel of a stereo sink.
    sinkChannels = std::max<int>(sink.GetChannels(), 1);
    const int deviceChannels = unit->DeviceChannels();
    const int firstChannel = device.stereo ? 0 : std::clamp(device.channel, 0, std::max(deviceChannels - 1, 0));
    // Never more channels than the sink takes: eight device channels into a stereo sink give 2,
    // and a one-channel device gives 1, which is then marked for duplication.
    capturedChannels = device.stereo ? std::clamp(deviceChannels, 1, sinkChannels) : 1;
    if (!unit->SetFormat(rate, capturedChannels, firstChannel)) {
        unit.reset();
        return false;
    }
    duplicateMono = capturedChannels == 1 && sinkChannels > 1;

    unit->SetFramesPerBuffer(FramesPerBufferForRate(rate));
    // The unit's own answer, not the requested size, decides how large the records are.
    framesPerBuffer = unit->FramesPerBuffer();
    samplesPerBuffer = framesPerBuffer * sinkChannels;

    records.clear();
    const int count = RecordCountFor(rate, framesPerBuffer);
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CaptureRecord>();
        record->samples.assign(static_cast<size_t>(samplesPerBuffer), 0);
        record->frames = framesPerBuffer;
        records.push_back(std::move(record));
    }
    readPosition = writePosition = 0;

    unit->SetCaptureCallback(&LSoundRecDevice::AudioUnitInputCallback, this);
    if (!unit->Initialize()) {
        unit.reset();
        return false;
    }
    rateMismatch = 0;
    return true;
}

void LSoundRecDevice::Close()
{
    if (unit) {
        StopInput();
        unit->Uninitialize();
        unit.reset();
    }
    FreeRecordSamples();
}

void LSoundRecDevice::FreeRecordSamples()
{
    for (auto& record : records) {
        record->samples.clear();
        record->samples.shrink_to_fit();
        // Zero capacity makes Capture drop frames instead of writing into the emptied vector.
        record->frames = 0;
        record->filledFrames.store(0);
        record->filledSignal.Reset();
    }
}

int LSoundRecDevice::GetSupportedSampleRate(int fallback) const
{
    if (unit)
        return unit->NominalRate();
    const unsigned long id = device.GetDeviceID();
    if (id == 0)
        return fallback;
    const std::unique_ptr<platform::AudioInputUnit> probe = platform::AudioInputUnit::Open(static_cast<uint32_t>(id));
    return probe ? probe->NominalRate() : fallback;
}

bool LSoundRecDevice::StartInput()
{
    if (!unit)
        return false;
    readPosition = writePosition = 0;
    for (auto& record : records) {
        record->filledFrames.store(0);
        record->filledSignal.Reset();
    }
    overrunFrames.store(0);
    running = unit->Start();
    return running;
}

void LSoundRecDevice::StopInput()
{
    if (unit)
        unit->Stop();
    running = false;
}

void LSoundRecDevice::ReleaseReadRecord()
{
    CaptureRecord& record = *records[readPosition];
    // The signal is cleared before the count: once the count is zero the device thread may refill
    // the record and set the signal, and a later Reset would erase that wake-up.
    record.filledSignal.Reset();
    record.filledFrames.store(0, std::memory_order_release);
    readPosition = (readPosition + 1) % static_cast<uint32_t>(records.size());
}

int LSoundRecDevice::GetQueuedFrames() const
{
    int frames = 0;
    for (const auto& record : records)
        frames += record->filledFrames.load(std::memory_order_acquire);
    return frames;
}

void LSoundRecDevice::AudioUnitInputCallback(void* capture, const int32_t* buffer, uint32_t frames)
{
    static_cast<LSoundRecDevice*>(capture)->Capture(buffer, frames);
}

void LSoundRecDevice::Capture(const int32_t* buffer, uint32_t frames)
{
    if (records.empty())
        return;
    const size_t in = static_cast<size_t>(capturedChannels);
    const size_t out = static_cast<size_t>(sinkChannels);
    uint32_t done = 0;
    while (done < frames) {
        CaptureRecord& record = *records[writePosition];
        if (record.filledFrames.load(std::memory_order_acquire) != 0 || record.frames == 0) {
            // The recorder is behind: drop rather than wait on the device thread.
            overrunFrames.fetch_add(frames - done);
            return;
        }
        // A delivery larger than a record continues in the next one: 5000 frames into 4410-frame
        // records leave 590 in the second, which is handed over partly filled.
        const uint32_t n = std::min<uint32_t>(frames - done, static_cast<uint32_t>(record.frames));
        int* dst = record.samples.data();
        const int32_t* src = buffer + size_t(done) * in;
        for (size_t f = 0; f < n; ++f)
            for (size_t c = 0; c < out; ++c)
                dst[f * out + c] = c < in ? src[f * in + c] : 0;
        // The release store publishes the samples to a reader that acquires the count, and the
        // signal follows it so that a woken reader finds the count set.
        record.filledFrames.store(static_cast<int>(n), std::memory_order_release);
        record.filledSignal.Set();
        writePosition = (writePosition + 1) % static_cast<uint32_t>(records.size());
        done += n;
    }
}
