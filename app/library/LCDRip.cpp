#include "LCDRip.h"

#include "CDAudioReader.h"
#include "CDImageSheet.h"
#include "LPRSourceToSink.h"
#include "LProcessThread.h"
#include "LWaveFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <thread>

namespace {

constexpr int kOpenWaitMs = 100;
constexpr int kOpenWaits = 300;  // 30 s
constexpr int kSampleShift = 4;  // 16-bit audio in the graph's sample format

// One track of a disc as 44.1 kHz stereo; frames outside it are silence.
class LCDTrackSource final : public LSoundSourceBase {
public:
    explicit LCDTrackSource(std::shared_ptr<CDAudioReader> opened)
        : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), reader(std::move(opened))
    {
        end = (reader->GetLastSector() - reader->GetFirstSector() + 1) * kCDFramesPerSector;
    }

    int GetEndSample() const override { return end; }
    int GetPositionSample() const override { return position; }
    bool ReadFailed() const { return failed.load(); }
    std::string Error() const { return reader->GetError(); }

    // Only moves paranoia's cursor: the sector is read by the next Read, on
    // the copy's worker, never on the thread that seeks (the main one).
    void Seek(int frame) override
    {
        position = frame;
        buffered = 0;
        used = 0;
        skip = 0;
        if (frame >= 0 && frame < end) {
            const int sector = reader->GetFirstSector() + frame / kCDFramesPerSector;
            if (reader->Seek(sector))
                skip = frame % kCDFramesPerSector;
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
        if (buffered > 0) {
            used = skip;  // the frames of the first sector before a seek's target
            skip = 0;
        }
        return buffered > 0;
    }

    std::shared_ptr<CDAudioReader> reader;
    int16_t sector[kCDFramesPerSector * 2] = {};
    int buffered = 0;
    int used = 0;
    int skip = 0;
    int position = 0;
    int end = 0;
    std::atomic<bool> failed { false };
};

// Hands every block to two sinks: the rip goes into the cut tank and, in
// the same pass, into the WAV file that would otherwise be written by
// reading the tank back. Fails when either end does.
class LTeeSink final : public LSoundSinkBase {
public:
    LTeeSink(LSoundSink first, LSoundSink second)
        : LSoundSinkBase(first.GetSampleRate(), first.GetChannels()), a(std::move(first)), b(std::move(second))
    {
        UpdateError();
    }

    int Write(const int* buffer, int frames) override
    {
        const int taken = std::min(a.Write(buffer, frames), b.Write(buffer, frames));
        framesWritten += taken;
        UpdateError();
        return taken;
    }

    void Seek(int frame) override
    {
        a.Seek(frame);
        b.Seek(frame);
        UpdateError();
    }

private:
    void UpdateError()
    {
        if (a.Error() || b.Error())
            errorFlags |= kSinkErrorBit;
    }

