/*
 * Reads a disc's table of contents from a drive or an image and turns it into track records, a
 * CDDB disc id and names. ProcessReadCDInfo gets the track starts from a raw READ TOC reply or
 * from libcdio's table, and both ways end in LFillTOCLengths, which checks the starts and derives
 * the lengths. InitTracks then builds the records from the filled table, and LReadCDText writes
 * the disc's own names over the default ones. A drive number is an index into the list
 * CDListDrives returns, which is fetched anew on each use.
 */
#include "LCDDBInfo.h"

#include "CDImageSheet.h"

#include "CDDrives.h"

#include <cstdio>
#include <cstring>

std::string LCDDBCutText(const std::string& text)
{
    if (text.size() <= kCDDBTextChars)
        return text;
    // text[cut] is the first byte to be dropped. If it continues a UTF-8 character (bits
    // 10xxxxxx), the cut moves back to that character's first byte: a two-byte character at 258
    // and 259 is dropped whole, leaving 258 bytes.
    size_t cut = kCDDBTextChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Needs info.trackCount set and the lengths in toc filled.
void InitTracks(LCDDBInfo& info, const TOCTrackInfo* toc)
{
    info.tracks.resize(info.trackCount);
    for (int i = 0; i < info.trackCount; ++i) {
        LCDDBInfoTrack& t = info.tracks[size_t(i)];
        char title[32];
        std::snprintf(title, sizeof title, "Track %.2d", i + 1);
        t.title = title;
        t.extendedData.clear();
        // Whole seconds, rounded down; end below is the last sector of the track itself. A track
        // at 0 of 15000 sectors gets 200 s and end 14999.
        t.seconds = toc[i].length / 75;
        t.number = i + 1;
        t.start = toc[i].start;
        t.end = toc[i].start + toc[i].length - 1;
        t.audio = toc[i].audio;
        t.titleIsDefault = true;
    }
}

// Entry 0 of the CD-TEXT belongs to the disc and entry n to track n. Call it after InitTracks,
// which makes the records it fills and would overwrite the titles. An empty title keeps the old
// one, while an empty performer clears the track's artist; titleIsDefault stays set.
void LReadCDText(LCDDBInfo& info)
{
    const std::vector<CDDriveEntry> list = CDListDrives(kCDMaxDrives);
    std::vector<CDTextEntry> text;
    if (info.drive >= list.size() || CDReadText(list[info.drive], text) != CDStatus::kOk || text.empty())
        return;
    if (!text[0].title.empty())
        info.album = LCDDBCutText(text[0].title);
    if (!text[0].performer.empty())
        info.artist = LCDDBCutText(text[0].performer);
    for (LCDDBInfoTrack& t : info.tracks) {
        if (t.number <= 0 || size_t(t.number) >= text.size())
            continue;
        const CDTextEntry& entry = text[size_t(t.number)];
        if (!entry.title.empty())
            t.title = LCDDBCutText(entry.title);
        t.artist = LCDDBCutText(entry.performer);
    }
}

// toc must hold trackCount + 1 entries, the last being the lead-out. All starts are checked before
// a length is written, so false leaves the lengths untouched. Equal starts pass and give length 0.
bool LFillTOCLengths(unsigned char trackCount, TOCTrackInfo* toc)
{
    for (int i = 0; i <= trackCount; ++i) {
        if (toc[i].start < 0 || (i < trackCount && toc[i + 1].start < toc[i].start))
            return false;
    }
    for (int i = 0; i < trackCount; ++i)
        toc[i].length = toc[i + 1].start - toc[i].start;
    toc[trackCount].length = 0;
    return true;
}

LProcessResult LParseReadTOCReply(const unsigned char* reply, size_t received, unsigned char& trackCount,
                                  TOCTrackInfo* toc)
{
    trackCount = 0;
    constexpr size_t kHeaderBytes = 4;
    constexpr size_t kDescriptorBytes = 8;
    if (received < kHeaderBytes)
        return kProcessFailed;
    // The reply's length field leaves out its own two bytes. Taking off 10, for the two other
    // header bytes and the lead-out's descriptor, leaves 8 bytes per track: for 12 tracks 2 + 13 *
    // 8 = 106, then 96, and 96 >> 3 = 12. A field below 10 turns negative and fails.
    const int claimed = int16_t(uint16_t(((reply[0] << 8) | reply[1]) - 10));
    if (claimed < 0)
        return kProcessFailed;
    const size_t descriptors = (received - kHeaderBytes) / kDescriptorBytes;
    if (descriptors < 1)  // not even the lead-out
        return kProcessFailed;
    int count = claimed >> 3;
    // Only whole descriptors that arrived count, and the last one is kept as the end of the last
    // track: 60 bytes hold (60 - 4) / 8 = 7, so at most 6 tracks.
    if (size_t(count) > descriptors - 1)
        count = int(descriptors - 1);
    if (count > kCDMaxTracks)
        count = kCDMaxTracks;
    for (int k = 0; k <= count; ++k) {
        const unsigned char* d = reply + kHeaderBytes + size_t(k) * kDescriptorBytes;
        // The address is big-endian. One with the top bit set becomes negative in toc and is
        // turned down by LFillTOCLengths.
        const uint32_t start = (uint32_t(d[4]) << 24) | (uint32_t(d[5]) << 16) | (uint32_t(d[6]) << 8) | d[7];
        toc[k].start = int32_t(start);
        toc[k].audio = (d[1] & ~0x20) != 0x14;
    }
    if (!LFillTOCLengths(static_cast<unsigned char>(count), toc))
        return kProcessFailed;
    trackCount = static_cast<unsigned char>(count);
    return kProcessDone;
}

// The top byte is the digit sum of the track start times modulo 255, the middle two the playing
// time in seconds, the lowest the track count. The 150 sectors are the 2 s before sector 0. Tracks
// at 0 and 15000 with the lead-out at 30000 start at 2 s and 202 s: digits 2 + 4 = 6, time 400 s
// (0x190), id 0x06019002.
uint32_t LCDDBDiscId(unsigned char trackCount, const TOCTrackInfo* toc)
{
    uint32_t total = 0;
    for (int i = 0; i < trackCount; ++i) {
        for (uint32_t s = uint32_t(toc[i].start + 150) / 75; s > 0; s /= 10)
            total += s % 10;
    }
    const uint32_t checksum = trackCount == 0 ? 0 : total % 255;
    const uint32_t seconds = uint32_t(toc[trackCount].start - toc[0].start) / 75;
    return (checksum << 24) | (seconds << 8) | trackCount;
}

char* GetMediaTypeString(LBurnMediaTypes type, char* out)
{
    static const struct {
        LBurnMediaTypes code;
        const char* text;
    } kNames[] = {
        { kMediaCDR, "CD-R" },          { kMediaCDRW, "CD-RW" },         { kMediaCDROM, "CD-ROM or burnt CD-R" },
        { kMediaDVDR, "DVD-R" },        { kMediaDVDRW, "DVD-RW" },       { kMediaDVDPlusR, "DVD+R" },
        { kMediaDVDPlusRDL, "DVD+R DL" }, { kMediaDVDPlusRW, "DVD+RW" }, { kMediaDVDRAM, "DVD-RAM" },
        { kMediaDVDROM, "DVD-ROM" },    { kMediaHDDVDROM, "HD-DVD-ROM" }, { kMediaHDDVDR, "HD-DVD-R" },
        { kMediaHDDVDRAM, "HD-DVD-RAM" }, { kMediaBDROM, "BD-ROM" },     { kMediaBDR, "BD-R" },
        { kMediaBDRE, "BD-RE" },        { kMediaNoDisc, "No Disc" },
    };
    out[0] = 0;
    for (const auto& n : kNames) {
        if (n.code == type)
            std::snprintf(out, 260, "%s", n.text);
    }
    return out;
}

namespace {

// kCD does not tell a pressed disc from a burnt one, so it takes the code whose text names both.
LBurnMediaTypes MediaCode(CDMedium medium)
{
    switch (medium) {
    case CDMedium::kCD: return kMediaCDROM;
    case CDMedium::kDVDROM: return kMediaDVDROM;
    case CDMedium::kDVDR: return kMediaDVDR;
    case CDMedium::kDVDRW: return kMediaDVDRW;
    case CDMedium::kDVDPlusR: return kMediaDVDPlusR;
    case CDMedium::kDVDPlusRW: return kMediaDVDPlusRW;
    case CDMedium::kDVDPlusRDualLayer: return kMediaDVDPlusRDL;
    case CDMedium::kDVDRAM: return kMediaDVDRAM;
    case CDMedium::kHDDVDROM: return kMediaHDDVDROM;
    case CDMedium::kHDDVDR: return kMediaHDDVDR;
    case CDMedium::kHDDVDRAM: return kMediaHDDVDRAM;
    case CDMedium::kNone: break;
    }
    return kMediaNoDisc;
}

// The table through libcdio's track functions (images, and drives whose
// READ TOC is refused).
LProcessResult ReadTrackTable(LProcessInterface& job, const CDDriveEntry& drive, unsigned char& trackCount,
                              TOCTrackInfo* toc)
{
    std::vector<CDTrackEntry> tracks;
    std::string data, why;
    // The image's data file is looked up just to give the user a reason when it cannot be read;
    // the path is not used further.
    if (drive.image && !CDImageDataFile(drive, data, why)) {
        job.SetErrorF("Cannot read the image \"%s\": %s.", drive.device.c_str(), why.c_str());
        return kProcessFailed;
    }
    // The last entry is the lead-out, so a disc with one track already gives two.
    if (CDReadTrackTable(drive, tracks) != CDStatus::kOk || tracks.size() < 2)
        return kProcessFailed;
    // A track past the image's end would import as minutes of silence.
    if (!CDCheckTracksInImage(tracks, why)) {
        job.SetErrorF("Cannot import \"%s\": %s.", drive.device.c_str(), why.c_str());
        return kProcessFailed;
    }
    const int count = int(std::min<size_t>(tracks.size() - 1, kCDMaxTracks));
    for (int i = 0; i < count; ++i)
        toc[i] = { tracks[size_t(i)].start, 0, tracks[size_t(i)].audio };
    toc[count] = { tracks.back().start, 0, false };
    if (!LFillTOCLengths(static_cast<unsigned char>(count), toc))
        return kProcessFailed;
    trackCount = static_cast<unsigned char>(count);
    return kProcessDone;
}

} // namespace

LProcessResult Process(LProcessInterface& job, ProcessFindBurners& drives)
{
    job.SetStatus("Scanning Available Drives", 0);
    job.SetStatus("Please Wait...", 1);
    const std::vector<CDDriveEntry> list = CDListDrives(kCDMaxDrives);
    // The list is asked for at most kCDMaxDrives entries, the size of the arrays filled below.
    drives.count = static_cast<unsigned char>(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        drives.media[i] = MediaCode(CDGetMedium(list[i]));
        drives.vendor[i] = list[i].vendor.substr(0, 8);
        // Cut to 259 bytes, as LMapDriveNumberToString does with its 260-byte buffer.
        drives.name[i] = list[i].name.substr(0, 259);
    }
    return kProcessDone;
}

void LMapDriveNumberToString(unsigned char drive, char* out)
{
    out[0] = 0;
    const std::vector<CDDriveEntry> list = CDListDrives(kCDMaxDrives);
    if (drive < list.size())
        std::snprintf(out, 260, "%s", list[drive].name.c_str());
}

LProcessResult ProcessReadCDInfo(LProcessInterface& job, LCDDBInfo& info, TOCTrackInfo* toc)
{
    // Cleared first, so a read that fails leaves no count from an earlier disc.
    info.trackCount = 0;
    const std::vector<CDDriveEntry> list = CDListDrives(kCDMaxDrives);
    if (info.drive >= list.size())
        return kProcessFailed;
    const CDDriveEntry& drive = list[info.drive];
    if (drive.image)
        return ReadTrackTable(job, drive, info.trackCount, toc);
    // A drive that is spinning up answers "becoming ready" for a while; it is
    // asked again every 500 ms within a 20 s budget.
    constexpr int kBudgetMs = 20000;
    constexpr int kRetryMs = 500;
    // The budget falls by the waits alone, 20000 / 500 = 40 of them, and each request is passed
    // what is left. After the 40th wait it is 0 and the job fails without asking again.
    for (int budget = kBudgetMs;;) {
        std::vector<unsigned char> reply;
        const CDStatus status = CDReadTocReply(drive, unsigned(budget), reply);
        if (status == CDStatus::kOk)
            return LParseReadTOCReply(reply.data(), reply.size(), info.trackCount, toc);
        if (status == CDStatus::kNotReady && budget > 0) {
            (void)job.ProcessWait(kRetryMs);
            budget = std::max(0, budget - kRetryMs);
            if (budget > 0)
                continue;
        }
        if (status == CDStatus::kFailed)  // no MMC pass-through: the driver's own table
            return ReadTrackTable(job, drive, info.trackCount, toc);
        return kProcessFailed;
    }
}
