/*
 * Scans DVD packs for navigation packets and time stamps, and writes the stream to VOB files of
 * limited size. AppendPacketData collects packs in `vBuffer` until a navigation pack begins the
 * next unit; then WriteBuffered writes the finished unit, and OpenNextFile starts a file whenever
 * the current one is full. The record of a unit is filled while its packs arrive, before they are
 * on disk, so file number and offset are worked out ahead from `iFileOffset`, `iPart` and
 * `iSplit`. The first failure sticks and stops further output.
 */
#include "LVOBPackWriter.h"

#include "LFlockTimed.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr uint64_t kAllOnes = ~uint64_t(0);
// The last position where four bytes can still be read: 2048 - 4 = 2044.
constexpr size_t kLastStartCode = kVOBPackBytes - 4;

// A stamp has 33 bits spread over five bytes as 3, 8, 7, 8 and 7 bits; the shifts drop the marker
// bits between them. The bytes 21 00 05 BF 21 (hex) give 2 << 15 | 191 << 7 | 16 = 90000, one
// second at 90 kHz.
uint64_t TimeStamp(const unsigned char* b)
{
    return uint64_t((b[0] >> 1) & 7) << 30 | uint64_t(b[1]) << 22 | uint64_t(b[2] >> 1) << 15 | uint64_t(b[3]) << 7 |
           uint64_t(b[4] >> 1);
}

// The time stamps of a PES header in [at, end); false when it does not fit.
bool ReadTimeStamps(const unsigned char* pack, size_t at, size_t end, uint64_t& pts, uint64_t& dts, bool& hasPTS,
                    bool& hasDTS)
{
    // Cleared first because LVOBParsePacket ignores the result and goes by these two flags. A PTS
    // that was read before a cut-off DTS therefore still counts.
    hasPTS = hasDTS = false;
    if (at >= end)
        return false;
    if ((pack[at] & 0xC0) == 0x80) { // MPEG-2
        if (at + 3 > end)
            return false;
        // The top two bits: 2 means a PTS alone, 3 a PTS followed by a DTS. The stamps begin after
        // the two flag bytes and the header length byte.
        const unsigned flags = pack[at + 1] >> 6;
        const size_t stamps = at + 3;
        if (flags & 2) {
            if (stamps + 5 > end)
                return false;
            pts = TimeStamp(pack + stamps);
            hasPTS = true;
        }
        if (flags == 3) {
            if (stamps + 10 > end)
                return false;
            dts = TimeStamp(pack + stamps + 5);
            hasDTS = true;
        }
        return true;
    }
    while (at < end && pack[at] == 0xFF) // MPEG-1 stuffing
        ++at;
    if (at < end && (pack[at] & 0xC0) == 0x40) // buffer size
        at += 2;
    if (at >= end)
        return false;
    // In MPEG-1 the marker shares its byte with the first bits of the stamp, so the stamp is read
    // from `at` itself and nothing is skipped.
    const unsigned flags = pack[at] >> 4;
    if (flags == 2 || flags == 3) {
        if (at + (flags == 3 ? 10u : 5u) > end)
            return false;
        pts = TimeStamp(pack + at);
        hasPTS = true;
        if (flags == 3) {
            dts = TimeStamp(pack + at + 5);
            hasDTS = true;
        }
    }
    return true;
}

} // namespace

