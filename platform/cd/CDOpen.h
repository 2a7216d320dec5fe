#pragma once
// Private to this folder: opening a drive or image for reading.

#include "CDDrives.h"

#include <cdio/cdio.h>

// An image through its driver; a hardware drive with exclusive access, so a
// drive another program uses gives kBusy. Null and a status on failure.
CdIo_t* CDOpenForRead(const CDDriveEntry& drive, CDStatus& status);
