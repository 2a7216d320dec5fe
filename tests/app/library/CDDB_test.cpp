// CDDB lookups against a scripted loopback server in both forms: the query's
// disc id, offsets and length, the reply codes, the entry's lines, refused
// server texts, and servers that close or cannot be reached.
#include "LCDDBLookup.h"
#include "LProcessInterfaceVoid.h"
#include "support/CDDBTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs the parameterised lookup tests twice, once over the plain CDDB conversation and once over
// HTTP, by pointing ProcessPerformCDDBLookup at a CDDBTestServer on 127.0.0.1. A callback per test
// maps commands to reply text, Lookup builds a fixed two-track disc and fills info, and the test
// then compares info with the commands the server recorded. A second fixture shortens the
// process-wide limits and feeds replies that do not end by themselves, to check that size, line
// count, deadline and Stop bound a lookup. The entry reader is also driven directly, without a
// server.
const char* const kEntry =
    "210 rock 06019002 CD database entry follows\r\n"
    "# xmcd\r\n"
    "DISCID=06019002\r\n"
    "DTITLE=Some Artist / Some: Album?\r\n"
    "DYEAR=1999\r\n"
    "TTITLE0=Part one\r\n"
    "TTITLE0=, part two\r\n"
    "TTITLE1=??\r\n"
    "TTITLE99=Nowhere\r\n"
    "TTITLE2=Past the table\r\n"
    "EXTD= YEAR: 1998 ID3G: 17\r\n"
    "EXTT1=Live\r\n"
    "EXTT7=Nowhere\r\n"
    "PLAYORDER=\r\n"
    ".\r\n";

// Answers the opening lines of the conversation. An empty return means the command is not one of
// these, so the callers test for empty and then go on to their own replies.
std::string Common(const std::string& command, bool utf8)
{
    if (command.rfind("cddb hello", 0) == 0)
        return "200 hello and welcome\r\n";
    if (command == "proto 6")
        return utf8 ? "201 OK, CDDB protocol level now: 6\r\n" : "200 CDDB protocol level: current 5\r\n";
    return "";
}

class CDDB : public ::testing::TestWithParam<bool> {
protected:
    bool Http() const { return GetParam(); }

    // A disc of two tracks: starts 0 and 15000, lead-out 30000 (id 06019002).
    LProcessResult Lookup(CDDBTestServer& server)
    {
        // Starting from a fresh record matters where one test calls Lookup in a loop: a category
        // or title left by the previous case would otherwise still be there to satisfy or break
        // the checks.
        info = LCDDBInfo();
        info.trackCount = 2;
        info.useHTTP = Http();
        toc[0] = { 0, 15000, true };
        toc[1] = { 15000, 15000, true };
        // The lead-out sits at index trackCount, has no length and is not audio. Its start gives
        // the disc's total length, which the query and the disc id both depend on.
        toc[2] = { 30000, 0, false };
        InitTracks(info, toc);
        LCDDBServer address;
        address.host = "127.0.0.1";
        // The test server speaks one form on one port, so both port fields get the same number and
        // useHTTP alone decides how it is addressed.
        address.cddbPort = address.httpPort = server.Port();
        LProcessInterfaceVoid job;
        return ProcessPerformCDDBLookup(job, info, toc, address);
    }

    // The commands the server was sent, without the CDDB conversation's
    // greeting lines and HTTP's Host headers.
    static std::vector<std::string> Commands(CDDBTestServer& server)
    {
        // Brings both forms to the same text so that one expected list serves both. For HTTP it
        // takes what lies between "cmd=" and the next '&' and turns '+' into blanks: "GET
        // ...?cmd=cddb+read+rock+06019002&hello=..." becomes "cddb read rock 06019002".
        std::vector<std::string> out;
        for (std::string line : server.Received()) {
            if (line.rfind("GET ", 0) == 0) {
                line = line.substr(line.find("cmd=") + 4);
                line = line.substr(0, line.find('&'));
                for (char& c : line)
                    if (c == '+')
                        c = ' ';
            }
            if (line.rfind("cddb query", 0) == 0 || line.rfind("cddb read", 0) == 0)
                out.push_back(line);
        }
        return out;
    }

