#pragma once
// Private to this folder: opening a drive or image for reading.

#include "CDDrives.h"

#include <cdio/cdio.h>

// An image through its driver; a hardware drive with exclusive access, so a
// drive another program uses gives kBusy. Null and a status on failure.
// An image's cue sheet is read for the image its FILE line names.
CdIo_t* CDOpenForRead(const CDDriveEntry& drive, CDStatus& status);
// Closes what CDOpenForRead opened (and the links it made for it).
void CDCloseRead(CdIo_t* cdio);
