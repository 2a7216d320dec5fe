#include "CDLibrary.h"

#include <cstdio>
#include <mutex>

namespace {

// libcdio reports to stderr by default; the callers turn failures into their
// own messages, so only its errors are kept.
void QuietLog(cdio_log_level_t level, const char* message)
{
    if (level >= CDIO_LOG_ERROR)
        std::fprintf(stderr, "libcdio: %s\n", message);
}

} // namespace

const CDLibrary& CDLib()
{
    static CDLibrary table;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string& error = table.error;
        void* handle = nullptr;
        bool ok = platform::OpenOnDemand(VORN_CDIO_SONAME, handle, error) VORN_CDIO_FUNCTIONS(VORN_ON_DEMAND_RESOLVE);
        ok = ok && platform::OpenOnDemand(VORN_CDDA_SONAME, handle, error) VORN_CDDA_FUNCTIONS(VORN_ON_DEMAND_RESOLVE);
        ok = ok && platform::OpenOnDemand(VORN_PARANOIA_SONAME, handle, error)
                       VORN_PARANOIA_FUNCTIONS(VORN_ON_DEMAND_RESOLVE);
        table.loaded = platform::ReportOnDemand("CD import", ok, error);
        if (table.loaded)
            table.cdio_log_set_handler(QuietLog);
    });
    return table;
}
