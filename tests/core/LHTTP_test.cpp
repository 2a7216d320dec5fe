#include "LHTTP.h"
#include "LIPSocketTCP.h"
#include "LStringParserTemplate.h"

#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

// Names in a folder, to see that no temporary file is left behind.
std::vector<std::string> Listing(const std::string& folder)
{
    // A folder that cannot be opened gives an empty list. The names come in whatever order readdir
    // returns them, so sort them before comparing more than one.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

// A port on 127.0.0.1 where nobody listens.
uint16_t ClosedPort()
{
    // Binding to port 0 makes the kernel pick a free port, and getsockname reads back which one.
    // The socket is closed without ever listening, so a connection to that port is refused.
    // Nothing reserves the number afterwards, so use it at once.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Googletest builds a new fixture for each test, so the server's replies and counts, the folder
// and the job's stop flag and progress do not carry over from one test to the next.
class HTTPDownloadTest : public ::testing::Test {
protected:
    // Passes no limit on the expected size, so tests that need one call ProcessHTTPDownloadFile
    // themselves.
    int Download(const std::string& path, bool follow = false)
    {
        return ProcessHTTPDownloadFile(job, (server.Base() + path).c_str(), target.c_str(), follow);
    }

    LTestHTTPServer server;
    LTestFolder folder;
    LTestJob job;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    std::string target = folder / "file.bin";
};

// Each case pairs a raw reply with the result and the file it must leave. Where a length is given,
// the body must reach it and is cut there: "bodyEXTRA" with length 4 saves "body". In the complete
// chunked case, chunks of 5 and 6 bytes join to the 11 of "hello world", while the ";ext=1" and
// the trailer are left out. Framing that contradicts itself is refused even if one reading would
// fit, as with lengths 2 and 6 before a six-byte body.
TEST_F(HTTPDownloadTest, RepliesAreSavedOrRefusedAsTheirStatusAndLengthSay)
{
    struct Case {
        const char* name;
        std::string reply;
        int result;
        // The marker is what ReadTestFile gives for an absent file, which keeps it apart from the
        // empty file that the zero length case must save.
        std::string file; // "<missing>" when nothing may be left
    } cases[] = {
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", kProcessFailed, "<missing>"},
        {"no length: read to close", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nwhole body", kProcessDone, "whole body"},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nonly this", kProcessFailed, "<missing>"},
        {"zero length", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", kProcessDone, ""},
        {"exact length, extra bytes ignored", "HTTP/1.1 201 Created\r\nContent-Length: 4\r\n\r\nbodyEXTRA",
         kProcessDone, "body"},
        {"header names in any case", "http/1.0 200 OK\r\ncontent-length: 2\r\n\r\nabcdef", kProcessDone, "ab"},
        {"length without a blank", "HTTP/1.0 200 OK\r\nContent-Length:3\r\n\r\nabcdef", kProcessDone, "abc"},
        {"same length twice", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\nCONTENT-LENGTH: 2\r\n\r\nabc", kProcessDone,
         "ab"},
        {"conflicting lengths", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\ncontent-length: 6\r\n\r\nabcdef",
         kProcessFailed, "<missing>"},
        {"lower-case length, short body", "HTTP/1.0 200 OK\r\ncontent-length: 10\r\n\r\nabcdef", kProcessFailed,
         "<missing>"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n"
         "0\r\nX-Trailer: t\r\n\r\n", kProcessDone, "hello world"},
        {"chunked, cut before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         kProcessFailed, "<missing>"},
        {"chunked, chunk longer than its size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhello\r\n"
         "0\r\n\r\n", kProcessFailed, "<missing>"},
        {"chunked, size not a number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n",
         kProcessFailed, "<missing>"},
        {"chunked and a length", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 9\r\n\r\n"
         "5\r\nhello\r\n0\r\n\r\n", kProcessFailed, "<missing>"},
        {"a coding that is not understood", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxyz", kProcessFailed,
         "<missing>"},
        {"bare LF line ends", "HTTP/1.0 200 OK\nContent-Length: 3\n\nxyz", kProcessDone, "xyz"},
        {"not HTTP", "SMTP/1.0 200 OK\r\n\r\nbody", kProcessFailed, "<missing>"},
        {"status without digits", "HTTP/1.0 2x0 OK\r\n\r\nbody", kProcessFailed, "<missing>"},
        {"malformed length", "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\nbody", kProcessFailed, "<missing>"},
        {"empty length", "HTTP/1.0 200 OK\r\nContent-Length: \r\n\r\nbody", kProcessFailed, "<missing>"},
        {"headers cut off", "HTTP/1.0 200 OK\r\nContent-Le", kProcessFailed, "<missing>"},
        {"nothing at all", "", kProcessFailed, "<missing>"},
        {"redirect not followed", "HTTP/1.0 301 Moved\r\nLocation: /x\r\n\r\n", kProcessFailed, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target, so a file saved by the case before would otherwise be read
        // as the result of this one.
        unlink(target.c_str());
        server.Set("/f", LTestHTTPReply {c.reply});
        EXPECT_EQ(Download("/f"), c.result);
        EXPECT_EQ(ReadTestFile(target), c.file);
        // A saved reply leaves the target alone in the folder and a refused one leaves nothing, so
        // a second name can only be a leftover.
        EXPECT_LE(Listing(folder.Path()).size(), 1u) << "temporary file left behind";
    }
}

TEST_F(HTTPDownloadTest, AFailedDownloadKeepsTheFileThatWasThere)
{
    // The two replies fail at different stages: the 404 at its status, the other after 3 of its 99
    // promised bytes have arrived. The old content must survive both, so a body may not be written
    // straight over the target.
    ASSERT_TRUE(WriteTestFile(target, "precious"));
    for (const char* reply : {"HTTP/1.0 404 Not Found\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\ncut"}) {
        SCOPED_TRACE(reply);
        server.Set("/f", LTestHTTPReply {reply});
        EXPECT_EQ(Download("/f"), kProcessFailed);
        EXPECT_EQ(ReadTestFile(target), "precious");
    }
    EXPECT_EQ(Listing(folder.Path()), std::vector<std::string> {"file.bin"});

    // A good reply does replace the old file, so the checks above do not pass merely because the
    // target can't be written.
    server.Set("/f", LTestHTTPServer::Ok("fresh"));
    EXPECT_EQ(Download("/f"), kProcessDone);
    EXPECT_EQ(ReadTestFile(target), "fresh");
    // The mask 022 picks the write bits of group and others; neither may be set on the saved file.
    EXPECT_EQ(TestFileMode(target) & 022, 0u);
}

// Servers that send too much or too slowly: each request ends at its bounds
// with nothing saved, and a file that was there stays.
class HTTPBoundsTest : public HTTPDownloadTest {
protected:
    // Gives each single wait 1 s and the whole request or download 3 s, so that a case can run
    // into either one. If the write fails, googletest skips the test body but still runs TearDown.
    void SetUp() override
    {
        saved = LHTTPGetLimits();
        LHTTPLimits shortWaits = saved;
        shortWaits.statusWaitMs = shortWaits.headerWaitMs = shortWaits.bodyWaitMs = 1000;
        shortWaits.downloadDeadlineMs = shortWaits.requestDeadlineMs = 3000;
        LHTTPSetLimits(shortWaits);
        ASSERT_TRUE(WriteTestFile(target, "old"));
    }
    // Runs after a failed assertion too, so the short waits do not reach later tests in the same
    // process.
    void TearDown() override { LHTTPSetLimits(saved); }

    LHTTPLimits saved;
};

TEST_F(HTTPBoundsTest, RepliesBeyondTheBoundsFailAndKeepTheOldFile)
{
    // 1048576 bytes, passed as the expected size; the oversized bodies below are 4 MiB or 300 MiB.
    constexpr uint64_t kCallerExpectsBytes = 1 << 20;
    // Describes a reply as data, then repeat sent count times, then tail, so a 300 MiB body needs
    // no string of that size here.
    auto reply = [](std::string data, std::string repeat, size_t count, std::string tail = "") {
        LTestHTTPReply r;
        r.data = std::move(data);
        r.repeat = std::move(repeat);
        r.repeatCount = count;
        r.tail = std::move(tail);
        return r;
    };
    // Each byte arrives 100 ms after the one before, well inside the 1000 ms wait, so no single
    // wait can end this reply. The 3000 ms deadline has to, after roughly 30 of the 100 bytes.
    LTestHTTPReply drip = reply("HTTP/1.0 200 OK\r\n\r\n", "", 0);
    drip.drip = std::string(100, 'd');  // 10 s in all, never a second apart
    drip.dripMs = 100;
    // Without a length, the close of the connection marks the end of the body. Here the server
    // stays silent for 10 s instead, so the download must give up after its own wait and not take
    // "start" as a complete file.
    LTestHTTPReply silent = reply("HTTP/1.0 200 OK\r\n\r\nstart", "", 0);
    silent.holdOpenMs = 10000;
    LTestHTTPReply silentHeaders = reply("HTTP/1.0 200 OK\r\nServer: t\r\n", "", 0);
    silentHeaders.holdOpenMs = 10000;
    // The short headers are 100 bytes each (8 for the name, 90 of filler, 2 for the line end) and
    // come 419430 times, so a bound on one line would not catch them. In the chunked case,
    // hexadecimal 10000 is 65536, and 64 such chunks make 4 MiB, four times what the caller
    // expects.
    struct Case {
        const char* name;
        LTestHTTPReply reply;
    } const cases[] = {
        {"a 50 MB header line", reply("HTTP/1.0 200 OK\r\nX-Big: ", "a", 50u << 20, "\r\n\r\nbody")},
        {"a 50 MB status line", reply("HTTP/1.0 200 ", "a", 50u << 20, "\r\n\r\nbody")},
        {"40 MB of short headers", reply("HTTP/1.0 200 OK\r\n", "X-Many: " + std::string(90, 'h') + "\r\n",
                                          (40u << 20) / 100, "\r\nbody")},
        {"a body without a length beyond what the caller expects",
         reply("HTTP/1.0 200 OK\r\n\r\n", "b", 4u << 20)},
        {"a length beyond what the caller expects",
         reply("HTTP/1.0 200 OK\r\nContent-Length: 314572800\r\n\r\n", "b", 300u << 20)},
        {"a chunked body beyond what the caller expects",
         reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "10000\r\n" + std::string(65536, 'c') + "\r\n",
               64, "0\r\n\r\n")},
        {"a slow drip of bytes", drip},
        {"silence inside the body", silent},
        {"silence inside the headers", silentHeaders},
    };
    // The target is not rewritten between cases, so the one file from SetUp has to outlast all
    // nine failures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set("/f", c.reply);
        EXPECT_EQ(ProcessHTTPDownloadFile(job, (server.Base() + "/f").c_str(), target.c_str(), false,
                                          kCallerExpectsBytes),
                  kProcessFailed);
        EXPECT_EQ(ReadTestFile(target), "old");
        EXPECT_EQ(Listing(folder.Path()).size(), 1u) << "temporary file left behind";
    }
    // Within the bounds the same server is fine.
    server.Set("/f", reply("HTTP/1.0 200 OK\r\nX-Long: " + std::string(8000, 'l') + "\r\n\r\n", "b", 1 << 20));
    // The body is exactly as long as the caller expects, so that bound includes its own value, and
    // a header line of 8008 characters is still accepted.
    EXPECT_EQ(ProcessHTTPDownloadFile(job, (server.Base() + "/f").c_str(), target.c_str(), false, kCallerExpectsBytes),
              kProcessDone);
    EXPECT_EQ(ReadTestFile(target), std::string(1 << 20, 'b'));
}

TEST_F(HTTPDownloadTest, ProgressReachesTheWholeOfALongBody)
{
    server.Set("/big", LTestHTTPServer::Ok(std::string(100000, 'b')));
    EXPECT_EQ(Download("/big"), kProcessDone);
    EXPECT_EQ(ReadTestFile(target), std::string(100000, 'b'));
    // The last progress reported has to be the full 1.0, not the share reached before the final
    // piece of the body.
    EXPECT_DOUBLE_EQ(job.lastProgress, 1.0);
}

// Each landing page has its own path as its body, so the saved file tells which address was really
// fetched. The current path counts as a folder for "./": from /a/b, "./y" leads to /a/b/y, not to
// /a/y.
TEST_F(HTTPDownloadTest, RedirectionsRelativeAndAbsoluteAreFollowed)
{
    const std::string here = server.Base();
    struct Case {
        const char* location;
        const char* landsOn;
    } cases[] = {
        {"../x", "/a/x"},
        {"/x", "/x"},
        {"./y", "/a/b/y"},
        {nullptr, "/abs"}, // full URL on the same server
    };
    for (const Case& c : cases) {
        // The full URL contains the server's port, which is known only at run time, so the table
        // holds nullptr in its place.
        const std::string location = c.location ? c.location : here + "/abs";
        SCOPED_TRACE(location);
        unlink(target.c_str());
        // The header name is in lower case and two blanks precede the value, so both have to be
        // tolerated when the location is read.
        server.Set("/a/b", LTestHTTPReply {"HTTP/1.0 301 Moved\r\nServer: t\r\nlocation:  " + location + "\r\n\r\n"});
        server.Set(c.landsOn, LTestHTTPServer::Ok(c.landsOn));
        EXPECT_EQ(Download("/a/b", true), kProcessDone);
        EXPECT_EQ(ReadTestFile(target), c.landsOn);
    }
}

TEST_F(HTTPDownloadTest, RedirectionLoopsAndMissingLocationsFail)
{
    server.Set("/loop", LTestHTTPReply {"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n"});
    EXPECT_EQ(Download("/loop", true), kProcessFailed);
    // The count is the first request plus one for each redirection that is followed; the reply to
    // the last of them is not followed any more, and the download fails.
    EXPECT_EQ(server.Count("/loop"), kHTTPMaxRedirections + 1);

    server.Set("/nowhere", LTestHTTPReply {"HTTP/1.0 302 Found\r\nServer: t\r\n\r\n"});
    EXPECT_EQ(Download("/nowhere", true), kProcessFailed);
    server.Set("/empty", LTestHTTPReply {"HTTP/1.0 302 Found\r\nLocation:\r\n\r\n"});
    EXPECT_EQ(Download("/empty", true), kProcessFailed);
    // The CR here has no LF after it, so it does not end the header line but sits inside the
    // value. The download must fail instead of requesting an address that holds a line break
    // character.
    server.Set("/inject", LTestHTTPReply {"HTTP/1.0 302 Found\r\nLocation: /a\rHost: evil\r\n\r\n"});
    EXPECT_EQ(Download("/inject", true), kProcessFailed);
    EXPECT_EQ(ReadTestFile(target), "<missing>");
}

TEST_F(HTTPDownloadTest, AStopDuringASlowReplyEndsTheDownloadPromptly)
{
    LTestHTTPReply slow;
    // Sends 11 of the 1000 promised bytes and then holds the connection for 10 s, so the download
    // is waiting inside the body when the stop comes.
    slow.data = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nfirst bytes";
    slow.holdOpenMs = 10000;
    server.Set("/slow", slow);
    ASSERT_TRUE(WriteTestFile(target, "old"));

    // Written by the stopper before it sets job.stop and read here only after join, so it needs no
    // lock.
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stoppedAt = std::chrono::steady_clock::now();
        job.stop = true;
    });
    // returnedAt is taken before join, so the time spent waiting for the thread does not count
    // towards the delay. The result must be kProcessStopped, which callers can tell apart from a
    // failure.
    const int result = Download("/slow");
    const auto returnedAt = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(result, kProcessStopped);
    // One 200 ms slice, with room for a loaded machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - stoppedAt).count(), 700);
    EXPECT_EQ(ReadTestFile(target), "old");
}

// The buffer receives the reply with its status line and headers, not just the body. A reply that
// is too long still counts as done: 2048 bytes hold the first 2047 characters and the terminator.
TEST(HTTPGetTest, KeepsTheRawReplyCutToTheBuffer)
{
    LTestHTTPServer server;
    LTestJob job;
    const std::string body(3000, 'v');
    server.Set("/versions/x.txt", LTestHTTPServer::Ok(body));
    char buffer[2048];
    ASSERT_EQ(ProcessHTTPGet(job, (server.Base() + "/versions/x.txt").c_str(), buffer, sizeof buffer, 2000),
              kProcessDone);
    const std::string reply = LTestHTTPServer::Ok(body).data;
    EXPECT_EQ(std::string(buffer), reply.substr(0, 2047));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The whole request is compared, so a header added to it, or a Host without the port, fails
    // here.
    EXPECT_EQ(server.Requests()[0], "GET /versions/x.txt HTTP/1.0\r\nHost: 127.0.0.1:" +
                                        std::to_string(server.Port()) + "\r\n\r\n");
}

TEST(HTTPGetTest, FailsOnAnErrorStatusOrAShortBodyAndTellsWhereTheBodyStarts)
{
    LTestHTTPServer server;
    LTestJob job;
    // The body is 9 bytes where 50 are promised. For a GET, too, that is a failure and not a
    // shorter answer.
    server.Set("/short", LTestHTTPReply {"HTTP/1.0 200 OK\r\ncontent-length: 50\r\n\r\nversion=2"});
    server.Set("/chunked", LTestHTTPReply {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: version=9\r\n\r\n"
                                           "4\r\nvers\r\n7\r\nion=1.5\r\n0\r\n\r\n"});
    char buffer[2048];
    size_t body = 99;
    EXPECT_EQ(ProcessHTTPGet(job, (server.Base() + "/missing").c_str(), buffer, sizeof buffer, 2000, &body),
              kProcessFailed);
    EXPECT_EQ(ProcessHTTPGet(job, (server.Base() + "/short").c_str(), buffer, sizeof buffer, 2000, &body),
              kProcessFailed);
    ASSERT_EQ(ProcessHTTPGet(job, (server.Base() + "/chunked").c_str(), buffer, sizeof buffer, 2000, &body),
              kProcessDone);
    // The chunks of 4 and 7 bytes are joined in the buffer, without their size lines, into the 11
    // characters of "version=1.5". The X-A header holds "version=9", so a caller that searched
    // from the start of the buffer would find the wrong one; the offset lets it skip the headers.
    EXPECT_STREQ(buffer + body, "version=1.5");
    EXPECT_EQ(std::string(buffer, body),
              "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: version=9\r\n\r\n");
}

TEST(HTTPGetTest, AFailedConnectionLeavesTheBufferEmpty)
{
    LTestJob job;
    char buffer[64];
    // The old text shows that the call clears the buffer even when no connection is made, so a
    // caller cannot mistake earlier content for a reply.
    strcpy(buffer, "stale");
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/v";
    EXPECT_EQ(ProcessHTTPGet(job, url.c_str(), buffer, sizeof buffer, 1000), kProcessFailed);
    EXPECT_STREQ(buffer, "");
    // The .invalid domain is reserved and never resolves, so this fails at the name lookup, before
    // there is an address to connect to.
    EXPECT_EQ(ProcessHTTPGet(job, "http://no-such-host.invalid/v", buffer, sizeof buffer, 1000), kProcessFailed);
}

TEST(HTTPPostFormTest, SendsTheFormAsBuiltWithItsLength)
{
    LTestHTTPServer server;
    LTestJob job;
    // The scheme is nonsense on purpose: it is dropped, and the request goes to the host and port
    // that follow it.
    const std::string url = "anything://127.0.0.1:" + std::to_string(server.Port()) + "/rate.php";
    ASSERT_EQ(ProcessHTTPPostForm(job, url.c_str(), "stars=5&text=a%20b", 2000), kProcessDone);
    // The post can return before the server has recorded the request, so poll for up to 2 s (200
    // times 10 ms) instead of checking once.
    for (int i = 0; i < 200 && server.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The form goes out exactly as passed in, and 18 is its length in encoded bytes, with "%20"
    // counted as three. Encoding it again would change both.
    EXPECT_EQ(server.Requests()[0], "POST /rate.php HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                        "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 18\r\n\r\nstars=5&text=a%20b");
}

// Each "../" takes one segment off the current path, so /a/b with "../x" gives /a/x and with
// "../../x" gives /x. A slash at the end of the current path adds no segment of its own. An
// address without a host cannot serve as a base.
TEST(HTTPRedirectionTest, LocationsResolveAgainstTheCurrentURL)
{
    struct Case {
        const char* current;
        const char* location;
        const char* result; // nullptr: cannot be resolved
    } cases[] = {
        {"http://h/a/b", "../x", "http://h/a/x"},
        {"http://h/a/b", "../../x", "http://h/x"},
        {"http://h/a/b", "/x", "http://h/x"},
        {"http://h", "/x", "http://h/x"},
        {"http://h/a/b", "x", "http://h/a/b/x"},
        {"http://h/a/b", "./x", "http://h/a/b/x"},
        {"http://h/a/b/", "../x", "http://h/a/x"},
        {"http://h/a", "https://other/y", "https://other/y"},
        {"http://", "../x", nullptr},
        {"http://", "/x", nullptr},
    };
    // The whole of a long address is the base, not its first 259 characters.
    const std::string longPath = "http://h/" + std::string(400, 'p') + "/b";
    char resolved[kHTTPURLBytes];
    // The last "/b" has to be found beyond the 400 filler characters; a base cut short would lose
    // it and give another path.
    ASSERT_TRUE(LHTTPResolveRedirection(resolved, longPath.c_str(), "../x"));
    EXPECT_EQ(std::string(resolved), "http://h/" + std::string(400, 'p') + "/x");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " + " + c.location);
        char out[kHTTPURLBytes];
        if (c.result) {
            ASSERT_TRUE(LHTTPResolveRedirection(out, c.current, c.location));
            EXPECT_STREQ(out, c.result);
        } else {
            EXPECT_FALSE(LHTTPResolveRedirection(out, c.current, c.location));
        }
    }
    char out[kHTTPURLBytes];
    // This address alone fills more than the output buffer. It must be refused, because a cut
    // address would lead somewhere else.
    EXPECT_FALSE(LHTTPResolveRedirection(out, "http://h/", ("http://" + std::string(kHTTPURLBytes, 'a')).c_str()));
}

// The port stays with the host, the query stays with the path, and a URL without a path gets "/",
// so the request line has something to ask for.
TEST(HTTPURLTest, SplitsHostAndPathDroppingAnyScheme)
{
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    } cases[] = {
        {"http://h:8080/a/b?c=d", "h:8080", "/a/b?c=d"},
        {"ftp://h/x", "h", "/x"},
        {"h/x", "h", "/x"},
        {"http://h", "h", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        char host[kHTTPHostBytes], path[kHTTPPathBytes];
        ASSERT_TRUE(LHTTPSplitURL(c.url, host, path, sizeof path));
        EXPECT_STREQ(host, c.host);
        EXPECT_STREQ(path, c.path);
    }
    char host[kHTTPHostBytes], path[kHTTPPathBytes];
    // A blank would end the path early in the request line, and a CR LF would start a new header
    // line, so both make the split fail.
    EXPECT_FALSE(LHTTPSplitURL("http://h/a b", host, path, sizeof path));
    EXPECT_FALSE(LHTTPSplitURL("http://h/a\r\nX: y", host, path, sizeof path));
    // An overlong host is cut to fit its buffer while the call still succeeds, unlike an overlong
    // redirection. The path is looked for after the whole host, not after the part that was kept.
    ASSERT_TRUE(LHTTPSplitURL(("http://" + std::string(400, 'h') + "/p").c_str(), host, path, sizeof path));
    EXPECT_EQ(strlen(host), kHTTPHostBytes - 1);
    EXPECT_STREQ(path, "/p");
}

// No byte for the stall limit ends a request wherever it waits (the status
// line too, which once allowed three minutes); the limit is settable so the
// check stays fast.
TEST(HTTPStallTest, ASilentServerEndsADownloadAfterTheStallLimitAtAnyStage)
{
    // A freshly built object holds the default limits, whatever LHTTPSetLimits has put in force.
    const LHTTPLimits defaults;
    EXPECT_LE(defaults.stallMs, 30000u);
    for (unsigned wait : {defaults.statusWaitMs, defaults.headerWaitMs, defaults.bodyWaitMs})
        EXPECT_LE(std::min(wait, defaults.stallMs), 30000u);
    EXPECT_LE(defaults.statusWaitMs, 30000u);

    // Restored by hand at the end of the test, as there is no fixture here. An ASSERT inside the
    // loop would return early and leave the 300 ms limit to later tests, so the loop uses EXPECT.
    const LHTTPLimits saved = LHTTPGetLimits();
    LHTTPLimits quick = saved;
    quick.stallMs = 300;
    LHTTPSetLimits(quick);
    struct Case {
        const char* name;
        LTestHTTPReply reply;
    };
    // The server holds each of these connections for 5 s. The 2500 ms allowed below lies between
    // that and the 300 ms stall limit, so a download that waits for the server to close is too
    // late to pass.
    LTestHTTPReply silent("");
    silent.holdOpenMs = 5000;
    LTestHTTPReply afterStatus("HTTP/1.0 200 OK\r\n");
    afterStatus.holdOpenMs = 5000;
    LTestHTTPReply midBody("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nsome");
    midBody.holdOpenMs = 5000;
    const Case cases[] = {{"before the status line", silent},
                          {"inside the headers", afterStatus},
                          {"inside the body", midBody}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LTestHTTPServer server;
        LTestFolder folder;
        LTestJob job;
        server.Set("/f", c.reply);
        const auto start = std::chrono::steady_clock::now();
        const std::string target = folder / "f.bin";
        EXPECT_EQ(ProcessHTTPDownloadFile(job, (server.Base() + "/f").c_str(), target.c_str(), false),
                  kProcessFailed);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_NE(access(target.c_str(), F_OK), 0);
    }
    LHTTPSetLimits(saved);
}

TEST(IPAddressTest, ResolvesNumbersNamesAndPorts)
{
    LIPAddressMultiHomedWithPort a;
    a.Resolve("127.0.0.1:8080", 80);
    ASSERT_EQ(a.count, 1u);
    EXPECT_EQ(a.port, 8080);
    // Addresses are kept in network byte order, hence htonl, while the port is a plain number in
    // host order.
    EXPECT_EQ(a.addresses[0], htonl(INADDR_LOOPBACK));
    a.Resolve("localhost", 80);
    ASSERT_GE(a.count, 1u);
    EXPECT_EQ(a.port, 80);
    // This machine's names come back as loopback whatever /etc/hosts and the
    // name servers hold (a minimal system has no hosts file at all).
    for (const char* local : {"localhost", "LocalHost:81", "localhost.", "deck.localhost"}) {
        a.Resolve(local, 80);
        // The arrays run in parallel: entry 0 is the IPv4 loopback in addresses, entry 1 the IPv6
        // one in addresses6, and families says which to read.
        ASSERT_EQ(a.count, 2u) << local;
        EXPECT_EQ(a.families[0], AF_INET) << local;
        EXPECT_EQ(a.addresses[0], htonl(INADDR_LOOPBACK)) << local;
        EXPECT_EQ(a.families[1], AF_INET6) << local;
        EXPECT_EQ(memcmp(a.addresses6[1], &in6addr_loopback, 16), 0) << local;
    }
    // The object still holds two addresses from the loop above, so a failed lookup has to reset
    // the count. A port must be a number from 1 to 65535, which rules out "http", 0 and 70000. The
    // last two names contain "localhost" but do not end in it, so they are not taken for this
    // machine.
    for (const char* bad : {"127.0.0.1:http", "127.0.0.1:0", "127.0.0.1:70000", "", "no-such-host.invalid", "notlocalhost.invalid", "localhost.invalid"}) {
        a.Resolve(bad, 80);
        EXPECT_EQ(a.count, 0u) << bad;
    }
}

TEST(SocketLineTest, LinesEndAtLFDroppingCRAndAClosedPeerEndsTheLast)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::string longLine = std::string(47, 'x') + "\r" + std::string(60, 'y');
    const std::string data = "abc\r\ndef\n\n" + longLine + "\nlast";
    // Everything is written and the writing end closed before the first read, so one thread is
    // enough and "last" is ended by the close instead of an LF.
    ASSERT_EQ(write(pair[1], data.data(), data.size()), ssize_t(data.size()));
    close(pair[1]);
    LTestJob job;
    LIPSocketTCPRef socket(pair[0]);
    std::vector<std::string> lines;
    // The sixth read finds a closed peer and no bytes left, and its result ends the loop. The
    // bound of 10 keeps the test finite if that never happens.
    for (int i = 0; i < 10; ++i) {
        LStringLongTemplate<char> line;
        LStringLongTemplateWriter<char> writer(line);
        if (ProcessRecvLineToWriter(job, socket, writer, 1000) != kProcessDone)
            break;
        lines.push_back(std::string(line.c_str(), line.GetLength()));
    }
    close(pair[0]);
    // The CR that ends a 48-byte chunk is dropped as if it ended the line.
    EXPECT_EQ(lines, (std::vector<std::string> {"abc", "def", "", std::string(47, 'x') + std::string(60, 'y'), "last"}));
}

