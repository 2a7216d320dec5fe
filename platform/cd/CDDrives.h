#pragma once
// The machine's optical drives and audio CD images, as the CD import sees
// them. Drives are numbered in list order: hardware drives first, then each
// image named in VORN_CD_IMAGES (colon-separated paths of .cue, .toc or .nrg
// files). Every call opens what it needs and closes it again; nothing is
// cached between calls and nothing ejects a disc.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CDDriveEntry {
    std::string device;  // the device node or the image file
    std::string name;    // vendor and model, or the image's file name
    std::string vendor;  // at most 8 characters
    bool image = false;
};

// The medium in a drive, as far as the drive tells it.
enum class CDMedium : uint8_t {
    kNone,
    kCD,  // pressed or burnt CD (the drive does not say which)
    kDVDROM,
    kDVDR,
    kDVDRW,
    kDVDPlusR,
    kDVDPlusRW,
    kDVDPlusRDualLayer,
    kDVDRAM,
    kHDDVDROM,
    kHDDVDR,
    kHDDVDRAM,
};

enum class CDStatus : uint8_t {
    kOk,
    kNoDisc,    // no medium, or an image that cannot be read
    kBusy,      // another program holds the drive
    kNotReady,  // the drive is becoming ready; asking again later may work
    kFailed,
};

struct CDTrackEntry {
    int32_t start = 0;   // first sector (the lead-out entry: first lead-out sector)
    bool audio = false;
};

// Hardware drives (at most limit in all, images included) and the images.
std::vector<CDDriveEntry> CDListDrives(std::size_t limit);

CDMedium CDGetMedium(const CDDriveEntry& drive);

// The tracks in disc order followed by the lead-out, through libcdio's track
// functions (the form used for images and when READ TOC is not available).
CDStatus CDReadTrackTable(const CDDriveEntry& drive, std::vector<CDTrackEntry>& tracks);

// The names a disc's CD-TEXT gives (UTF-8); empty where it gives none.
struct CDTextEntry {
    std::string title;
    std::string performer;
};

// The disc's CD-TEXT: entry 0 the disc, entry n its track numbered n. Empty
// when the disc carries none (a cue sheet's TITLE and PERFORMER lines are
// an image's CD-TEXT).
CDStatus CDReadText(const CDDriveEntry& drive, std::vector<CDTextEntry>& entries);

// Sends READ TOC/PMA/ATIP (format 0, LBA, from track 1) to a hardware drive
// with exclusive access and returns the reply bytes actually received.
CDStatus CDReadTocReply(const CDDriveEntry& drive, unsigned timeoutMs, std::vector<unsigned char>& reply);
