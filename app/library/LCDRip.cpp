#include "LCDRip.h"

#include "CDAudioReader.h"
#include "LPRSourceToSink.h"
#include "LProcessThread.h"
#include "LWaveFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kOpenWaitMs = 100;
constexpr int kOpenWaits = 300;  // 30 s
constexpr int kSampleShift = 4;  // 16-bit audio in the graph's sample format

// One track of a disc as 44.1 kHz stereo; frames outside it are silence.
class LCDTrackSource final : public LSoundSourceBase {
public:
    explicit LCDTrackSource(std::unique_ptr<CDAudioReader> opened)
        : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), reader(std::move(opened))
    {
        end = (reader->GetLastSector() - reader->GetFirstSector() + 1) * kCDFramesPerSector;
    }

    int GetEndSample() const override { return end; }
    int GetPositionSample() const override { return position; }
    bool ReadFailed() const { return failed.load(); }
    std::string Error() const { return reader->GetError(); }

    void Seek(int frame) override
    {
        position = frame;
        buffered = 0;
        used = 0;
        if (frame >= 0 && frame < end) {
            const int sector = reader->GetFirstSector() + frame / kCDFramesPerSector;
            if (reader->Seek(sector) && Fill())
                used = frame % kCDFramesPerSector;
        }
    }

    void Read(int* out, int frames) override
    {
        while (frames > 0) {
            int piece;
            if (position < 0) {
                piece = std::min(frames, -position);
                std::fill(out, out + size_t(piece) * 2, 0);
                position += piece;
                if (position == 0)
                    Seek(0);
            } else if (position >= end || failed) {
                std::fill(out, out + size_t(frames) * 2, 0);
                position += frames;
                return;
            } else if (used == buffered && !Fill()) {
                failed = true;
                continue;
            } else {
                piece = std::min({ frames, buffered - used, end - position });
                const int16_t* in = sector + used * 2;
                for (int i = 0; i < piece * 2; ++i)
                    out[i] = int(in[i]) * (1 << kSampleShift);
                used += piece;
                position += piece;
            }
            out += size_t(piece) * 2;
            frames -= piece;
        }
    }

private:
    bool Fill()
    {
        used = 0;
        buffered = reader->ReadSector(sector) ? kCDFramesPerSector : 0;
        return buffered > 0;
    }

    std::unique_ptr<CDAudioReader> reader;
    int16_t sector[kCDFramesPerSector * 2] = {};
    int buffered = 0;
    int used = 0;
    int position = 0;
    int end = 0;
    std::atomic<bool> failed { false };
};

// What the opener thread hands over; shared so that a thread that outlives
// the 30 s wait frees it itself.
struct OpenState {
    std::unique_ptr<CDAudioReader> reader = std::make_unique<CDAudioReader>();
    CDStatus status = CDStatus::kFailed;
    std::atomic<bool> done { false };
};

} // namespace

bool LCDDriveByNumber(unsigned char drive, CDDriveEntry& out)
{
    const std::vector<CDDriveEntry> list = CDListDrives(kCDMaxDrives);
    if (drive >= list.size())
        return false;
    out = list[drive];
    return true;
}