    LCDDBInfo info;
    TOCTrackInfo toc[kTOCTrackInfoEntries];
};

TEST_P(CDDB, AnExactMatchFillsTheRecordFromTheEntry)
{
    CDDBTestServer server(Http(), [](const std::string& c) {
        if (!Common(c, true).empty())
            return Common(c, true);
        if (c.rfind("cddb query", 0) == 0)
            return std::string("200 rock 06019002 Some Artist / Some Album\r\n");
        if (c == "cddb read rock 06019002")
            return std::string(kEntry);
        return std::string("500 unexpected\r\n");
    });
    ASSERT_EQ(Lookup(server), kProcessDone);
    // The id follows from the table of contents. The starts with the 150-frame lead-in are 150 and
    // 15150 frames, or 2 and 202 seconds at 75 frames each; their digit sums 2 and 4 give 06. From
    // first track to lead-out is 402 - 2 = 400 seconds, 0190 in hex, and the last byte is the
    // track count 02.
    EXPECT_EQ(info.discId, 0x06019002u);
    // The query carries the id, the track count, each start plus 150 frames, and the lead-out in
    // seconds: (30000 + 150) / 75 = 402.
    EXPECT_EQ(Commands(server),
              (std::vector<std::string> { "cddb query 06019002 2 150 15150 402", "cddb read rock 06019002" }));
    EXPECT_EQ(info.category, "rock");
    EXPECT_EQ(info.artist, "Some Artist");
    EXPECT_EQ(info.album, "Some Album");  // file-name characters removed
    EXPECT_EQ(info.year, 1998);           // EXTD's YEAR comes after DYEAR
    EXPECT_EQ(info.extendedData, " YEAR: 1998 ID3G: 17");
    // The entry also names tracks 2, 7 and 99, counted from 0. They lie past this two-track disc
    // and must neither grow the table nor write outside it.
    ASSERT_EQ(info.tracks.size(), 2u);
    // Two TTITLE0 lines are joined in order of arrival with nothing put between them, which is how
    // the protocol carries a long title.
    EXPECT_EQ(info.tracks[0].title, "Part one, part two");
    EXPECT_FALSE(info.tracks[0].titleIsDefault);
    EXPECT_EQ(info.tracks[1].title, "Track 02");  // "??" ignored
    EXPECT_EQ(info.tracks[1].extendedData, "Live");
    if (Http()) {
        const std::vector<std::string> lines = server.Received();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "GET /~cddb/cddb.cgi?cmd=cddb+query+06019002+2+150+15150+402"
                            "&hello=anonymous+localhost+Vorn+3.70&proto=6 HTTP/1.0");
        EXPECT_EQ(lines[1], "Host: 127.0.0.1:" + std::to_string(server.Port()));
    } else {
        // Without HTTP the greeting and the closing quit are commands of their own, so the first
        // and last recorded lines show that the conversation was opened and ended properly.
        const std::vector<std::string> lines = server.ReceivedEndingWith("cddb quit");
        EXPECT_EQ(lines.front(), "cddb hello undef localhost Vorn 3.70");
        EXPECT_EQ(lines.back(), "cddb quit");
    }
}

// A 211 reply is a list ended by a lone dot. The read must use the category and id of its first
// row, jazz 0a0b0c0d, and not the disc's own id 06019002, under which the server has no such
// entry.
TEST_P(CDDB, AnInexactMatchReadsTheFirstMatchsCategoryAndId)
{
    CDDBTestServer server(Http(), [](const std::string& c) {
        if (!Common(c, true).empty())
            return Common(c, true);
        if (c.rfind("cddb query", 0) == 0)
            return std::string("211 close matches found\r\njazz 0a0b0c0d First / Match\r\nrock 11111111 Other\r\n.\r\n");
        if (c == "cddb read jazz 0a0b0c0d")
            return std::string("210 jazz 0a0b0c0d entry\r\nDTITLE=Only An Album\r\nDYEAR=2001\r\n.\r\n");
        return std::string("401 no such entry\r\n");
    });
    ASSERT_EQ(Lookup(server), kProcessDone);
    EXPECT_EQ(Commands(server).back(), "cddb read jazz 0a0b0c0d");
    EXPECT_EQ(info.category, "jazz");
    EXPECT_EQ(info.album, "Only An Album");
    // With no " / " in DTITLE the whole text is the album and the artist stays empty.
    EXPECT_EQ(info.artist, "");
}