uint16_t LVOBParsePacket(const unsigned char* pack, uint16_t& position, uint16_t& code, NAVPackData* record,
                         uint64_t fileOffset, uint64_t totalOffset, uint8_t fileNumber, uint64_t splitBytes)
{
    uint16_t found = 0;
    // There is no byte-by-byte search. Each turn reads four bytes and moves past them plus the
    // known length of that header, so a start code is seen only when the skips land exactly on it.
    // A wrong skip length would lose the packets behind it.
    while (position <= kLastStartCode) {
        const uint32_t startCode = uint32_t(pack[position]) << 24 | uint32_t(pack[position + 1]) << 16 |
                                   uint32_t(pack[position + 2]) << 8 | pack[position + 3];
        position = uint16_t(position + 4);
        code = uint16_t(startCode);
        size_t skip = 0;
        if (startCode == 0x1BA) {
            if (position >= kVOBPackBytes)
                return found;
            // Top bits 01 mark an MPEG-2 pack header, 14 bytes with its start code; the MPEG-1
            // form has 12.
            skip = (pack[position] >> 6) == 1 ? 10 : 8;
        } else if (startCode == 0x1B8) {
            skip = 4;
        } else if (startCode == 0x1B3) {
            if (position + 8u > kVOBPackBytes)
                return found;
            const unsigned char flags = pack[position + 7];
            skip = 8 + ((flags & 2) ? 64 : 0) + ((flags & 1) ? 64 : 0);
        } else if (startCode == 0x1B5) {
            if (position >= kVOBPackBytes)
                return found;
            // The kind of extension decides its length. Kinds other than 1, 2 and 8 leave `skip`
            // at 0, and the scan goes on right after the start code.
            const unsigned kind = pack[position] >> 4;
            if (kind == 2)
                skip = (pack[position] & 1) ? 7 : 3;
            else if (kind == 8)
                skip = (position + 4u < kVOBPackBytes && (pack[position + 4] & 0x40)) ? 2 : 4;
            else if (kind == 1)
                skip = 5;
        } else if (startCode == 0x100) {
            skip = 8;
        } else if (startCode == 0x1BB || (startCode >= 0x1BD && startCode <= 0x1EF)) {
            if (position + 2u > kVOBPackBytes)
                return found;
            const size_t payload = position + 2u;
            // The two length bytes count what follows them: 03 D4 (hex) at position 42 is 980, so
            // the payload starts at 44 and the packet ends at 1024.
            const size_t end = payload + (size_t(pack[position]) << 8 | pack[position + 1]);
            if (end > kVOBPackBytes) {
                position = uint16_t(kVOBPackBytes); // the packet runs past the pack: stop inside it
                return found;
            }
            bool sound = startCode >= 0x1C0 && startCode <= 0x1DF;
            const bool video = startCode >= 0x1E0;
            if (startCode == 0x1BD && payload + 3 <= end) {
                // The stream number follows the three fixed header bytes and the optional ones
                // counted by the third. With the payload at 20 and a count of 5 it is at 28.
                // Numbers 0x20 to 0x7F are sub-pictures, 0x80 and up are taken as sound.
                const size_t subStream = payload + 3 + pack[payload + 2];
                if (subStream < end && pack[subStream] >= 0x20 && pack[subStream] <= 0x7F) {
                    // Moved past the packet before returning, so that another call with the same
                    // `position` continues behind it.
                    position = uint16_t(end);
                    return uint16_t(payload);
                }
                sound = subStream < end && pack[subStream] >= 0x80;
            } else if (startCode == 0x1BF) {
                position = uint16_t(end);
                if (!record)
                    return uint16_t(payload);
                // The offset passed in still counts from the start of the current file, while the
                // unit before this one waits in the buffer. If that unit will fill the file, this
                // pack lands in the next one: with a split of 4096, offset 6144 becomes 2048 in
                // the file after.
                const bool nextFile = fileOffset >= splitBytes;
                record->navFileOffset = nextFile ? fileOffset - splitBytes : fileOffset;
                record->navSector = uint32_t(totalOffset / kVOBPackBytes);
                // The part number is 0 until the first file is opened, and that file is number 1.
                record->fileNumber = uint8_t((fileNumber ? fileNumber : 1) + (nextFile ? 1 : 0));
                record->valid = 1;
                found = uint16_t(payload);
                continue;
            }
            if (record && (video || sound)) {
                uint64_t pts = 0, dts = 0;
                bool hasPTS = false, hasDTS = false;
                ReadTimeStamps(pack, payload, end, pts, dts, hasPTS, hasDTS);
                if (video) {
                    if (record->firstVideoByte == 0)
                        record->firstVideoByte = totalOffset;
                    if (hasPTS) {
                        // All ones marks "none yet" because 0 is a valid PTS. The fields for the
                        // DTS, the first video byte and the first sound pack use 0 for that
                        // instead.
                        if (record->firstVideoPTS == kAllOnes)
                            record->firstVideoPTS = pts;
                        record->lastVideoPTS = pts;
                    }
                    if (hasDTS && record->firstVideoDTS == 0)
                        record->firstVideoDTS = dts;
                } else if (record->firstSoundPack == 0 && totalOffset >= record->navFileOffset) {
                    // With the navigation pack at offset 0 and the first sound pack at total 6144,
                    // this gives 3.
                    record->firstSoundPack = (totalOffset - record->navFileOffset) / kVOBPackBytes;
                }
            }
            position = uint16_t(end);
            continue;
        }
        if (position + skip > kVOBPackBytes)
            return found;
        position = uint16_t(position + skip);
    }
    return found;
}

