#pragma once
// DVD program streams in 2048-byte packs: the scanner that finds navigation
// packs and time stamps in a pack, and the writer that splits the stream
// into VOB files and keeps one navigation record per video object unit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct NAVPackData {
    uint64_t firstVideoDTS;   // 90 kHz
    uint64_t firstVideoPTS;   // all ones until the first one
    uint64_t lastVideoPTS;
    uint64_t firstSoundPack;  // (total before the first sound pack - navFileOffset) / 2048
    uint64_t firstVideoByte;  // total bytes before the first video pack
    uint32_t navSector;       // total bytes before the navigation pack / 2048
    uint64_t navFileOffset;   // offset of the navigation pack in its VOB file
    uint32_t referenceFrameEnds[3];
    uint8_t valid;
    uint8_t fileNumber;       // 1-based VOB file holding the navigation pack
};
#pragma pack(pop)

constexpr size_t kVOBPackBytes = 2048;
constexpr uint64_t kVOBSplitBytes = 1073739776; // 1 GiB less one pack

// Scans one pack from `position`; returns the payload offset of the
// navigation or sub-picture packet it stopped at (with a record: of the last
// navigation packet), 0 when none. `code` holds the low 16 bits of the last
// start code read. Every read stays inside the pack: a packet whose length
// runs past its end stops the scan there.
uint16_t LVOBParsePacket(const unsigned char* pack, uint16_t& position, uint16_t& code, NAVPackData* record,
                         uint64_t fileOffset, uint64_t totalOffset, uint8_t fileNumber,
                         uint64_t splitBytes = kVOBSplitBytes);

// Whether a VOB file-name pattern holds only what it may: plain text, "%%",
// and decimal fields ("%d", "%02d"), at most one with `titleOnly`, else at
// most two (title, then part number); no folder separators.
bool LVOBPatternIsValid(const std::string& pattern, bool titleOnly);
// The name for the pattern's fields; empty for a pattern that is not valid.
std::string LVOBFormatName(const std::string& pattern, bool titleOnly, int title, int part);

class LVOBPackWriter {
public:
    // Files go into `folder` named by the pattern; an empty folder writes no
    // files (records only). `records` may be null.
    LVOBPackWriter(std::string folder, std::string pattern, bool titleOnly, uint8_t title,
                   std::vector<NAVPackData>* records, uint64_t splitBytes = kVOBSplitBytes);
    ~LVOBPackWriter();
    LVOBPackWriter(const LVOBPackWriter&) = delete;
    LVOBPackWriter& operator=(const LVOBPackWriter&) = delete;

    // Takes whole packs (a tail shorter than a pack is not taken); a null
    // `data` flushes. Returns the length taken, or -1 once a file could not be
    // opened or written (the error sticks: later bytes would land at wrong
    // offsets).
    int AppendPacketData(const unsigned char* data, int length);
    bool Failed() const { return bFailed; }
    // The text of the first failure.
    const std::string& ErrorText() const { return sError; }
    // Flushes and closes the current file.
    bool Finish();

    uint64_t GetPackCount() const { return iPackCount; }
    int GetFileCount() const { return iPart; }
    size_t GetRecordIndex() const { return iRecord; }

private:
    bool WriteBuffered();
    bool OpenNextFile();
    void Fail(const std::string& text);

    std::string sFolder;
    std::string sPattern;
    bool bTitleOnly;
    uint8_t iTitle;
    std::vector<NAVPackData>* pRecords;
    uint64_t iSplit;

    std::vector<unsigned char> vBuffer; // the packs of the current unit
    uint64_t iTotal = 0;
    uint64_t iFileOffset = 0;
    uint64_t iWrittenToFile;
    uint64_t iPackCount = 0;
    size_t iRecord = 0;
    bool bNavigationSeen = false;
    int iPart = 0;
    int iFile = -1;
    bool bFailed = false;
    std::string sError;
};