    LSoundSink a;
    LSoundSink b;
};

// A 44.1 kHz 16-bit stereo PCM WAV sink on the temporary name of path.
LSoundSink OpenCDWavSink(const std::string& temporary)
{
    LWaveFileFormat format;  // PCM, 2 channels, 44100 Hz, 16 bits
    format.avgBytesPerSec = 176400;
    format.blockAlign = 4;
    return LWaveFile::OpenSink(temporary.c_str(), format);
}

// Closes the WAV sink (its last handle writes the header) and moves the
// file to path when the copy that filled it succeeded; else removes it.
LProcessResult FinishCDWav(LProcessInterface& job, LSoundSink& wav, LProcessResult result,
                           const std::string& temporary, const char* path)
{
    const bool written = !wav.Error();
    wav.Close();
    if (result == kProcessDone && written && rename(temporary.c_str(), path) == 0)
        return kProcessDone;
    unlink(temporary.c_str());
    if (result == kProcessDone || (result == kProcessFailed && !written)) {
        job.SetErrorF("Cannot write \"%s\".", path);
        return kProcessFailed;
    }
    return result;
}

// What the opener thread hands over; shared so that a thread that outlives
// the 30 s wait frees it itself.
struct OpenState {
    std::shared_ptr<CDAudioReader> reader = std::make_shared<CDAudioReader>();
    CDStatus status = CDStatus::kFailed;
    std::atomic<bool> done { false };
};

// Opens the drive for the rip's track on a thread of its own: opening can
// take as long as the disc needs to spin up. The reader goes to rip.reader.
LProcessResult OpenDisc(LProcessInterface& job, LCDROMRipTrack& rip)
{
    auto state = std::make_shared<OpenState>();
    std::thread([state, source = rip.source] {
        state->status = state->reader->OpenDrive(source);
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
    // Paranoia's caches are built here rather than on the opener: kept apart
    // from the blocks the copy's worker reads, malloc keeps both instead of
    // handing tens of megabytes back to the system and faulting them in
    // again for every disc.
    if (state->status != CDStatus::kOk || !state->reader->StartVerifiedReading(rip.start, rip.end)) {
        job.SetErrorF("Cannot read track %d: %s.", rip.trackIndex + 1, state->reader->GetError().c_str());
        return kProcessFailed;
    }
    rip.reader = state->reader;
    return kProcessDone;
}

} // namespace

std::string LCDTrackFileName(int trackNumber)
{
    char name[32];
    std::snprintf(name, sizeof name, "Track%02d.wav", trackNumber);
    return name;
}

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
    if (rip.reader && rip.reader->IsOpen()) {
        if (!rip.reader->SetRange(rip.start, rip.end)) {
            job.SetErrorF("Cannot read track %d: %s.", rip.trackIndex + 1, rip.reader->GetError().c_str());
            return kProcessFailed;
        }
    } else {
        const LProcessResult opened = OpenDisc(job, rip);
        if (opened != kProcessDone)
            return opened;
    }
    auto* track = new LCDTrackSource(rip.reader);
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
    LPRSourceToSink copy;
    copy.statusText = statusText;
    copy.sink = OpenCDWavSink(temporary);
    copy.source = list.OpenSource();
    if (copy.sink.Error())
        return FinishCDWav(job, copy.sink, kProcessFailed, temporary, path);
    const LProcessResult result = Process(job, copy);
    copy.source.Close();
    return FinishCDWav(job, copy.sink, result, temporary, path);
}

LProcessResult LCDRipAllTracks(LProcessInterface& job, const CDDriveEntry& source, const char* folder)
{
    std::string why;
    std::string data;
    if (source.image && !CDImageDataFile(source, data, why)) {
        job.SetErrorF("Cannot read the image \"%s\": %s.", source.device.c_str(), why.c_str());
        return kProcessFailed;
    }
    std::vector<CDTrackEntry> tracks;
    if (CDReadTrackTable(source, tracks) != CDStatus::kOk || tracks.size() < 2) {
        job.SetErrorF("Cannot read the table of contents of \"%s\".", source.device.c_str());
        return kProcessFailed;
    }
    // Refused before anything is written: a track running past the image's
    // end would be ripped as minutes of silence.
    if (!CDCheckTracksInImage(tracks, why)) {
        job.SetErrorF("Cannot rip \"%s\": %s.", source.device.c_str(), why.c_str());
        return kProcessFailed;
    }
    const size_t count = std::min<size_t>(tracks.size() - 1, kCDMaxTracks);
    if (std::none_of(tracks.begin(), tracks.begin() + std::ptrdiff_t(count), [](const CDTrackEntry& t) { return t.audio; })) {
        job.SetErrorF("\"%s\" has no audio tracks.", source.device.c_str());
        return kProcessFailed;
    }
    std::shared_ptr<CDAudioReader> disc;
    std::vector<std::string> ripped;
    // A rip that fails takes back the tracks it wrote (half a disc is no
    // rip) and says so; a stopped one keeps them.
    auto fail = [&](LProcessResult result, const std::string& path) {
        if (result != kProcessFailed || ripped.empty())
            return result;
        for (const std::string& done : ripped)
            unlink(done.c_str());
        job.SetErrorF("\"%s\" could not be ripped; the %zu track(s) ripped before it were removed.", path.c_str(),
                      ripped.size());
        return result;
    };
    for (size_t i = 0; i < count; ++i) {
        if (!tracks[i].audio)
            continue;
        const std::string path = std::string(folder) + "/" + LCDTrackFileName(int(i + 1));
        const std::string temporary = path + ".part";
        LCutListAudio list;
        list.trackNumber = static_cast<unsigned char>(i + 1);
        LSoundSink tank = list.OpenSink(44100, 2, "");
        if (tank.Error()) {
            job.SetError("Cannot create the rip's cached audio.");
            return fail(kProcessFailed, path);
        }
        LSoundSink wav = OpenCDWavSink(temporary);
        if (wav.Error())
            return fail(FinishCDWav(job, wav, kProcessFailed, temporary, path.c_str()), path);
        LCDROMRipTrack rip;
        rip.trackIndex = static_cast<unsigned char>(i);
        rip.start = tracks[i].start;
        rip.end = tracks[i + 1].start - 1;
        rip.source = source;
        rip.sink = LSoundSink(new LTeeSink(tank, wav));
        rip.reader = disc;
        const LProcessResult result = Process(job, rip);
        disc = rip.reader;
        rip.sink.Close();
        tank.Close();  // completes the cut list
        const LProcessResult written = FinishCDWav(job, wav, result, temporary, path.c_str());
        if (written != kProcessDone)
            return fail(written, path);
        ripped.push_back(path);
    }
    return kProcessDone;
}
