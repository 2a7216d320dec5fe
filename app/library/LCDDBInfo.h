#pragma once
// A disc as the CD import sees it: its table of contents, its per-track
// records and what a CDDB lookup found, plus the drive list and the jobs that
// read them. Positions and lengths are sectors of 1/75 s.

#include "LProcessInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Room for every track of a disc and the lead-out.
constexpr int kTOCTrackInfoEntries = 258;
// A disc has at most 99 tracks, whatever a drive's reply claims.
constexpr int kCDMaxTracks = 99;
constexpr int kCDMaxDrives = 8;
constexpr size_t kCDDBTextChars = 259;

struct TOCTrackInfo {
    int32_t start = 0;
    int32_t length = 0;
    bool audio = false;
};

struct LCDDBInfoTrack {
    int32_t seconds = 0;
    std::string title;
    int32_t number = 0;
    int32_t start = 0;
    int32_t end = 0;
    std::string extendedData;
    std::string artist;  // the track's own performer, when the disc names one
    bool audio = false;
    // Not yet named by a lookup's entry (the table's name or the disc's CD-TEXT).
    bool titleIsDefault = false;
};

struct LCDDBInfo {
    unsigned char drive = 0;
    bool lookupOnline = false;
    bool useHTTP = false;
    bool useMusicBrainz = false;
    std::string album;
    std::string artist;
    std::string category;
    int32_t year = 0;
    unsigned char trackCount = 0;
    std::string extendedData;
    uint32_t discId = 0;
    std::vector<LCDDBInfoTrack> tracks;
};

// Cuts a text to 259 bytes at a whole UTF-8 character.
std::string LCDDBCutText(const std::string& text);

// The table from the track count and the table of contents.
void InitTracks(LCDDBInfo& info, const TOCTrackInfo* toc);

// Names the disc, its performer and its tracks from the CD-TEXT the disc in
// the record's drive carries; leaves the record as it is when it carries none.
void LReadCDText(LCDDBInfo& info);

// Reads a READ TOC reply (format 0, LBA) of received bytes: the track count
// and count + 1 entries (the last the lead-out). The count is clamped to the
// descriptors the reply holds and to 99 tracks; a reply too short for its
// lead-out, or starts that run backwards or below 0, fail. 0 done, 2 failed.
LProcessResult LParseReadTOCReply(const unsigned char* reply, size_t received, unsigned char& trackCount,
                                  TOCTrackInfo* toc);

// Sets every entry's length from the next entry's start; false when a start
// runs backwards or is negative.
bool LFillTOCLengths(unsigned char trackCount, TOCTrackInfo* toc);

// The CDDB disc id of a table of contents.
uint32_t LCDDBDiscId(unsigned char trackCount, const TOCTrackInfo* toc);

enum LBurnMediaTypes : int {
    kMediaCDR = 0,
    kMediaCDRW = 1,
    kMediaCDROM = 2,
    kMediaDVDR = 3,
    kMediaDVDRW = 4,
    kMediaDVDPlusR = 6,
    kMediaDVDPlusRDL = 7,
    kMediaDVDPlusRW = 8,
    kMediaDVDRAM = 10,
    kMediaDVDROM = 11,
    kMediaHDDVDROM = 12,
    kMediaHDDVDR = 13,
    kMediaHDDVDRAM = 14,
    kMediaBDROM = 15,
    kMediaBDR = 16,
    kMediaBDRE = 17,
    kMediaNoDisc = 19,
};

// The text of a media code; empty for a code outside the table. Returns out
// (a 260-byte buffer).
char* GetMediaTypeString(LBurnMediaTypes type, char* out);

// The result of the drive listing job.
struct ProcessFindBurners {
    unsigned char count = 0;
    LBurnMediaTypes media[kCDMaxDrives] = {};
    std::string vendor[kCDMaxDrives];
    std::string name[kCDMaxDrives];  // as LMapDriveNumberToString gives it
};

// Lists the drives (hardware drives, then images); 0 or 2.
LProcessResult Process(LProcessInterface& job, ProcessFindBurners& drives);

// The drive's name, or empty when there is no such drive.
void LMapDriveNumberToString(unsigned char drive, char* out);

// Reads the table of contents of the record's drive into the record's track
// count and toc (kTOCTrackInfoEntries entries). 0 done, 2 failed; a drive
// that is becoming ready is asked again every 500 ms for up to 20 s.
LProcessResult ProcessReadCDInfo(LProcessInterface& job, LCDDBInfo& info, TOCTrackInfo* toc);