LProcessResult Process(LProcessInterface& job, LCDROMRipTrack& rip)
{
    job.SetStatusF(0, "Loading CD Track %d", rip.trackIndex + 1);
    job.SetStatus("Getting Track Information...", 1);
    job.SetProgress(0);
    if (job.IsToStop())
        return kProcessStopped;
    if (rip.end < rip.start) {
        job.SetErrorF("Track %d is empty.", rip.trackIndex + 1);
        return kProcessFailed;
    }
    // Opening a drive can take as long as the disc needs to spin up.
    auto state = std::make_shared<OpenState>();
    std::thread([state, source = rip.source, first = rip.start, last = rip.end] {
        state->status = state->reader->Open(source, first, last);
        state->done = true;
    }).detach();
    int waits = 0;
    while (!state->done) {
        if (job.IsToStop())
            return kProcessStopped;
        if (++waits > kOpenWaits) {
            job.SetErrorF("The CD drive did not answer within 30 seconds (track %d).", rip.trackIndex + 1);
            return kProcessFailed;
        }
        (void)job.ProcessWait(kOpenWaitMs);
    }
    if (state->status != CDStatus::kOk) {
        job.SetErrorF("Cannot read track %d: %s.", rip.trackIndex + 1, state->reader->GetError().c_str());
        return kProcessFailed;
    }
    auto* track = new LCDTrackSource(std::move(state->reader));
    LPRSourceToSink copy;
    char status[64];
    std::snprintf(status, sizeof status, "Track %d", rip.trackIndex + 1);
    copy.statusText = status;
    copy.source = LSoundSource(track);
    copy.source.Seek(0);
    copy.sink = rip.sink;
    if (job.IsToStop())
        return kProcessStopped;
    LProcessThreadData<LPRSourceToSink> data { &copy };
    LProcessResult result = Process(job, data);
    if (result == kProcessDone && track->ReadFailed()) {
        job.SetErrorF("Cannot read track %d: %s.", rip.trackIndex + 1, track->Error().c_str());
        result = kProcessFailed;
    }
    return result;
}

LProcessResult LCDWriteCutListWav(LProcessInterface& job, const LCutListAudio& list, const char* path,
                                  const char* statusText)
{
    const std::string temporary = std::string(path) + ".part";
    LWaveFileFormat format;  // PCM, 2 channels, 44100 Hz, 16 bits
    format.avgBytesPerSec = 176400;
    format.blockAlign = 4;
    LPRSourceToSink copy;
    copy.statusText = statusText;
    copy.sink = LWaveFile::OpenSink(temporary.c_str(), format);
    copy.source = list.OpenSource();
    if (copy.sink.Error()) {
        copy.sink.Close();
        unlink(temporary.c_str());
        job.SetErrorF("Cannot write \"%s\".", path);
        return kProcessFailed;
    }
    const LProcessResult result = Process(job, copy);
    copy.sink.Close();  // the last handle writes the header
    copy.source.Close();
    if (result != kProcessDone || rename(temporary.c_str(), path) != 0) {
        unlink(temporary.c_str());
        if (result == kProcessDone) {
            job.SetErrorF("Cannot write \"%s\".", path);
            return kProcessFailed;
        }
        return result;
    }
    return kProcessDone;
}

LProcessResult LCDRipAllTracks(LProcessInterface& job, const CDDriveEntry& source, const char* folder)
{
    std::vector<CDTrackEntry> tracks;
    if (CDReadTrackTable(source, tracks) != CDStatus::kOk || tracks.size() < 2) {
        job.SetErrorF("Cannot read the table of contents of \"%s\".", source.device.c_str());
        return kProcessFailed;
    }
    const size_t count = std::min<size_t>(tracks.size() - 1, kCDMaxTracks);
    for (size_t i = 0; i < count; ++i) {
        if (!tracks[i].audio)
            continue;
        LCutListAudio list;
        list.trackNumber = static_cast<unsigned char>(i + 1);
        LCDROMRipTrack rip;
        rip.trackIndex = static_cast<unsigned char>(i);
        rip.start = tracks[i].start;
        rip.end = tracks[i + 1].start - 1;
        rip.source = source;
        rip.sink = list.OpenSink(44100, 2, "");
        if (rip.sink.Error()) {
            job.SetError("Cannot create the rip's cached audio.");
            return kProcessFailed;
        }
        const LProcessResult ripped = Process(job, rip);
        rip.sink.Close();  // completes the cut list
        if (ripped != kProcessDone)
            return ripped;
        char name[32];
        std::snprintf(name, sizeof name, "Track%02d.wav", int(i + 1));
        const std::string path = std::string(folder) + "/" + name;
        const LProcessResult written = LCDWriteCutListWav(job, list, path.c_str(), name);
        if (written != kProcessDone)
            return written;
    }
    return kProcessDone;
}