TEST(SocketLineTest, AFixedWriterKeepsOnlyWhatFits)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::string data = std::string(300, 'z') + "\r\nnext\r\n";
    ASSERT_EQ(write(pair[1], data.data(), data.size()), ssize_t(data.size()));
    LTestJob job;
    // Ten characters and room for the terminator, which is written only by Terminate, so call that
    // before using the array as a string.
    char line[11];
    LFixedLengthStringWriterTemplate<char> writer(line, 10);
    EXPECT_EQ(ProcessRecvLineToWriter(job, LIPSocketTCPRef(pair[0]), writer, 1000), kProcessDone);
    writer.Terminate();
    EXPECT_STREQ(line, "zzzzzzzzzz");
    char next[11];
    LFixedLengthStringWriterTemplate<char> nextWriter(next, 10);
    // The other 290 characters of the first line must have been read and dropped, or this call
    // would return more of them instead of "next". The writing end is still open, so it is the LF
    // that ends both lines.
    EXPECT_EQ(ProcessRecvLineToWriter(job, LIPSocketTCPRef(pair[0]), nextWriter, 1000), kProcessDone);
    nextWriter.Terminate();
    EXPECT_STREQ(next, "next");
    close(pair[0]);
    close(pair[1]);
}

// Two separators in a row give an empty field, and the text after the last separator is a field
// too. The call after that returns false, which ends the loop.
TEST(StringParserTest, FieldsAreTakenUpToEachSeparator)
{
    LStringParserTemplate<char> parser("one,,two,three");
    char field[kStringParserFieldBytes];
    std::vector<std::string> fields;
    while (parser.GetToStringAndSkip(",", field))
        fields.push_back(field);
    EXPECT_EQ(fields, (std::vector<std::string> {"one", "", "two", "three"}));
    EXPECT_TRUE(parser.AtEnd());

    const std::string longField = std::string(300, 'q') + "::rest";
    LStringParserTemplate<char> cut(longField.c_str());
    // The field is cut to 259 characters, but the parser still moves past all 300 and the
    // separator, so the next call gets "rest" and not the remainder of the long field.
    ASSERT_TRUE(cut.GetToStringAndSkip("::", field));
    EXPECT_EQ(std::string(field), std::string(259, 'q'));
    ASSERT_TRUE(cut.GetToStringAndSkip("::", field));
    EXPECT_STREQ(field, "rest");
}

} // namespace