bool LVOBPatternIsValid(const std::string& pattern, bool titleOnly)
{
    // Tries the pattern out instead of checking it separately, so the check and the real naming
    // cannot drift apart.
    return !LVOBFormatName(pattern, titleOnly, 1, 1).empty();
}

// Fields are filled in order, the title first and then the part: "VTS_%02d_%d.VOB" with title 1
// and part 2 gives "VTS_01_2.VOB". The pattern is parsed here and never reaches a printf call, so
// anything other than plain text, "%%" and the allowed fields gives an empty name.
std::string LVOBFormatName(const std::string& pattern, bool titleOnly, int title, int part)
{
    std::string name;
    int fields = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '/')
            return std::string();
        if (c != '%') {
            name += c;
            continue;
        }
        if (++i >= pattern.size())
            return std::string();
        if (pattern[i] == '%') {
            name += '%';
            continue;
        }
        bool zeros = false;
        int width = 0;
        if (pattern[i] == '0') {
            zeros = true;
            ++i;
        }
        // The width is one digit and only a minimum: title 12 in "%1d" stays "12", and "%10d" is
        // refused because a 0 stands where the 'd' must be.
        if (i < pattern.size() && pattern[i] >= '1' && pattern[i] <= '9')
            width = pattern[i++] - '0';
        if (i >= pattern.size() || pattern[i] != 'd' || ++fields > (titleOnly ? 1 : 2))
            return std::string();
        std::string digits = std::to_string(fields == 1 ? title : part);
        while (int(digits.size()) < width)
            digits.insert(digits.begin(), zeros ? '0' : ' ');
        name += digits;
    }
    // These two would name folders, not files.
    if (name.empty() || name == "." || name == "..")
        return std::string();
    return name;
}

// `iWrittenToFile` starts at the limit, so the first write finds the file "full" and opens one. It
// is set from `iSplit`, which must therefore stay declared before it in the class.
LVOBPackWriter::LVOBPackWriter(std::string folder, std::string pattern, bool titleOnly, uint8_t title,
                               std::vector<NAVPackData>* records, uint64_t splitBytes)
    : sFolder(std::move(folder)), sPattern(std::move(pattern)), bTitleOnly(titleOnly), iTitle(title ? title : 1),
      pRecords(records), iSplit(splitBytes ? splitBytes : kVOBSplitBytes), iWrittenToFile(iSplit)
{
    if (!sFolder.empty() && !LVOBPatternIsValid(sPattern, bTitleOnly))
        Fail("The VOB file name pattern may hold only decimal title and part fields");
}

// An error met here can no longer be reported; a caller who needs the result calls Finish first.
LVOBPackWriter::~LVOBPackWriter()
{
    Finish();
}

void LVOBPackWriter::Fail(const std::string& text)
{
    if (!bFailed)
        sError = text;
    bFailed = true;
}

bool LVOBPackWriter::OpenNextFile()
{
    if (iFile >= 0) {
        if (::close(iFile) != 0)
            Fail(std::string("Could not write a VOB file: ") + std::strerror(errno));
        iFile = -1;
    }
    std::string name = sPattern;
    if (bTitleOnly) {
        name = LVOBFormatName(sPattern, true, iTitle, 0);
    } else if (sPattern.find('%') != std::string::npos) {
        // Raised before the name is made, so the parts count from 1.
        ++iPart;
        name = LVOBFormatName(sPattern, false, iTitle, iPart);
    }
    if (name.empty()) {
        Fail("The VOB file name pattern may hold only decimal title and part fields");
        return false;
    }
    const std::string path = sFolder + "/" + name;
    ::unlink(path.c_str());
    iFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (iFile < 0 || flocktimed(iFile, LOCK_EX | LOCK_NB, kFlockTimeout1000Ms) != 0) {
        // The text is built before the close below, which could change errno.
        Fail("Could not open " + path + ": " + std::strerror(errno));
        if (iFile >= 0)
            ::close(iFile);
        iFile = -1;
        return false;
    }
    iWrittenToFile = 0;
    return true;
}

