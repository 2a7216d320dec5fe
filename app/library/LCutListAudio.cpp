#include "LCutListAudio.h"
#include "LFileOpen.h"

#include "LFormatFileIO.h"
#include "LSilenceSourceBase.h"
#include "LSoundSinkBase.h"
#include "LSoundSourceBase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kPeakBlockFrames = 256;
constexpr int kPeakShift = 11;
constexpr int kPeakLanes = 8;
constexpr size_t kSampleBufferBytes = size_t(1) << 20;
constexpr off_t kReserveBytes = off_t(16) << 20;
constexpr int kGainShift = 15;       // segment gain to the source's factor
constexpr int kFactorUnity = 512;    // factor meaning 1.0
constexpr int kFactorShift = 9;

int OpenCutFile(const std::string& path)
{
    if (path.empty())
        return -1;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes one new cached audio and hands it to its cut list on release.
class LCutListAudioSink final : public LSoundSinkBase {
public:
    LCutListAudioSink(LCutListAudio& list, int rate, unsigned char channelCount)
        : LSoundSinkBase(rate, channelCount), owner(list)
    {
        const int n = gLAudioCutTank.TakeNewNumber();
        if (n < 0) {
            errorFlags |= kSinkErrorBit;
            return;
        }
        segment.ref = LAudioCutRef(n);
        aud = OpenCutFile(gLAudioCutTank.GetFilePath(segment.ref, ".aud"));
        grf = OpenCutFile(gLAudioCutTank.GetFilePath(segment.ref, ".grf"));
        if (aud < 0 || grf < 0)
            errorFlags |= kSinkErrorBit;
        else
            samples.reset(new (std::nothrow) char[kSampleBufferBytes]);
        ResetPeaks();
    }

    ~LCutListAudioSink() override
    {
        FlushSamples();
        if (segment.ref != LAudioCutTank::kSilence) {
            if (blockFrames > 0)
                AddPeakRecord();
            FlushPeakRecords();
            segment.length = position - segment.start;
            owner.SetSingleCutListSegment(segment, sampleRate, channels);
        }
        if (aud >= 0) {
            // Gives back the room reserved past the last sample.
            [[maybe_unused]] const int kept = ftruncate(aud, lseek(aud, 0, SEEK_END));
            close(aud);
        }
        if (grf >= 0)
            close(grf);
        gLAudioCutTank.DecRef(segment.ref);
    }

    int Write(const int* buffer, int frames) override
    {
        if (frames <= 0)
            return 0;
        position += frames;
        framesWritten += frames;
        AppendSamples(buffer, size_t(frames) * channels * sizeof(int));
        int done = 0;
        while (done < frames) {
            const int piece = std::min(frames - done, kPeakBlockFrames - blockFrames);
            TrackPeaks(buffer + size_t(done) * channels, piece);
            blockFrames += piece;
            done += piece;
            if (blockFrames == kPeakBlockFrames) {
                AddPeakRecord();
                ResetPeaks();
                blockFrames = 0;
            }
        }
        return frames;
    }

    void Seek(int frame) override
    {
        if (frame < 0)
            frame = 0;
        FlushPeakRecords();
        FlushSamples();
        position = frame;
        if (aud >= 0)
            lseek(aud, off_t(frame) * 4 * channels, SEEK_SET);
        if (grf >= 0)
            lseek(grf, off_t(channels) * (frame / kPeakBlockFrames) * 2, SEEK_SET);
        ResetPeaks();
        blockFrames = frame % kPeakBlockFrames;
    }

private:
    void ResetPeaks()
    {
        std::fill(std::begin(positive), std::end(positive), 0);
        std::fill(std::begin(negative), std::end(negative), 0);
    }

    // A rip runs tens of millions of frames through here: with a channel
    // count dividing the lane count, the samples go through independent
    // lanes that the compiler turns into vector min/max.
    void TrackPeaks(const int* p, int frames)
    {
        const size_t samples = size_t(frames) * channels;
        size_t i = 0;
        if (kPeakLanes % channels == 0) {
            int high[kPeakLanes] = {};
            int low[kPeakLanes] = {};
            for (; i + kPeakLanes <= samples; i += kPeakLanes) {
                for (int l = 0; l < kPeakLanes; ++l) {
                    high[l] = std::max(high[l], p[i + l]);
                    low[l] = std::min(low[l], p[i + l]);
                }
            }
            for (int l = 0; l < kPeakLanes; ++l) {
                positive[l % channels] = std::max(positive[l % channels], high[l]);
                negative[l % channels] = std::min(negative[l % channels], low[l]);
            }
        }
        for (; i < samples; ++i) {
            const size_t c = i % channels;
            positive[c] = std::max(positive[c], p[i]);
            negative[c] = std::min(negative[c], p[i]);
        }
    }

    // A rip writes hundreds of megabytes here: samples gather into large
    // writes, and the file's room is reserved ahead in large steps (without
    // changing its size), which spares the file system work on every page.
    void AppendSamples(const int* data, size_t bytes)
    {
        if (aud < 0)
            return;
        if (!samples) {
            WriteSamples(data, bytes);
            return;
        }
        if (pendingSampleBytes + bytes > kSampleBufferBytes)
            FlushSamples();
        if (bytes >= kSampleBufferBytes) {
            WriteSamples(data, bytes);
            return;
        }
        std::memcpy(samples.get() + pendingSampleBytes, data, bytes);
        pendingSampleBytes += bytes;
    }

    void FlushSamples()
    {
        if (pendingSampleBytes > 0)
            WriteSamples(samples.get(), pendingSampleBytes);
        pendingSampleBytes = 0;
    }

    void WriteSamples(const void* data, size_t bytes)
    {
        const off_t at = lseek(aud, 0, SEEK_CUR);
        if (at >= 0 && at + off_t(bytes) > reservedEnd) {
            reservedEnd = at + off_t(bytes) + kReserveBytes;
            (void)fallocate(aud, FALLOC_FL_KEEP_SIZE, at, reservedEnd - at);
        }
        (void)LFormatWriteFully(aud, data, bytes);
    }

    // Records gather in memory: one write per record would be a system call
    // every 256 frames.
    void AddPeakRecord()
    {
        if (pendingBytes + size_t(channels) * 2 > sizeof pending)
            FlushPeakRecords();
        unsigned char* record = pending + pendingBytes;
        for (int c = 0; c < channels; ++c) {
            record[2 * c] = LCutPeakByte(positive[c]);
            record[2 * c + 1] = LCutPeakByte(negative[c] == INT32_MIN ? INT32_MAX : -negative[c]);
        }
        pendingBytes += size_t(channels) * 2;
    }

    void FlushPeakRecords()
    {
        if (grf >= 0 && pendingBytes > 0)
            (void)LFormatWriteFully(grf, pending, pendingBytes);
        pendingBytes = 0;
    }

    LCutListAudio& owner;
    LCutListSegment segment;
    int aud = -1;
    int grf = -1;
    int position = 0;
    int blockFrames = 0;
    int positive[256] = {};
    int negative[256] = {};
    unsigned char pending[16384];
    size_t pendingBytes = 0;
    std::unique_ptr<char[]> samples;  // .aud bytes not yet written
    size_t pendingSampleBytes = 0;
    off_t reservedEnd = 0;
};

// Reads one .aud file with a gain; frames before 0 or past the end are silence.
class LCutListAudioCutSource final : public LSoundSourceBase {
public:
    LCutListAudioCutSource(const std::string& path, int rate, unsigned char channelCount, int32_t gain)
        : LSoundSourceBase(rate, channelCount, kDefaultPeakCeiling), factor(gain >> kGainShift)
    {
        fd = path.empty() ? -1 : LOpenFileForReading(path.c_str());
        if (fd >= 0) {
            const off_t size = lseek(fd, 0, SEEK_END);
            end = size > 0 ? int(std::min<off_t>(size / (4 * channels), kEndlessFrame - 1)) : 0;
            lseek(fd, 0, SEEK_SET);
        }
        if (factor > kFactorUnity)
            peakCeiling = int(std::min<long>(long(kDefaultPeakCeiling) * factor / kFactorUnity, 0x7FFFFFFF));
    }
    ~LCutListAudioCutSource() override
    {
        if (fd >= 0)
            close(fd);
    }

    int GetEndSample() const override { return end; }
    int GetPositionSample() const override { return filePosition + offset; }

    void Seek(int p) override
    {
        if (p < 0) {
            filePosition = 0;
            offset = p;
        } else if (p <= end) {
            filePosition = p;
            offset = 0;
        } else {
            filePosition = end;
            offset = p - end;
        }
    }

    void Read(int* buffer, int frames) override
    {
        int* out = buffer;
        while (frames > 0) {
            int piece;
            if (offset < 0) {
                piece = std::min(-offset, frames);
                std::memset(out, 0, size_t(piece) * channels * sizeof(int));
                offset += piece;
            } else if (fd < 0 || filePosition >= end) {
                piece = frames;
                std::memset(out, 0, size_t(piece) * channels * sizeof(int));
                offset += piece;
            } else {
                piece = std::min(frames, end - filePosition);
                const size_t bytes = size_t(piece) * channels * sizeof(int);
                const ssize_t got = pread(fd, out, bytes, off_t(filePosition) * channels * sizeof(int));
                if (got < ssize_t(bytes))  // the file shrank: the rest reads as silence
                    std::memset(reinterpret_cast<char*>(out) + std::max<ssize_t>(got, 0), 0,
                                bytes - size_t(std::max<ssize_t>(got, 0)));
                if (factor != kFactorUnity) {
                    for (size_t i = 0; i < size_t(piece) * channels; ++i)
                        out[i] = int((int64_t(out[i]) * factor) >> kFactorShift);
                }
                filePosition += piece;
            }
            out += size_t(piece) * channels;
            frames -= piece;
        }
    }

private:
    int fd = -1;
    int end = 0;
    int filePosition = 0;
    int offset = 0;
    int factor;
};

LSoundSource OpenSegmentInner(const LCutListSegment& s, int rate, unsigned char channels)
{
    if (s.ref == LAudioCutTank::kSilence)
        return LSoundSource(new LSilenceSourceBase(rate, channels, s.length));
    return LSoundSource(
        new LCutListAudioCutSource(gLAudioCutTank.GetFilePath(s.ref, ".aud"), rate, channels, s.gain));
}

// Plays one segment through its inner source.
class LCutListSegmentSource final : public LSoundSourceBase {
public:
    LCutListSegmentSource(const LCutListSegment& s, int rate, unsigned char channelCount)
        : LSoundSourceBase(rate, channelCount, kDefaultPeakCeiling), segment(s),
          inner(OpenSegmentInner(s, rate, channelCount))
    {
        peakCeiling = inner.GetPeakCeiling();
        inner.Seek(segment.start);
    }
    int GetEndSample() const override { return segment.length; }
    int GetPositionSample() const override { return inner.GetPositionSample() - segment.start; }
    void Seek(int p) override { inner.Seek(p + segment.start); }
    void Read(int* buffer, int frames) override { inner.Read(buffer, frames); }

private:
    LCutListSegment segment;
    LSoundSource inner;
};

// Plays a private copy of a cut list, segment after segment.
class LCutListAudioSource final : public LSoundSourceBase {
public:
    explicit LCutListAudioSource(const LCutListAudio& list)
        : LSoundSourceBase(list.sampleRate, list.channels, kDefaultPeakCeiling), copy(list)
    {
        for (const LCutListSegment& s : copy.GetSegments())
            end += s.length;
        if (copy.GetSegments().empty())
            status = kSoundStatusBadFormat;
        else
            MakeCurrent(0);
    }

    int GetEndSample() const override { return end; }
    int GetPositionSample() const override { return offset + current.GetPositionSample(); }

    void Read(int* buffer, int frames) override
    {
        const auto& segments = copy.GetSegments();
        if (segments.empty()) {
            std::memset(buffer, 0, size_t(frames) * channels * sizeof(int));
            return;
        }
        while (frames > 0) {
            const int left = segments[index].length - current.GetPositionSample();
            if (left > 0) {
                const int piece = std::min(left, frames);
                current.Read(buffer, piece);
                buffer += size_t(piece) * channels;
                frames -= piece;
            } else if (index + 1 < segments.size()) {
                offset += segments[index].length;
                MakeCurrent(index + 1);
            } else {
                current.Read(buffer, frames);
                frames = 0;
            }
        }
    }

    void Seek(int p) override
    {
        const auto& segments = copy.GetSegments();
        if (segments.empty() || p == GetPositionSample())
            return;
        if (p < offset) {
            offset = 0;
            MakeCurrent(0);
        }
        while (index + 1 < segments.size() && offset + segments[index].length < p) {
            offset += segments[index].length;
            MakeCurrent(index + 1);
        }
        current.Seek(p - offset);
    }

private:
    void MakeCurrent(size_t i)
    {
        index = i;
        current = LSoundSource(new LCutListSegmentSource(copy.GetSegments()[i], sampleRate, channels));
    }

    LCutListAudio copy;
    LSoundSource current;
    size_t index = 0;
    int offset = 0;
    int end = 0;
};

} // namespace

