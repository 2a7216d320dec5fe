/*
 * Turns a Dart file into a WAV file without decoding the speech. A 78-byte header is built from
 * the source's size and written first, then the bytes behind the source's own header are copied in
 * chunks, so the data size is fixed before the copy starts. A stop request is looked at before
 * each chunk, while a failed write is remembered and reported after the loop.
 */
#include "LPCDartDecode.h"

#include "LFlockTimed.h"
#include "LFormatFileIO.h"
#include "LReadFile.h"
#include "LWriteFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

constexpr std::uint32_t kDartHeaderBytes = 1024;
constexpr size_t kChunkBytes = 32768;
constexpr size_t kWaveHeaderBytes = 78;
constexpr std::uint16_t kTrueSpeechTag = 34;
constexpr std::uint32_t kTrueSpeechRateHz = 8000;
// 32 bytes hold 240 samples at 8000 Hz: 8000 / 240 * 32 = 1066.7, rounded up.
constexpr std::uint32_t kTrueSpeechBytesPerSecond = 1067;
constexpr std::uint16_t kTrueSpeechBlockAlign = 32;
constexpr std::uint16_t kTrueSpeechSamplesPerBlock = 240;

void MakeWaveHeader(unsigned char* h, std::uint32_t dataBytes)
{
    std::memset(h, 0, kWaveHeaderBytes);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 78 - 8 + dataBytes.
    LFormatPutLE32(h + 4, dataBytes + 70);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    // 16 common bytes, a 2-byte extension length and the 32 extension bytes it announces; those
    // not set here stay zero from the memset.
    LFormatPutLE32(h + 16, 50);
    LFormatPutLE16(h + 20, kTrueSpeechTag);
    LFormatPutLE16(h + 22, 1);
    LFormatPutLE32(h + 24, kTrueSpeechRateHz);
    LFormatPutLE32(h + 28, kTrueSpeechBytesPerSecond);
    LFormatPutLE16(h + 32, kTrueSpeechBlockAlign);
    LFormatPutLE16(h + 34, 1);
    LFormatPutLE16(h + 36, 32);
    LFormatPutLE16(h + 38, 1);
    LFormatPutLE16(h + 40, kTrueSpeechSamplesPerBlock);
    std::memcpy(h + 70, "data", 4);
    LFormatPutLE32(h + 74, dataBytes);
}

// The source's size, 0 when unknown or 4 GB or more.
std::uint32_t SourceSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > 0xFFFFFFFFll)
        return 0;
    return std::uint32_t(st.st_size);
}

} // namespace

LProcessResult Process(LProcessInterface& job, LPCDartDecode& data)
{
    job.SetStatus("Loading Dart File", 0);
    job.SetStatus(data.inputPath, 1);
    job.SetProgress(0);
    LReadFile source;
    if (!source.Open(data.inputPath))
        return kProcessFailed;
    flocktimed(source.Descriptor(), LOCK_SH | LOCK_NB, kFlockTimeout1000Ms);
    job.SetProgress(0.01);

    LWriteFile destination;
    if (!destination.Open(data.outputPath)) {
        job.SetErrorF("%s could not be written.", data.outputPath);
        return kProcessFailed;
    }
    const std::uint32_t size = SourceSize(source.Descriptor());
    unsigned char header[kWaveHeaderBytes];
    MakeWaveHeader(header, size > kDartHeaderBytes ? size - kDartHeaderBytes : 0);
    bool written = destination.Write(header, sizeof(header));
    if (!LFormatSeekTo(source.Descriptor(), kDartHeaderBytes))
        return kProcessFailed;

    const double step = size ? double(kChunkBytes) / size : double(kChunkBytes);
    double progress = 0.1;
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[kChunkBytes]);
    for (std::uint32_t remaining = size;;) {
        if (job.IsToStop())
            return kProcessStopped;
        job.SetProgress(progress);
        progress += step;
        const size_t got = source.Read(chunk.get(), std::min<size_t>(remaining, kChunkBytes));
        written = written && destination.Write(chunk.get(), got);
        // remaining starts at the whole size, header included, so the last read comes up short and
        // ends the loop: for 33792 bytes the first read gives 32768 and the second none. A full
        // chunk means remaining was at least kChunkBytes, so the subtraction cannot wrap.
        if (got < kChunkBytes)
            break;
        remaining -= std::uint32_t(kChunkBytes);
    }
    if (!written) {
        job.SetErrorF("%s could not be written.", data.outputPath);
        return kProcessFailed;
    }
    return kProcessDone;
}
