/*
 * Turns a DS2 file into raw 16-bit samples one 512-byte block at a time, working on a temporary
 * copy of the input. Convert alternates Read, which skips header blocks and unpacks a data block,
 * with Write, which cuts the payload into frames for the step decoder and appends each decoded
 * frame. blocksRead and headerBlocks tell both whether the current block is a header; neither is
 * reset, so one object serves one file.
 */
#include "LDS2DataBlock.h"

#include "LCodecTempFiles.h"
#include "LDS2Tables.h"
#include "LFormatFileIO.h"

#include <cstring>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kModeByte = 4;
constexpr int kFramesByte = 2;

void SwapPairs(unsigned char* bytes, int count)
{
    for (int i = 0; i + 1 < count; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace

bool LDS2DataBlock::Read(LReadFileRef& file)
{
    ++blocksRead;
    if (blocksRead == 1) {
        unsigned char mark[4];
        if (file.Read(mark, sizeof(mark)) != sizeof(mark) || std::memcmp(mark + 1, "ds2", 3) != 0)
            return false;
        // At least the block that holds the mark is a header block.
        headerBlocks = mark[0] ? mark[0] : 1;
        return lseek(file.Descriptor(), kBlockBytes, SEEK_SET) == kBlockBytes;
    }
    // With mark[0] = 3 the first call ends at byte 512, the next two only skip to 1024 and 1536,
    // and the fourth reads the first data block.
    if (blocksRead <= headerBlocks)
        return lseek(file.Descriptor(), kBlockBytes, SEEK_CUR) >= 0;
    unsigned char block[kBlockBytes];
    if (file.Read(block, sizeof(block)) != sizeof(block))
        return false;
    // Mode and frame count are taken at their stored offsets before the swap, which moves them to
    // bytes 5 and 3. Header and payload have even lengths, so no swapped pair crosses from one
    // into the other.
    header.mode = block[kModeByte];
    header.frames = block[kFramesByte];
    SwapPairs(block, kBlockBytes);
    std::memcpy(header.bytes, block, kHeaderBytes);
    std::memcpy(payload, block + kHeaderBytes, kPayloadBytes);
    return true;
}

bool LDS2DataBlock::AppendFrame(LWriteFileRef& file)
{
    if (!step.Decoded())
        return true;
    unsigned char bytes[LDS2DataStep::kMaxFrameSamples * 2];
    const std::int16_t* samples = step.GetOutput();
    for (int i = 0; i < step.GetFrameSamples(); ++i)
        LFormatPutLE16(bytes + 2 * i, std::uint16_t(samples[i]));
    return file.Write(bytes, size_t(step.GetFrameSamples()) * 2);
}

bool LDS2DataBlock::Write(LWriteFileRef& file)
{
    if (blocksRead <= headerBlocks)
        return true;
    if (!step.SetMode(header.mode))
        return false;
    lastMode = header.mode;
    const int frameBytes = step.GetFrameBytes();
    int at = 0;
    // A frame may straddle two blocks. At 41 bytes a frame, 506 bytes hold 12 frames and 14 bytes
    // over, and the next block starts with the missing 27. The frame completed here does not count
    // towards header.frames.
    if (step.GetPendingBytes() > 0) {
        at = frameBytes - step.GetPendingBytes();
        if (!step.Read(payload, at) || !AppendFrame(file))
            return false;
    }
    for (int taken = 0; at < kPayloadBytes && taken < header.frames;) {
        const int left = kPayloadBytes - at;
        // The tail is kept only while taken is below header.frames; once that count is reached,
        // the rest of the payload is passed over.
        if (left < frameBytes) {
            step.Read(payload + at, left);
            break;
        }
        if (!step.Read(payload + at, frameBytes) || !AppendFrame(file))
            return false;
        at += frameBytes;
        ++taken;
    }
    return true;
}

int LDS2DataBlock::Convert(LProcessInterface& job, const char* source, const char* destination)
{
    LReadFile in;
    LWriteFile out;
    if (!in.Open(source) || !out.Open(destination))
        return 0;
    struct stat st;
    const off_t size = fstat(in.Descriptor(), &st) == 0 ? st.st_size : 0;
    int count = 0;
    if (size > 0) {
        while (!job.IsToStop() && Read(in)) {
            job.SetProgress(double(lseek(in.Descriptor(), 0, SEEK_CUR)) / double(size));
            if (!Write(out))
                break;
            ++count;
        }
    }
    return count > headerBlocks ? count - headerBlocks : 0;
}

LProcessResult Process(LProcessInterface& job, LDS2DecodeData& data)
{
    char name[kMaxPathBytes];
    LFile::_GetFileFromPath(name, data.inputPath);
    job.SetStatus("Decoding DSS File", 0);
    job.SetStatus(name, 1);
    data.outputPath[0] = '\0';
    if (!kDS2CodebooksComplete) {
        job.SetError("DS2 speech cannot be decoded: this build lacks the speech codebooks it needs.");
        return kProcessFailed;
    }
    char copy[kMaxPathBytes];
    if (!LCodecMakeTempFile(copy, "0XXXXXX"))
        return kProcessFailed;
    int blocks = 0;
    LDS2DataBlock converter;
    if (LFile::CopyFile(data.inputPath, copy)) {
        LFile::_ApplyNewFileExtension(data.outputPath, copy, ".raw");
        blocks = converter.Convert(job, copy, data.outputPath);
    }
    unlink(copy);
    data.sampleRate = converter.GetLastMode() != LDS2DataStep::kMode12kHz ? 16000 : 12000;
    // Without a converted data block the output is deleted and its path cleared, so a failed job
    // hands the caller an empty path.
    if (blocks == 0) {
        if (data.outputPath[0])
            unlink(data.outputPath);
        data.outputPath[0] = '\0';
        return kProcessFailed;
    }
    return kProcessDone;
}
