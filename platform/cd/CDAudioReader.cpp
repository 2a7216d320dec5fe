/*
 * Reads a range of audio sectors from a disc or image, one sector per call. OpenDrive gets the
 * libcdio handle and the drive record, StartVerifiedReading adds the paranoia state, and
 * ReadSector then moves next through first to last. A failure while opening closes whatever was
 * opened and leaves its reason in error.
 */
#include "CDAudioReader.h"
#include "CDLibrary.h"
#include "CDOpen.h"

#include <cstdio>
#include <cstring>

namespace {

void IgnoreProgress(long, paranoia_cb_mode_t) { }

} // namespace

CDStatus CDAudioReader::Open(const CDDriveEntry& source, int32_t firstSector, int32_t lastSector)
{
    const CDStatus status = OpenDrive(source);
    if (status != CDStatus::kOk)
        return status;
    return StartVerifiedReading(firstSector, lastSector) ? CDStatus::kOk : CDStatus::kFailed;
}

CDStatus CDAudioReader::OpenDrive(const CDDriveEntry& source)
{
    Close();
    error.clear();
    CDStatus status;
    CdIo_t* io = CDOpenForRead(source, status);
    if (!io) {
        error = !CDLib().loaded                ? CDLib().error
                : status == CDStatus::kBusy ? "the drive is in use by another program"
                                            : "no readable disc";
        return status;
    }
    // Stored at once, so that Close can release it if a later step fails.
    cdio = io;
    char* message = nullptr;
    cdrom_drive_t* d = CDLib().cdio_cddap_identify_cdio(io, CDDA_MESSAGE_FORGETIT, &message);
    std::free(message);
    if (!d) {
        error = "the disc cannot be read as audio";
        Close();
        return CDStatus::kFailed;
    }
    drive = d;
    CDLib().cdio_cddap_verbose_set(d, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    if (CDLib().cdio_cddap_open(d) != 0) {
        error = "the disc cannot be read as audio";
        Close();
        return CDStatus::kFailed;
    }
    return CDStatus::kOk;
}

bool CDAudioReader::StartVerifiedReading(int32_t firstSector, int32_t lastSector)
{
    if (!drive) {
        error = "no readable disc";
        return false;
    }
    // Made once per opened drive and kept for later ranges.
    if (!paranoia) {
        cdrom_paranoia_t* p = CDLib().cdio_paranoia_init(static_cast<cdrom_drive_t*>(drive));
        if (!p) {
            error = "out of memory";
            Close();
            return false;
        }
        paranoia = p;
        // The full mode contains the never-skip bit, so the XOR clears it: paranoia may give up on
        // a damaged spot instead of retrying without end.
        CDLib().cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    }
    if (!SetRange(firstSector, lastSector)) {
        Close();
        return false;
    }
    return true;
}

bool CDAudioReader::SetRange(int32_t firstSector, int32_t lastSector)
{
    if (!paranoia || lastSector < firstSector) {
        error = "no such stretch of the disc";
        return false;
    }
    // Set before Seek, which checks the sector against them.
    first = firstSector;
    last = lastSector;
    return Seek(firstSector);
}

void CDAudioReader::Close()
{
    // Released in the reverse order of opening, since each layer works on the one below.
    if (paranoia)
        CDLib().cdio_paranoia_free(static_cast<cdrom_paranoia_t*>(paranoia));
    paranoia = nullptr;
    // The drive record does not own the libcdio handle it was made from.
    if (drive)
        CDLib().cdio_cddap_close_no_free_cdio(static_cast<cdrom_drive_t*>(drive));
    drive = nullptr;
    if (cdio)
        CDCloseRead(static_cast<CdIo_t*>(cdio));
    cdio = nullptr;
}

bool CDAudioReader::Seek(int32_t sector)
{
    // last + 1 is allowed as the end position; ReadSector then returns false without setting an
    // error.
    if (!paranoia || sector < first || sector > last + 1) {
        error = "seek outside the track";
        return false;
    }
    CDLib().cdio_paranoia_seek(static_cast<cdrom_paranoia_t*>(paranoia), sector, SEEK_SET);
    next = sector;
    return true;
}

bool CDAudioReader::ReadSector(int16_t* out)
{
    if (!paranoia || next > last)
        return false;
    const int16_t* data = CDLib().cdio_paranoia_read(static_cast<cdrom_paranoia_t*>(paranoia), IgnoreProgress);
    if (!data) {
        error = "read error at sector " + std::to_string(next);
        return false;
    }
    // Paranoia keeps the returned buffer for itself, so the sector is copied out: 588 frames x 2
    // channels x 2 bytes = 2352 bytes.
    std::memcpy(out, data, CDIO_CD_FRAMESIZE_RAW);
    ++next;
    return true;
}
