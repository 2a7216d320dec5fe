/*
 * Plays a DCT dictation whose audio is unpacked completely at open time. The constructor reads the
 * file's blocks into memory, and Initialise has PreparePart write each one to a temporary WAV file
 * and open it as a part. Read, Seek and the position then work on those parts, which play side by
 * side, not one after another. Failures while opening are left in status, and ReleaseParts removes
 * the temporary files.
 */
#include "LDCTSoundSource.h"

#include "LCodecTempFiles.h"
#include "LProcessDCTRead.h"
#include "LProcessFile.h"
#include "LProcessInterfaceSubProcess.h"
#include "LWaveFile.h"
#include "LWriteFile.h"

#include <algorithm>
#include <new>
#include <unistd.h>

LSoundSource LDCTSoundSource::Open(LProcessInterface& job, const char* path)
{
    job.SetStatus("Loading DCT File", 0);
    job.SetStatus(path, 1);
    return LSoundSource(new LDCTSoundSource(job, path));
}

LDCTSoundSource::LDCTSoundSource(LProcessInterface& job, const char* path)
    : LSoundSourceBase(kDefaultSampleRateHz, 1, kDefaultPeakCeiling)
{
    if (!path || !LFile::Exists(path)) {
        status = kSoundStatusCannotOpen;
        return;
    }
    LDCTMetaDataRead record;
    LList<LDCTAudioData> blocks;
    LProcessDCTRead data(path, "", &record, &blocks);
    {
        // Reading fills the first half of the caller's progress, preparing the parts the second.
        LProcessInterfaceSubProcess reading(job, 0, 0.5);
        if (Process(reading, data) != kProcessDone) {
            status = kSoundStatusBadFormat;
            return;
        }
    }
    // A read that ends as done can still report a missing key, so this is checked separately and
    // before any part is made.
    if (record.cipherState == kDCTCipherNoKey) {
        status = kSoundStatusEncrypted;
        return;
    }
    LProcessInterfaceSubProcess preparing(job, 0.5, 0.5);
    Initialise(preparing, blocks);
}

LDCTSoundSource::~LDCTSoundSource() { ReleaseParts(); }

void LDCTSoundSource::ReleaseParts()
{
    // Each source is closed before its file is deleted; an empty path means there is no file to
    // delete.
    for (int i = 0; i < partCount; ++i) {
        parts[i].source.Close();
        if (parts[i].path[0])
            unlink(parts[i].path);
    }
    parts.reset();
    partCount = 0;
}

LProcessResult LDCTSoundSource::PreparePart(LProcessInterface& job, Part& part, const LDCTAudioData& block)
{
    if (!LCodecMakeTempFile(part.path, "0XXXXXX"))
        return kProcessFailed;
    {
        // The inner scope ends the writer's life before the same file is opened for reading.
        LWriteFile out;
        if (!out.Open(part.path))
            return kProcessFailed;
        const LProcessResult written = LProcessFileWrite(job, out, block.bytes.data(), block.bytes.size());
        if (written != kProcessDone)
            return written;
    }
    part.source = LWaveFile::OpenSource(part.path);
    if (part.source.Error())
        return kProcessFailed;
    // Room for the largest piece with all of the part's channels, as its source delivers them
    // interleaved. A failed allocation comes back as null and fails the part instead of throwing.
    part.buffer.reset(new (std::nothrow) int[size_t(kMaxReadFrames) * part.source.GetChannels()]);
    return part.buffer ? kProcessDone : kProcessFailed;
}

LProcessResult LDCTSoundSource::Initialise(LProcessInterface& job, const LList<LDCTAudioData>& blocks)
{
    ReleaseParts();
    const int count = static_cast<int>(blocks.GetCount());
    parts.reset(new Part[size_t(std::max(count, 1))]);
    // Set before the loop, so that a failure lets ReleaseParts reach the part that failed as well,
    // whose file may already exist.
    partCount = count;
    int highestRate = 0;
    int index = 0;
    for (const LDCTAudioData* block = blocks.GetFirst(); block; block = block->next, ++index) {
        // A source whose preparation stopped or failed part-way keeps no
        // parts, so it can never read a part that was not made.
        const LProcessResult result = job.IsToStop() ? kProcessStopped : PreparePart(job, parts[index], *block);
        if (result != kProcessDone) {
            ReleaseParts();
            status = kSoundStatusUpstreamError;
            return result;
        }
        highestRate = std::max(highestRate, parts[index].source.GetSampleRate());
        job.SetProgress(double(index + 1) / count);
    }
    // A single block keeps its own channels, while three blocks give three channels however many
    // each one holds. No blocks give 0, which is refused below.
    const int channelCount = partCount == 1 ? parts[0].source.GetChannels() : partCount;
    if (channelCount <= 0 || channelCount > kMaxParts) {
        status = kSoundStatusBadFormat;
        return kProcessFailed;
    }
    channels = static_cast<unsigned char>(channelCount);
    sampleRate = highestRate > 0 ? highestRate : kDefaultSampleRateHz;
    if (highestRate <= 0)
        status = kSoundStatusBadFormat;
    return kProcessDone;
}

void LDCTSoundSource::ReadInterleaved(int* buffer, int frames)
{
    const int n = partCount;
    for (int j = 0; j < n; ++j) {
        Part& part = parts[j];
        const int stride = part.source.GetChannels();
        // The part's buffer holds kMaxReadFrames frames, so frames must not exceed that; Read cuts
        // its requests to fit.
        part.source.Read(part.buffer.get(), frames);
        // A block with several channels gives its first one.
        for (int i = 0; i < frames; ++i)
            buffer[size_t(i) * n + j] = part.buffer[size_t(i) * stride];
    }
}

void LDCTSoundSource::Read(int* buffer, int frames)
{
    if (partCount == 0) {
        // Without parts the caller still gets a filled buffer, of silence; a negative count writes
        // nothing.
        std::fill_n(buffer, size_t(std::max(frames, 0)) * channels, 0);
        return;
    }
    // A lone part with more channels than the file declares goes through the
    // interleaving below, which takes its first channel: the caller's buffer
    // holds only the declared channels.
    if (partCount == 1 && parts[0].source.GetChannels() == channels) {
        parts[0].source.Read(buffer, frames);
        return;
    }
    // Each piece fills partCount values per frame: with three parts, frame 2 of part 1 lands at
    // index 2 * 3 + 1 = 7.
    while (frames > 0) {
        const int piece = std::min(frames, kMaxReadFrames);
        ReadInterleaved(buffer, piece);
        buffer += size_t(piece) * partCount;
        frames -= piece;
    }
}

// The first part stands for the whole source, and without parts the position is 0.
int LDCTSoundSource::GetPositionSample() const { return partCount ? parts[0].source.GetPositionSample() : 0; }

int LDCTSoundSource::GetEndSample() const { return partCount ? parts[0].source.GetEndSample() : 0; }

void LDCTSoundSource::Seek(int frame)
{
    // Every part goes to the same frame, which keeps the channels lined up with the first part's
    // position.
    for (int i = 0; i < partCount; ++i)
        parts[i].source.Seek(frame);
}