unsigned char LCutPeakByte(int peak)
{
    if (peak <= 0)
        return 0;
    return static_cast<unsigned char>(std::min(peak >> kPeakShift, 255));
}

LCutListAudio::LCutListAudio(const LCutListAudio& other)
    : sampleRate(other.sampleRate), channels(other.channels), trackNumber(other.trackNumber)
{
    for (const LCutListSegment& s : other.segments)
        AddSegment(s);
}

LCutListAudio& LCutListAudio::operator=(const LCutListAudio& other)
{
    if (this == &other)
        return *this;
    // Take the new references before dropping the old ones: the lists may
    // share numbers.
    std::vector<LCutListSegment> old;
    old.swap(segments);
    for (const LCutListSegment& s : other.segments)
        AddSegment(s);
    for (const LCutListSegment& s : old)
        gLAudioCutTank.DecRef(s.ref);
    sampleRate = other.sampleRate;
    channels = other.channels;
    trackNumber = other.trackNumber;
    return *this;
}

LCutListAudio::~LCutListAudio()
{
    Clear();
}

void LCutListAudio::Clear()
{
    std::vector<LCutListSegment> old;
    old.swap(segments);
    for (const LCutListSegment& s : old)
        gLAudioCutTank.DecRef(s.ref);
}

void LCutListAudio::AddSegment(const LCutListSegment& segment)
{
    gLAudioCutTank.AddRef(segment.ref);
    segments.push_back(segment);
}

void LCutListAudio::SetSingleCutListSegment(const LCutListSegment& segment, int rate, unsigned char channelCount)
{
    gLAudioCutTank.AddRef(segment.ref);
    Clear();
    segments.push_back(segment);
    sampleRate = rate;
    channels = channelCount;
}

int32_t LCutListAudio::GetLength() const
{
    int32_t total = 0;
    for (const LCutListSegment& s : segments)
        total += s.length;
    return total;
}

LSoundSink LCutListAudio::OpenSink(int rate, unsigned char channelCount, const char*)
{
    return LSoundSink(new LCutListAudioSink(*this, rate, channelCount));
}

LSoundSource LCutListAudio::OpenSource() const
{
    return LSoundSource(new LCutListAudioSource(*this));
}
