/*
 * Turns the fmt chunk of a WAV file into a WAVEFORMATEX: _Load opens the file and walks its
 * chunks, and FromChunk decodes the bytes it finds.
 */
#include "LWaveFormatEx.h"

#include "LFormatFileIO.h"
#include "LWaveChunkWalker.h"

#include <cstdlib>

namespace {
constexpr std::uint32_t kFmtBytesWithExtraSize = 18;
}

WAVEFORMATEX LWaveFormatEx::FromChunk(const unsigned char* fmt, std::uint32_t fmtBytes)
{
    WAVEFORMATEX format;
    format.wFormatTag = LFormatGetLE16(fmt);
    format.nChannels = LFormatGetLE16(fmt + 2);
    format.nSamplesPerSec = LFormatGetLE32(fmt + 4);
    format.nAvgBytesPerSec = LFormatGetLE32(fmt + 8);
    format.nBlockAlign = LFormatGetLE16(fmt + 12);
    format.wBitsPerSample = LFormatGetLE16(fmt + 14);
    // The extra size fills bytes 16 and 17, so a 16-byte chunk does not hold it.
    format.cbSize = fmtBytes >= kFmtBytesWithExtraSize ? LFormatGetLE16(fmt + 16) : 0;
    return format;
}

bool LWaveFormatEx::_Load(const char* path, WAVEFORMATEX** out)
{
    LReadFile file;
    if (!file.Open(path))
        return false;
    LWaveChunkWalker walker(file);
    unsigned char fmt[LWaveChunkWalker::kMaxFmtBytes];
    std::uint32_t fmtBytes = 0;
    if (walker.FindForm() != 0 || walker.FindFmt(fmt, fmtBytes) != 0)
        return false;
    // Made only once both walks have succeeded, so a failure leaves *out untouched and nothing to
    // free.
    auto* format = static_cast<WAVEFORMATEX*>(std::malloc(sizeof(WAVEFORMATEX)));
    if (!format)
        return false;
    *format = FromChunk(fmt, fmtBytes);
    *out = format;
    return true;
}
