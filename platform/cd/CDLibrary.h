#pragma once
// Private to this folder: libcdio, libcdio_cdda and libcdio_paranoia, opened
// on the first use of a drive or image (OnDemandLibrary.h), not linked: most
// sessions never touch a CD.

#include "OnDemandLibrary.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <string>

#define VORN_CDIO_FUNCTIONS(X)                                                                                  \
    X(cdio_log_set_handler) X(cdio_open) X(cdio_open_am) X(cdio_destroy) X(cdio_get_devices)                    \
    X(cdio_free_device_list) X(cdio_get_hwinfo) X(cdio_get_discmode) X(cdio_get_first_track_num)               \
    X(cdio_get_num_tracks) X(cdio_get_track_lsn) X(cdio_get_track_format) X(mmc_run_cmd) X(mmc_last_cmd_sense)          \
    X(cdio_get_cdtext) X(cdtext_get_const)
#define VORN_CDDA_FUNCTIONS(X)                                                                                  \
    X(cdio_cddap_identify_cdio) X(cdio_cddap_verbose_set) X(cdio_cddap_open) X(cdio_cddap_close_no_free_cdio)
#define VORN_PARANOIA_FUNCTIONS(X)                                                                              \
    X(cdio_paranoia_init) X(cdio_paranoia_modeset) X(cdio_paranoia_free) X(cdio_paranoia_seek)                \
    X(cdio_paranoia_read)

struct CDLibrary {
    VORN_CDIO_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    VORN_CDDA_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    VORN_PARANOIA_FUNCTIONS(VORN_ON_DEMAND_MEMBER)
    bool loaded = false;
    std::string error; // why not, for the callers' messages
};

// Opened once, with its log kept quiet (any thread). Every entry point is
// there when loaded; otherwise error says why and the window was told.
const CDLibrary& CDLib();