TEST_P(CDDB, NoMatchTriesEveryCategoryAndKeepsTheDefaultTitles)
{
    CDDBTestServer server(Http(), [](const std::string& c) {
        if (!Common(c, true).empty())
            return Common(c, true);
        if (c.rfind("cddb query", 0) == 0)
            return std::string("202 no match found\r\n");
        return std::string("401 no such entry\r\n");
    });
    // Finding nothing still counts as a finished lookup. kProcessFailed is kept for servers that
    // refuse or cannot be reached.
    ASSERT_EQ(Lookup(server), kProcessDone);
    // The query goes out twice before the lookup falls back to reading the disc's own id from the
    // eleven categories, in this order.
    std::vector<std::string> expected = { "cddb query 06019002 2 150 15150 402", "cddb query 06019002 2 150 15150 402" };
    for (const char* c : { "blues", "classical", "country", "data", "folk", "jazz", "newage", "reggae", "rock",
                           "soundtrack", "misc" })
        expected.push_back(std::string("cddb read ") + c + " 06019002");
    EXPECT_EQ(Commands(server), expected);
    EXPECT_EQ(info.tracks[0].title, "Track 01");
    EXPECT_EQ(info.album, "");
}

// Category and id from a server's reply become part of the next request, so a reply whose fields
// are malformed has to be treated as no match. Each case breaks one field: a category holding a
// path, an id with a blank, or an id of ten digits instead of eight.
TEST_P(CDDB, ServerTextsOutsideTheirFormsNeverReachARequest)
{
    struct Case {
        const char* name;
        const char* queryReply;
    } cases[] = {
        { "200 with a path for a category", "200 ../x 06019002 Evil\r\n" },
        { "211 with a path for a category", "211 close\r\n../x 0a0b0c0d Evil\r\n.\r\n" },
        { "211 with a blank in the id", "211 close\r\nrock 1 x Evil\r\n.\r\n" },
        { "211 with a long id", "211 close\r\nrock 0a0b0c0d0e Evil\r\n.\r\n" },
    };
    for (const Case& c : cases) {
        CDDBTestServer server(Http(), [&](const std::string& command) {
            if (!Common(command, true).empty())
                return Common(command, true);
            if (command.rfind("cddb query", 0) == 0)
                return std::string(c.queryReply);
            return std::string("401 no such entry\r\n");
        });
        EXPECT_EQ(Lookup(server), kProcessDone) << c.name;
        for (const std::string& line : server.Received()) {
            EXPECT_EQ(line.find("../x"), std::string::npos) << c.name;
            // Also covers the overlong id, since 0a0b0c0d0e begins with these eight digits.
            EXPECT_EQ(line.find("0a0b0c0d"), std::string::npos) << c.name;
            EXPECT_EQ(line.find(" 1 x"), std::string::npos) << c.name;
        }
        // Refused twice: the disc's own id in every category.
        EXPECT_EQ(Commands(server).size(), 13u) << c.name;
        EXPECT_TRUE(info.category.empty()) << c.name;
    }
}

TEST_P(CDDB, AServerClosingMidEntryKeepsWhatArrived)
{
    CDDBTestServer server(Http(), [](const std::string& c) {
        if (!Common(c, true).empty())
            return Common(c, true);
        if (c.rfind("cddb query", 0) == 0)
            return std::string("200 rock 06019002 x\r\n");
        // The connection ends inside the TTITLE0 line and without the closing dot. TTITLE1 was a
        // whole line and is kept, while the disc title, which further DTITLE lines could still
        // extend, is dropped.
        return std::string("210 rock 06019002\r\nDTITLE=Half / Way\r\nTTITLE1=Second\r\nTTITLE0=Fir<close>");
    });
    ASSERT_EQ(Lookup(server), kProcessDone);
    EXPECT_EQ(info.tracks[1].title, "Second");
    EXPECT_EQ(info.album, "");  // the disc title was not complete
    EXPECT_EQ(info.artist, "");
}