bool LVOBPackWriter::WriteBuffered()
{
    size_t done = 0;
    while (!bFailed && done < vBuffer.size()) {
        if (iWrittenToFile >= iSplit) {
            if (sFolder.empty()) {
                iWrittenToFile = 0;
                continue;
            }
            if (!OpenNextFile())
                break;
            // What is left of the unit goes into the new file, so the next pack will stand right
            // behind it.
            iFileOffset = vBuffer.size() - done;
        }
        // A unit may span files. With a split of 4096, 2048 bytes already written and 6144
        // buffered, 2048 finish the old file and 4096 go to the next. That one is then full too,
        // but its successor is opened only when more bytes come.
        const size_t n = size_t(std::min<uint64_t>(vBuffer.size() - done, iSplit - iWrittenToFile));
        if (!sFolder.empty()) {
            const ssize_t written = ::write(iFile, vBuffer.data() + done, n);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                Fail(std::string("Could not write a VOB file: ") + std::strerror(errno));
                break;
            }
            // A short write is continued from here on the next turn.
            done += size_t(written);
            iWrittenToFile += uint64_t(written);
        } else {
            done += n;
            iWrittenToFile += n;
        }
    }
    vBuffer.clear();
    return !bFailed;
}

int LVOBPackWriter::AppendPacketData(const unsigned char* data, int length)
{
    // Counts calls, so a flush adds one as well.
    ++iPackCount;
    if (bFailed)
        return -1;
    bool beginsUnit = false;
    int taken = 0;
    if (data && length > 0) {
        uint16_t position = 0, code = 0;
        // The first pass has no record and so stops at the first navigation or sub-picture packet;
        // `code` tells which it was. Only the first pack in `data` is scanned, so a caller who
        // wants complete records passes one pack at a time.
        if (length >= int(kVOBPackBytes) &&
            LVOBParsePacket(data, position, code, nullptr, iFileOffset, iTotal, uint8_t(iPart), iSplit) != 0 &&
            code == 0x1BF) {
            beginsUnit = true;
            // Not raised for the first navigation pack, so the first unit gets record 0. Packs
            // before it are written but belong to no record.
            if (bNavigationSeen)
                ++iRecord;
            bNavigationSeen = true;
            if (pRecords) {
                if (pRecords->size() <= iRecord)
                    pRecords->resize(iRecord + 1, NAVPackData{});
                (*pRecords)[iRecord].firstVideoPTS = ~uint64_t(0);
                (*pRecords)[iRecord].lastVideoPTS = ~uint64_t(0);
            }
        }
        // The second pass fills the record. It has to run before the buffer is written and the
        // totals grow, since it needs the offsets at the start of this pack.
        if (pRecords && bNavigationSeen && length >= int(kVOBPackBytes)) {
            position = 0;
            LVOBParsePacket(data, position, code, &(*pRecords)[iRecord], iFileOffset, iTotal, uint8_t(iPart), iSplit);
        }
        // A length of 5000 takes 4096 bytes; the caller keeps the other 904.
        taken = length - length % int(kVOBPackBytes);
    }
    // Writes the previous unit before this pack is added, so the buffer never mixes two units.
    if (!data || beginsUnit) {
        if (!WriteBuffered())
            return -1;
    }
    if (taken > 0) {
        vBuffer.insert(vBuffer.end(), data, data + taken); // grows with the unit: no pack is dropped
        iTotal += uint64_t(taken);
        iFileOffset += uint64_t(taken);
    }
    return taken;
}

bool LVOBPackWriter::Finish()
{
    // Makes a second call, such as the one from the destructor, do nothing but repeat the result.
    if (iFile < 0 && vBuffer.empty())
        return !bFailed;
    AppendPacketData(nullptr, 0);
    if (iFile >= 0) {
        if (::close(iFile) != 0)
            Fail(std::string("Could not write a VOB file: ") + std::strerror(errno));
        iFile = -1;
    }
    return !bFailed;
}
