// Arbitrary bytes as a drive's READ TOC reply and as the lines of a CDDB
// entry: no read past the reply, no write past the track table, whatever the
// lengths and track numbers claim.
#include "LCDDBInfo.h"
#include "LCDDBLookup.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // An exact-size copy, so reading one byte too far is caught.
    std::vector<unsigned char> reply(data, data + size);
    TOCTrackInfo toc[kTOCTrackInfoEntries];
    unsigned char count = 0;
    const LProcessResult result = LParseReadTOCReply(reply.data(), reply.size(), count, toc);
    if (result == kProcessDone && count > kCDMaxTracks)
        __builtin_trap();

    LCDDBInfo info;
    info.trackCount = result == kProcessDone ? count : 3;
    if (result != kProcessDone) {
        toc[0] = { 0, 100, true };
        toc[1] = { 100, 100, true };
        toc[2] = { 200, 100, true };
        toc[3] = { 300, 0, false };
    }
    InitTracks(info, toc);
    (void)LCDDBDiscId(info.trackCount, toc);
    LCDDBEntryReader reader(info, size > 0 && (data[0] & 1));
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        reader.Line(text.substr(at, end - at));
        at = end + 1;
    }
    reader.Finish();
    if (info.tracks.size() != info.trackCount || info.album.size() > kCDDBTextChars)
        __builtin_trap();
    return 0;
}