TEST_P(CDDB, AnUnreachableOrRefusingServerFailsWithDefaultTitles)
{
    {
        // Even the greeting is answered with 500, so the lookup fails before any entry is asked
        // for.
        CDDBTestServer server(Http(), [](const std::string&) { return std::string("500 go away\r\n"); });
        EXPECT_EQ(Lookup(server), kProcessFailed);
    }
    int port;
    {
        // The inner block destroys this server before the lookup starts, which leaves a port
        // number that was just in use but has no listener.
        CDDBTestServer gone(Http(), [](const std::string&) { return std::string(); });
        port = gone.Port();
    }
    info = LCDDBInfo();
    info.trackCount = 2;
    info.useHTTP = Http();
    // toc still holds the two-track disc that Lookup stored in the block above; only info was
    // reset. Removing or reordering that first block would leave this lookup without a table of
    // contents.
    InitTracks(info, toc);
    LCDDBServer address;
    address.host = "127.0.0.1";
    address.cddbPort = address.httpPort = static_cast<unsigned short>(port);
    LProcessInterfaceVoid job;
    EXPECT_EQ(ProcessPerformCDDBLookup(job, info, toc, address), kProcessFailed);
    EXPECT_EQ(info.tracks[0].title, "Track 01");
}

// The parameter is the useHTTP flag. The name generator makes a failing run show up as CDDBP or
// HTTP instead of an index.
INSTANTIATE_TEST_SUITE_P(Forms, CDDB, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "HTTP" : "CDDBP"; });

TEST(CDDBEntry, LinesInTheirValidFormsOnly)
{
    LCDDBInfo info;
    info.trackCount = 2;
    TOCTrackInfo toc[3] = { { 0, 100, true }, { 100, 100, true }, { 200, 0, false } };
    InitTracks(info, toc);
    {
        // With false the reader takes lines as Latin-1 and stores UTF-8, so the single byte E9
        // comes out as the two bytes C3 A9.
        LCDDBEntryReader latin(info, false);
        latin.Line("TTITLE0=Caf\xE9");
        latin.Line("TTITLE");            // no number, no value
        latin.Line("TTITLE1");           // no value
        latin.Line("EXTD=ends with YEAR");  // nothing after YEAR
        // The year is accepted from this shorter key too, as the 1987 expected below shows.
        latin.Line("DYEA=1987");
        latin.Line("DTITLE=Title: Live?");
        // The number is far outside a two-track disc, and the line must be dropped without
        // touching either track.
        latin.Line("EXTT256=far");
        // 400 characters go in and 259 are kept. The exact size also shows that the default title
        // was replaced and not extended.
        latin.Line("TTITLE1=" + std::string(400, 'x'));
        latin.Finish();
    }
    EXPECT_EQ(info.tracks[0].title, "Caf\xC3\xA9");
    EXPECT_EQ(info.year, 1987);
    EXPECT_EQ(info.extendedData, "ends with YEAR");
    EXPECT_EQ(info.album, "Title: Live?");  // no " / ": unchanged
    EXPECT_EQ(info.tracks[1].title.size(), 259u);
    // Category names are matched by case, while a disc id is exactly eight hex digits in either
    // case: seven digits or a 'g' make it invalid.
    EXPECT_TRUE(LCDDBIsCategory("newage"));
    EXPECT_FALSE(LCDDBIsCategory("Rock"));
    EXPECT_TRUE(LCDDBIsDiscIdText("0A0b0c0d"));
    EXPECT_FALSE(LCDDBIsDiscIdText("0a0b0c0"));
    EXPECT_FALSE(LCDDBIsDiscIdText("0a0b0c0g"));
}

// A CDDB server that turns hostile once asked for the entry: it answers the
// conversation as a good one does, then feeds the entry's reply through
// feed (over HTTP after a bare status line, so that feed writes the header).
CDDBTestServer Hostile(bool http, CDDBTestServer::Feed feed)
{
    return CDDBTestServer(
        http,
        [http](const std::string& c) {
            if (!Common(c, true).empty())
                return Common(c, true);
            if (c.rfind("cddb query", 0) == 0)
                return std::string("200 rock 06019002 x\r\n");
            // Over HTTP the status line is sent here but the header is left open, so the feed's
            // first text must supply the blank line, or deliberately withhold it.
            return std::string(http ? "<raw>HTTP/1.0 200 OK\r\n<feed>" : "<feed>");
        },
        std::move(feed));
}

