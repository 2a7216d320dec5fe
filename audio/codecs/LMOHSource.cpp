/*
 * Splits a segmented speech file into one temporary raw file per segment and joins those into a
 * single source. OpenSource reads the file header, then alternates between a segment header and
 * DecodeSegment, whose result decides whether the loop goes on. Header reads and decoding share
 * the position of one descriptor, so DecodeSegment must leave it exactly behind the segment. The
 * finished files are then added in order and their names removed.
 */
#include "LMOHSource.h"

#include "LCodecTempFiles.h"
#include "LFile.h"
#include "LFileOpen.h"
#include "LFlockTimed.h"
#include "LFormatFileIO.h"
#include "LMOHDecompressor.h"
#include "LRawFileDataSoundSource.h"
#include "LReadFile.h"
#include "LSampleFormats.h"
#include "LSoundSourceCat.h"
#include "LWriteFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileHeaderBytes = 22;
constexpr size_t kSegmentHeaderBytes = 12;
// Must fit in a short, the type in which Ucp takes and returns byte counts.
constexpr size_t kChunkBytes = 4096;

enum class SegmentEnd { Next, Last, BadChecksum, NotWritten };

// Decodes one segment from the file's current position into path; the file is
// left just after the segment's checksum.
SegmentEnd DecodeSegment(int fd, std::int32_t count, const char* path)
{
    LWriteFile out;
    if (!out.Open(path))
        return SegmentEnd::NotWritten;
    LMOHDecompressor decoder(count);
    unsigned char chunk[kChunkBytes];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        const size_t bytes = got > 0 ? size_t(got) : 0;
        const short used = decoder.Ucp(chunk, static_cast<short>(bytes), out);
        // Bytes read beyond the checksum belong to the next segment and are given back: with 1000
        // of 4096 used, the position moves back 3096.
        if (size_t(used) < bytes)
            lseek(fd, -off_t(bytes - size_t(used)), SEEK_CUR);
        if (decoder.IsComplete()) {
            if (decoder.IsBadChecksum())
                return SegmentEnd::BadChecksum;
            return !decoder.IsWriteOk() ? SegmentEnd::Last : SegmentEnd::Next;
        }
        // A short or failed read means that the input ended inside the segment; the samples
        // decoded up to there are kept.
        if (bytes < sizeof(chunk))
            return SegmentEnd::Last;
    }
}

} // namespace

LSoundSource LMOHSource::OpenSource(const char* path, int* badSegment)
{
    if (badSegment)
        *badSegment = -1;
    LSoundSourceCat cat;
    char folder[kMaxPathBytes];
    LReadFile file;
    if (file.Open(path) && LCodecMakeTempFolder(folder)) {
        flocktimed(file.Descriptor(), LOCK_SH | LOCK_NB, kFlockTimeout1000Ms);
        unsigned char header[kFileHeaderBytes];
        std::vector<std::string> segments;
        // The value at offset 4 counts the bytes between this header and the first segment: 10
        // puts that segment at offset 32.
        if (file.Read(header, sizeof(header)) == sizeof(header) &&
            lseek(file.Descriptor(), off_t(LFormatGetLE32(header + 4)), SEEK_CUR) >= 0) {
            for (int index = 0;; ++index) {
                unsigned char segment[kSegmentHeaderBytes];
                if (file.Read(segment, sizeof(segment)) != sizeof(segment))
                    break;
                char name[kMaxPathBytes];
                // A segment path too long for the buffer would name another file.
                if (std::snprintf(name, sizeof(name), "%s/%d.aud", folder, index) >= int(sizeof(name)))
                    break;
                const SegmentEnd end =
                    DecodeSegment(file.Descriptor(), std::int32_t(LFormatGetLE32(segment + 4)), name);
                if (end == SegmentEnd::NotWritten)
                    break;
                // Added before the checksum result is looked at, so a segment with a bad checksum
                // still plays, as the last one.
                segments.emplace_back(name);
                if (end == SegmentEnd::BadChecksum && badSegment)
                    *badSegment = index;
                if (end != SegmentEnd::Next)
                    break;
            }
        }
        for (const std::string& name : segments) {
            LReadFile part;
            if (part.Open(name.c_str())) {
                LSoundSource source(new LRawFileDataSoundSource<LSF16>(part, kSampleRateHz, 1, kPeakCeiling16Bit,
                                                                       0xFFFFFFFFul));
                cat.AddSource(source);
            }
            unlink(name.c_str());
        }
        // Removes only an empty folder, hence after the unlink calls.
        rmdir(folder);
    }
    return cat.OpenSource(kSampleRateHz, 1);
}
