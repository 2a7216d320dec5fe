// The version file as a hostile server can write it: the three values are
// read into their fixed buffers, whatever the text holds, and an address
// goes to the browser only when it is a web address.
#include "LMakerServices.h"
#include "LVersionUpdate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reply is kept as text cut to the fetch buffer.
    const std::string body(reinterpret_cast<const char*>(data), std::min(size, kVersionFileBufferBytes - 1));
    LProcessCheckForVersionUpdates parsed;
    if (LVersionFileParse(body.c_str(), parsed) == kProcessDone) {
        if (strlen(parsed.info) >= kVersionValueBytes || strlen(parsed.download) >= kVersionValueBytes)
            __builtin_trap();
        if (LMakerIsWebAddress(parsed.info) && strncasecmp(parsed.info, "http", 4) != 0)
            __builtin_trap();
    }
    return 0;
}