// A job that keeps the error it is given and, when asked, stops after a
// while as the progress dialog's Stop button does.
class BoundsJob : public LProcessInterface {
public:
    bool IsToStop() override
    {
        // Zero means the job never asks to stop, which leaves the lookup's own limits as the thing
        // that must end it.
        return stopAfterMs > 0 && std::chrono::steady_clock::now() - started > std::chrono::milliseconds(stopAfterMs);
    }
    int ProcessWait(unsigned ms) override
    {
        // Sleeps the full time before looking at the stop flag, and reports either a stop or a
        // timeout. The two signal waits below share this, so code under test is never told that a
        // signal arrived and has to make progress by polling.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return IsToStop() ? kWaitStopped : kWaitTimedOut;
    }
    int ProcessWaitSignal(LSignalObjectRef, unsigned ms) override { return ProcessWait(ms); }
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup&, unsigned ms) override { return ProcessWait(ms); }
    void SetError(const char* text) override { error = text; }

    int stopAfterMs = 0;
    std::string error;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

class CDDBBounds : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The limits are shared by the whole process. They are saved here and put back in
        // TearDown, or the 1.5 second deadline would carry over into later tests.
        saved = LCDDBGetLimits();
        LCDDBLimits quick = saved;
        quick.deadlineMs = 1500;
        LCDDBSetLimits(quick);
    }
    void TearDown() override { LCDDBSetLimits(saved); }

    LProcessResult Lookup(CDDBTestServer& server, BoundsJob& job)
    {
        info = LCDDBInfo();
        info.trackCount = 2;
        info.useHTTP = GetParam();
        toc[0] = {0, 15000, true};
        toc[1] = {15000, 15000, true};
        toc[2] = {30000, 0, false};
        InitTracks(info, toc);
        LCDDBServer address;
        address.host = "127.0.0.1";
        address.cddbPort = address.httpPort = server.Port();
        // Restarts the job's stopwatch right before the lookup, so that time spent setting up the
        // server does not count towards stopAfterMs.
        job.started = std::chrono::steady_clock::now();
        return ProcessPerformCDDBLookup(job, info, toc, address);
    }

    LCDDBLimits saved;
    LCDDBInfo info;
    TOCTrackInfo toc[kTOCTrackInfoEntries];
};

// Each hostile reply is fed for at most about 8 s (a server of its own would
// go on for ever); the lookup must end long before, with its reason.
TEST_P(CDDBBounds, AHostileServerEndsTheLookupWithAReasonInsideItsBounds)
{
    // Over HTTP the entry follows the header's blank line.
    const std::string head = GetParam() ? "\r\n210 rock 06019002\r\n" : "210 rock 06019002\r\n";
    struct Case {
        const char* name;
        CDDBTestServer::Feed feed;
        const char* reason;
    };
    const Case cases[] = {
        {"an endless disc title",
         [&](int client, int step) {
             // Each step sends a title line of 209 bytes, so 40000 steps offer over 8 MB. The size
             // limit has to end the lookup well before that.
             return CDDBTestServer::Say(client, step == 0 ? head : "DTITLE=" + std::string(200, 'x') + "\r\n") &&
                    step < 40000;
         },
         "larger than"},
        {"endless short lines (over HTTP: header lines)",
         [&](int client, int step) {
             // Over HTTP the head is left out, so no blank line ever ends the header and the line
             // limit is tested on header lines instead of entry lines.
             if (step == 0 && !GetParam())
                 return CDDBTestServer::Say(client, head);
             return CDDBTestServer::Say(client, "X-Pad: 1\r\n") && step < 400000;
         },
         "lines"},
        {"a byte every 50 ms",
         [&](int client, int step) {
             if (step == 0)
                 return CDDBTestServer::Say(client, head);
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             // The first line break after the head comes at step 40, 2 seconds in, past the 1.5
             // second deadline. The deadline therefore has to act in the middle of a line,
             // although bytes keep arriving.
             return CDDBTestServer::Say(client, step % 40 ? "x" : "\n") && step < 160;
         },
         "within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDDBTestServer server = Hostile(GetParam(), c.feed);
        BoundsJob job;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Lookup(server, job), kProcessFailed);
        // Leaves slack above the 1.5 second deadline but stays well under the 8 seconds (160 steps
        // of 50 ms) that the slowest feed lasts, so a lookup that merely waits for the server to
        // finish fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
        EXPECT_NE(job.error.find(c.reason), std::string::npos) << job.error;
        // size() counts bytes, while a character can take up to four of them in UTF-8.
        EXPECT_LE(info.album.size(), 4 * kCDDBTextChars);
    }
}

