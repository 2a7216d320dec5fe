#pragma once
// Naming a disc's tracks through a CDDB server, over the CDDB protocol (TCP,
// port 8880 by default) or its HTTP form (port 80 by default). The servers'
// hosts and ports are settings. Runs on the main thread under a progress
// dialog: every network wait keeps the interface responsive and can stop.

#include "LCDDBInfo.h"

#include <chrono>
#include <cstddef>
#include <string>

struct LCDDBServer {
    std::string host;
    unsigned short cddbPort = 8880;
    unsigned short httpPort = 80;
};

// Bounds on one lookup, whatever the server does: one deadline for the
// whole conversation, and the bytes and lines its replies may take together.
// Past any of them the lookup fails with the reason as the job's error.
struct LCDDBLimits {
    unsigned deadlineMs = 30000;
    // The clock the deadline is measured on (tests run one faster).
    std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
    size_t maxReplyBytes = 256 * 1024;
    size_t maxReplyLines = 4096;
};
LCDDBLimits LCDDBGetLimits();
// Replaces the limits of every later lookup (tests shorten them). Main
// thread only.
void LCDDBSetLimits(const LCDDBLimits& limits);

// The settings of the chosen service.
LCDDBServer LCDDBServerFromSettings(bool musicBrainz);

// True for one of the 11 CDDB categories, and for exactly 8 hex digits: the
// only forms of the server's texts that go back into a request.
bool LCDDBIsCategory(const std::string& text);
bool LCDDBIsDiscIdText(const std::string& text);

// Applies the lines of one database entry to a record, then the collected
// disc title (Finish).
class LCDDBEntryReader {
public:
    LCDDBEntryReader(LCDDBInfo& record, bool utf8) : info(record), textsAreUTF8(utf8) { }
    void Line(const std::string& line);
    void Finish();

private:
    std::string Text(const char* value) const;

    LCDDBInfo& info;
    bool textsAreUTF8;
    std::string discTitle;
    bool sawDiscTitle = false;
};

// Reads the table of contents, builds the track table and, when asked,
// looks the disc up. 0 done, 1 stopped, 2 failed.
LProcessResult Process(LProcessInterface& job, LCDDBInfo& info);

// The lookup of a disc whose table of contents is known, against server.
LProcessResult ProcessPerformCDDBLookup(LProcessInterface& job, LCDDBInfo& info, const TOCTrackInfo* toc,
                                        const LCDDBServer& server);
LProcessResult ProcessPerformCDDBLookup(LProcessInterface& job, LCDDBInfo& info, const TOCTrackInfo* toc);
