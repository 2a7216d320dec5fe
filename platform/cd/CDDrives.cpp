/*
 * Finds CD drives and disc images and asks about the disc in them: its kind, track table, CD-Text
 * and raw table-of-contents reply. Each query opens the source, asks and closes it again before
 * returning. The track, text and reply queries go through CDOpenForRead, which asks for exclusive
 * use of a real drive; listing and the medium check do not. The one state kept between calls is
 * the map of temporary link folders, filled when an image is opened and emptied by CDCloseRead.
 */
#include "CDDrives.h"

#include "CDImageSheet.h"
#include "CDLibrary.h"
#include "CDOpen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <map>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ignores case, so "DISC.TOC" matches ".toc".
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

driver_id_t ImageDriver(const std::string& path)
{
    if (EndsWith(path, ".toc"))
        return DRIVER_CDRDAO;
    if (EndsWith(path, ".nrg"))
        return DRIVER_NRG;
    // Any other ending, ".cue" and ".bin" included, goes to the bincue reader.
    return DRIVER_BINCUE;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const char* text)
{
    // Drives pad their vendor and model names with blanks at the end, so only that end is trimmed.
    std::string s = text;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The link folders of the open images whose sheet names an image other than
// the one the bincue reader looks for (the sheet's name with ".bin").
std::mutex gLinksMutex;
// Keyed by the open handle. Images opened without links have no entry, so closing them removes no
// files.
std::map<CdIo_t*, std::string> gLinkFolders;

// A relative link target is resolved from the link's own folder, not from the working directory,
// so the links need full paths. If the working directory cannot be read, the path comes back
// unchanged.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

// The bincue reader reads the sectors from the sheet's name with ".bin",
// whatever the FILE line says: a sheet naming another image is opened
// through a private folder holding "disc.cue" and "disc.bin" links to the
// sheet and to the image it names. Null (status kNoDisc) when the sheet,
// the image or the links cannot be had.
CdIo_t* OpenImage(const CDDriveEntry& drive)
{
    if (ImageDriver(drive.device) != DRIVER_BINCUE || !CDIsCueSheet(drive.device))
        return CDLib().cdio_open(drive.device.c_str(), ImageDriver(drive.device));
    std::string data, error;
    if (!CDImageDataFile(drive, data, error))
        return nullptr;
    const std::string sheet = Absolute(drive.device);
    // Swaps the last four characters for ".bin": "/music/a.cue" gives "/music/a.bin".
    const std::string usual = sheet.substr(0, sheet.size() - 4) + ".bin";
    struct stat a {}, b {};
    // Compares device and inode rather than names, so another spelling of the path or a link to
    // the same image counts as a match and needs no folder. If either file cannot be examined, the
    // link route is taken.
    if (stat(usual.c_str(), &a) == 0 && stat(data.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return CDLib().cdio_open(drive.device.c_str(), DRIVER_BINCUE);
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && base[0] == '/' ? base : "/tmp") + "/vorn-cue-XXXXXX";
    // mkdtemp replaces the X's in place, so folder holds the real name afterwards.
    if (!mkdtemp(folder.data()))
        return nullptr;
    const std::string cue = folder + "/disc.cue", bin = folder + "/disc.bin";
    CdIo_t* cdio = nullptr;
    if (symlink(sheet.c_str(), cue.c_str()) == 0 && symlink(Absolute(data).c_str(), bin.c_str()) == 0)
        cdio = CDLib().cdio_open(cue.c_str(), DRIVER_BINCUE);
    if (cdio) {
        std::lock_guard<std::mutex> lock(gLinksMutex);
        // The links stay while the image is open; CDCloseRead finds them through this entry.
        gLinkFolders[cdio] = folder;
        return cdio;
    }
    // A link that was not made just fails to unlink. Both must go before rmdir, which removes only
    // empty folders.
    unlink(cue.c_str());
    unlink(bin.c_str());
    rmdir(folder.c_str());
    return nullptr;
}

} // namespace

CdIo_t* CDOpenForRead(const CDDriveEntry& drive, CDStatus& status)
{
    if (!CDLib().loaded) {
        status = CDStatus::kFailed;
        return nullptr;
    }
    status = CDStatus::kOk;
    // Cleared first, so an EBUSY left by an earlier call is not taken for this drive being in use.
    errno = 0;
    CdIo_t* cdio = drive.image ? OpenImage(drive)
                               : CDLib().cdio_open_am(drive.device.c_str(), DRIVER_DEVICE, "MMC_RDWR_EXCL");
    // Busy is reported for real drives only; an image that cannot be opened counts as no disc.
    if (!cdio)
        status = errno == EBUSY && !drive.image ? CDStatus::kBusy : CDStatus::kNoDisc;
    return cdio;
}

void CDCloseRead(CdIo_t* cdio)
{
    if (!cdio)
        return;
    CDLib().cdio_destroy(cdio);
    std::string folder;
    {
        // The lock covers only the map; the folder name is copied out so that the files are
        // removed after it is released.
        std::lock_guard<std::mutex> lock(gLinksMutex);
        auto found = gLinkFolders.find(cdio);
        if (found == gLinkFolders.end())
            return;
        folder = found->second;
        gLinkFolders.erase(found);
    }
    unlink((folder + "/disc.cue").c_str());
    unlink((folder + "/disc.bin").c_str());
    rmdir(folder.c_str());
}

std::vector<CDDriveEntry> CDListDrives(std::size_t limit)
{
    std::vector<CDDriveEntry> drives;
    // Nothing could be read from a drive or an image without the library.
    if (!CDLib().loaded)
        return drives;
    if (char** devices = CDLib().cdio_get_devices(DRIVER_DEVICE)) {
        // The limit counts drives and images together, with drives first. A drive that cannot be
        // opened is still listed, under its device name.
        for (char** d = devices; *d && drives.size() < limit; ++d) {
            CDDriveEntry entry;
            entry.device = *d;
            entry.name = BaseName(entry.device);
            // Non-exclusive and read-only: naming a drive must not disturb
            // a program that is using it.
            if (CdIo_t* cdio = CDLib().cdio_open(*d, DRIVER_DEVICE)) {
                cdio_hwinfo_t info {};
                if (CDLib().cdio_get_hwinfo(cdio, &info)) {
                    // The vendor field is cut to 8 characters, while the name below uses the
                    // vendor in full.
                    entry.vendor = Trimmed(info.psz_vendor).substr(0, 8);
                    const std::string model = Trimmed(info.psz_model);
                    entry.name = entry.vendor.empty() ? model : Trimmed(info.psz_vendor) + " " + model;
                }
                CDLib().cdio_destroy(cdio);
            }
            drives.push_back(entry);
        }
        CDLib().cdio_free_device_list(devices);
    }
    if (const char* images = std::getenv("VORN_CD_IMAGES")) {
        const std::string list = images;
        size_t from = 0;
        // Splits the list at colons and skips empty parts: "a.cue::b.toc" gives two entries. from
        // ends up one past the size after the last part, which ends the loop.
        while (from <= list.size() && drives.size() < limit) {
            size_t colon = list.find(':', from);
            if (colon == std::string::npos)
                colon = list.size();
            const std::string path = list.substr(from, colon - from);
            if (!path.empty()) {
                CDDriveEntry entry;
                entry.device = path;
                entry.name = BaseName(path);
                entry.vendor = "Image";
                entry.image = true;
                drives.push_back(entry);
            }
            from = colon + 1;
        }
    }
    return drives;
}

CDMedium CDGetMedium(const CDDriveEntry& drive)
{
    if (!CDLib().loaded)
        return CDMedium::kNone;
    // Opened without asking for exclusive use, unlike CDOpenForRead, so the kind of disc can be
    // asked for while another program has the drive.
    CdIo_t* cdio = drive.image ? OpenImage(drive) : CDLib().cdio_open(drive.device.c_str(), DRIVER_DEVICE);
    if (!cdio)
        return CDMedium::kNone;
    const discmode_t mode = CDLib().cdio_get_discmode(cdio);
    // Not a bare cdio_destroy, because an image may have a link folder to remove as well.
    CDCloseRead(cdio);
    switch (mode) {
    case CDIO_DISC_MODE_CD_DA:
    case CDIO_DISC_MODE_CD_DATA:
    case CDIO_DISC_MODE_CD_XA:
    case CDIO_DISC_MODE_CD_MIXED:
    case CDIO_DISC_MODE_CD_I: return CDMedium::kCD;
    case CDIO_DISC_MODE_DVD_ROM:
    case CDIO_DISC_MODE_DVD_OTHER: return CDMedium::kDVDROM;
    case CDIO_DISC_MODE_DVD_RAM: return CDMedium::kDVDRAM;
    case CDIO_DISC_MODE_DVD_R: return CDMedium::kDVDR;
    case CDIO_DISC_MODE_DVD_RW: return CDMedium::kDVDRW;
    case CDIO_DISC_MODE_DVD_PR: return CDMedium::kDVDPlusR;
    case CDIO_DISC_MODE_DVD_PRW:
    case CDIO_DISC_MODE_DVD_PRW_DL: return CDMedium::kDVDPlusRW;
    case CDIO_DISC_MODE_DVD_PR_DL: return CDMedium::kDVDPlusRDualLayer;
    case CDIO_DISC_MODE_HD_DVD_ROM: return CDMedium::kHDDVDROM;
    case CDIO_DISC_MODE_HD_DVD_R: return CDMedium::kHDDVDR;
    case CDIO_DISC_MODE_HD_DVD_RAM: return CDMedium::kHDDVDRAM;
    default: return CDMedium::kNone;
    }
}

namespace {

// Opens the drive for reading with its first track's number and the count of
// its tracks (CDIO_INVALID_TRACK where the disc does not tell).
CdIo_t* OpenWithTracks(const CDDriveEntry& drive, CDStatus& status, track_t& first, track_t& count)
{
    CdIo_t* cdio = CDOpenForRead(drive, status);
    if (cdio) {
        first = CDLib().cdio_get_first_track_num(cdio);
        count = CDLib().cdio_get_num_tracks(cdio);
    }
    return cdio;
}

} // namespace

CDStatus CDReadTrackTable(const CDDriveEntry& drive, std::vector<CDTrackEntry>& tracks)
{
    tracks.clear();
    CDStatus status;
    track_t first = 0, count = 0;
    CdIo_t* cdio = OpenWithTracks(drive, status, first, count);
    if (!cdio)
        return status;
    status = CDStatus::kOk;
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        status = CDStatus::kNoDisc;
    // Stops at the first track without a start sector. What was collected up to then is cleared
    // before returning, so the caller gets a full table or an empty one.
    for (track_t i = 0; status == CDStatus::kOk && i < count; ++i) {
        const lsn_t start = CDLib().cdio_get_track_lsn(cdio, track_t(first + i));
        if (start == CDIO_INVALID_LSN)
            status = CDStatus::kFailed;
        tracks.push_back({ start, CDLib().cdio_get_track_format(cdio, track_t(first + i)) == TRACK_FORMAT_AUDIO });
    }
    if (status == CDStatus::kOk) {
        const lsn_t leadOut = CDLib().cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
        if (leadOut == CDIO_INVALID_LSN)
            status = CDStatus::kFailed;
        // The lead-out closes the table, so the last track has an end as well: 12 tracks give 13
        // entries.
        tracks.push_back({ leadOut, false });
    }
    CDCloseRead(cdio);
    if (status != CDStatus::kOk)
        tracks.clear();
    return status;
}

CDStatus CDReadText(const CDDriveEntry& drive, std::vector<CDTextEntry>& entries)
{
    entries.clear();
    CDStatus status;
    track_t first = 0, count = 0;
    CdIo_t* cdio = OpenWithTracks(drive, status, first, count);
    if (!cdio)
        return status;
    // Owned by cdio: it goes with it.
    if (const cdtext_t* text = CDLib().cdio_get_cdtext(cdio);
        text && first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK) {
        // Entries are indexed by track number, with 0 for the disc as a whole. A disc with tracks
        // 3 and 4 gives last = 4 and five entries, of which 1 and 2 stay blank.
        const int last = first + count - 1;
        entries.resize(size_t(last) + 1);
        auto field = [&](cdtext_field_t which, int track) {
            const char* value = CDLib().cdtext_get_const(text, which, track_t(track));
            return std::string(value ? value : "");
        };
        for (int track = 0; track <= last; ++track) {
            if (track != 0 && track < first)
                continue;
            entries[size_t(track)] = { field(CDTEXT_FIELD_TITLE, track), field(CDTEXT_FIELD_PERFORMER, track) };
        }
    }
    CDCloseRead(cdio);
    // A disc without CD-Text is no failure: the status is kOk and entries stays empty.
    return CDStatus::kOk;
}

CDStatus CDReadTocReply(const CDDriveEntry& drive, unsigned timeoutMs, std::vector<unsigned char>& reply)
{
    reply.clear();
    // The command goes to a physical drive, which an image does not have.
    if (drive.image)
        return CDStatus::kFailed;
    CDStatus status;
    CdIo_t* cdio = CDOpenForRead(drive, status);
    if (!cdio)
        return status;
    constexpr unsigned kReplyBytes = 2048;
    mmc_cdb_t cdb {};
    cdb.field[0] = CDIO_MMC_GPCMD_READ_TOC;
    cdb.field[6] = 1;                      // from track 1
    // The length is sent high byte first: 2048 becomes 8 and 0.
    cdb.field[7] = kReplyBytes >> 8;       // allocation length
    cdb.field[8] = kReplyBytes & 0xFF;
    reply.assign(kReplyBytes, 0);
    const driver_return_code_t rc = CDLib().mmc_run_cmd(cdio, timeoutMs, &cdb, SCSI_MMC_DATA_READ, kReplyBytes, reply.data());
    if (rc == DRIVER_OP_SUCCESS) {
        // The drive says in the reply how much of it is filled.
        const size_t filled = size_t(2) + ((size_t(reply[0]) << 8) | reply[1]);
        // The first two bytes give the length of what follows them, high byte first: 0 and 46 mean
        // 48 bytes in all. A drive may state more than it was allowed to send, so the result is
        // capped at the buffer's 2048 bytes.
        reply.resize(filled < reply.size() ? filled : reply.size());
        status = CDStatus::kOk;
    } else {
        reply.clear();
        cdio_mmc_request_sense_t* sense = nullptr;
        const int senseBytes = CDLib().mmc_last_cmd_sense(cdio, &sense);
        status = CDStatus::kFailed;
        // The additional sense code is byte 12 of the sense data, so at least 13 bytes must have
        // arrived before it is looked at.
        if (senseBytes >= 13 && sense) {
            if (sense->sense_key == 2 && sense->asc == 4)
                status = CDStatus::kNotReady;
            else if (sense->sense_key == 2 && sense->asc == 0x3A)
                status = CDStatus::kNoDisc;
        }
        // The library allocates the sense data for the caller to free; with none the pointer is
        // null, which free accepts.
        std::free(sense);
    }
    CDCloseRead(cdio);
    return status;
}