TEST_P(CDDBBounds, TheStopButtonEndsALookupHeldByADrippingServer)
{
    LCDDBLimits patient = LCDDBGetLimits();
    // SetUp's 1.5 second deadline is raised to 30 seconds so that it cannot end the lookup first.
    // The feed would last 10 seconds, which leaves the stop after 300 ms as the cause of an end
    // within 1.5 seconds.
    patient.deadlineMs = 30000;
    LCDDBSetLimits(patient);
    const std::string head = GetParam() ? "\r\n210 rock 06019002\r\n" : "210 rock 06019002\r\n";
    CDDBTestServer server = Hostile(GetParam(), [&](int client, int step) {
        if (step == 0)
            return CDDBTestServer::Say(client, head);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return CDDBTestServer::Say(client, "x") && step < 200;
    });
    BoundsJob job;
    job.stopAfterMs = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Lookup(server, job), kProcessStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
}

// The program's own deadline, on a clock that runs twenty times faster than
// the real one, ends a lookup held by a server that keeps dripping bytes.
std::chrono::steady_clock::time_point gFastClockStart;
std::chrono::steady_clock::time_point FastClock()
{
    const auto now = std::chrono::steady_clock::now();
    // Equals the real clock at gFastClockStart and pulls away from there: 1.5 real seconds later
    // it reads 30 seconds on. The start must be set before the lookup first reads this clock.
    return gFastClockStart + (now - gFastClockStart) * 20;
}

TEST_P(CDDBBounds, TheProgramsOwnDeadlineEndsALookupHeldByADrippingServer)
{
    // Taken from saved and not from LCDDBGetLimits, because SetUp has already replaced the current
    // deadline with its short one.
    const LCDDBLimits program = saved;
    ASSERT_EQ(program.deadlineMs, 30000u) << "the deadline the program uses";
    LCDDBLimits fast = program;
    gFastClockStart = std::chrono::steady_clock::now();
    fast.now = &FastClock;
    LCDDBSetLimits(fast);
    const std::string head = GetParam() ? "\r\n210 rock 06019002\r\n" : "210 rock 06019002\r\n";
    // Two bytes a second, for up to a minute of the fast clock past the
    // deadline.
    CDDBTestServer server = Hostile(GetParam(), [&](int client, int step) {
        if (step == 0)
            return CDDBTestServer::Say(client, head);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return CDDBTestServer::Say(client, step % 40 ? "x" : "\n") && step < 9;
    });
    BoundsJob job;
    EXPECT_EQ(Lookup(server, job), kProcessFailed);
    EXPECT_NE(job.error.find("did not finish within 30 seconds"), std::string::npos) << job.error;
    // Guards against an early failure for some other reason: the full 30 seconds of the fast clock
    // must have passed.
    EXPECT_GE(FastClock() - gFastClockStart, std::chrono::milliseconds(30000));
}

INSTANTIATE_TEST_SUITE_P(Forms, CDDBBounds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "HTTP" : "CDDBP"; });

TEST(CDDBEntry, AnEndlessDiscTitleIsCutAsItArrives)
{
    LCDDBInfo info;
    info.trackCount = 1;
    TOCTrackInfo toc[2] = {{0, 100, true}, {100, 0, false}};
    InitTracks(info, toc);
    LCDDBEntryReader reader(info, true);
    // Offers a million characters in lines that all continue one title. The text is plain ASCII,
    // so bytes equal characters and the limit can be compared directly.
    for (int i = 0; i < 10000; ++i)
        reader.Line("DTITLE=" + std::string(100, 'y'));
    reader.Finish();
    EXPECT_LE(info.album.size(), kCDDBTextChars);
}

} // namespace
