// The stock sound library's server paths, cache, index files and scrambled
// sounds, against a loopback server.
#include "LStockLibrary.h"

#include "LFile.h"
#include "ServicesTestSupport.h"
#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"

#include <gtest/gtest.h>

#include "LHTTP.h"

#include <chrono>
#include <dirent.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Scramble(const std::string& payload, unsigned char mask = kStockDefaultMask)
{
    std::string out(kStockDefaultHeaderBytes, 'H');
    for (char c : payload)
        out += static_cast<char>(c ^ mask);
    return out;
}

std::string Listing(const std::string& folder)
{
    std::string out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out += std::string(out.empty() ? "" : ",") + e->d_name;
        closedir(d);
    }
    return out;
}

class StockLibrary : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        ASSERT_TRUE(server.IsRunning());
        cache = folder.Path() + "/cache/Stock";
        Set(kStockDataSection, kStockCacheLocationName, cache);
        SetHost(LMakerService::StockLibrary, server.Base() + "/");
    }
    void TearDown() override
    {
        ASSERT_TRUE(LUserSettingDeleteSection(kStockDataSection));
        MakerServicesTest::TearDown();
    }

    LTestHTTPServer server;
    LTestFolder folder;
    std::string cache;
};

TEST_F(StockLibrary, SoundNamesAreEscapedInTheRequestAndAFailedDownloadLeavesNothing)
{
    ASSERT_TRUE(LFile::CreateFolderTree((cache + "/nature").c_str(), 0700));
    server.Set("/stock/audio/nature/Rain%20%26%20Thunder.ns", LTestHTTPServer::Ok(Scramble("RIFF")));
    LDownloadProcessData data{LStockURL(LStockFile::Sound, "nature", "Rain & Thunder"),
                              LStockCachePath(LStockFile::Sound, "nature", "Rain & Thunder"), "Rain & Thunder"};
    LTestJob job;
    EXPECT_EQ(Process(job, data), kProcessDone);
    EXPECT_EQ(server.Count("/stock/audio/nature/Rain%20%26%20Thunder.ns"), 1);
    EXPECT_EQ(ReadTextFile(cache + "/nature/Rain & Thunder.ns"), Scramble("RIFF"));

    LDownloadProcessData missing{LStockURL(LStockFile::Sound, "nature", "Gone"),
                                 LStockCachePath(LStockFile::Sound, "nature", "Gone"), "Gone"};
    EXPECT_EQ(Process(job, missing), kProcessFailed);
    EXPECT_FALSE(LFile::Exists((cache + "/nature/Gone.ns").c_str()));

    EXPECT_EQ(LStockEscapeURL("a-_.!~\\/:Z9 &%\x01\xc3"), "a-_.!~\\/:Z9%20%26%25%01%C3");
    EXPECT_EQ(LStockPlayablePreviewPath("music/classic", "Air"), cache + "/music/classic/preview_Air.mp3");
    SetHost(LMakerService::StockLibrary, "");
    EXPECT_EQ(LStockURL(LStockFile::RootIndex), "");
}

TEST_F(StockLibrary, UnscramblingGivesThePayloadOrAClearFailure)
{
    std::string payload;
    for (int i = 0; i < 2500; ++i)
        payload += static_cast<char>(i * 7 + 3);
    const std::string dir = folder.Path();
    WriteFile(dir + "/full.ns", Scramble(payload));
    WriteFile(dir + "/header.ns", std::string(15, 'H'));
    WriteFile(dir + "/short.ns", "abc");
    WriteFile(dir + "/kept.wav", "previous");
    const struct {
        const char* input;
        const char* output;
        bool ok;
        std::string expected; // the output's content afterwards
    } cases[] = {
        {"full.ns", "full.wav", true, payload},
        {"header.ns", "header.wav", false, ""},
        {"short.ns", "short.wav", false, ""},
        {"missing.ns", "missing.wav", false, ""},
        {"header.ns", "kept.wav", false, "previous"},
        {"full.ns", "no/such/folder.wav", false, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(LStockDecryptFile(dir + "/" + c.output, dir + "/" + c.input, error), c.ok) << c.input;
        EXPECT_EQ(error.empty(), c.ok) << error;
        EXPECT_EQ(ReadTextFile(dir + "/" + c.output), c.expected) << c.input;
    }
    EXPECT_EQ(ReadTextFile(dir + "/full.wav").size(), 2500U);
    EXPECT_FALSE(LFile::Exists((dir + "/header.wav").c_str()));

    // Another mask configured beside the host.
    Set(kMakerServicesSection, "StockMask", "0x21");
    WriteFile(dir + "/other.ns", Scramble("WAVE", 0x21));
    std::string error;
    ASSERT_TRUE(LStockDecryptFile(dir + "/other.wav", dir + "/other.ns", error));
    EXPECT_EQ(ReadTextFile(dir + "/other.wav"), "WAVE");
}

TEST_F(StockLibrary, ACachedRootIndexIsNotFetchedAgain)
{
    server.Set("/stock/audio/index.csv", LTestHTTPServer::Ok("music/index.csv\n"));
    LTestJob job;
    EXPECT_TRUE(LStockDownloadRootIndex(job, false));
    EXPECT_EQ(server.Count("/stock/audio/index.csv"), 1);
    EXPECT_TRUE(LStockDownloadRootIndex(job, false));
    EXPECT_EQ(server.Count("/stock/audio/index.csv"), 1);
    EXPECT_TRUE(LStockDownloadRootIndex(job, true));
    EXPECT_EQ(server.Count("/stock/audio/index.csv"), 2);
    struct stat st {};
    ASSERT_EQ(stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0U);

    server.Set("/stock/audio/music/classic/index.csv", LTestHTTPServer::Ok("Air,0:30,1.1,Bach,Public\n"));
    EXPECT_TRUE(LStockDownloadFolderIndex(job, "music/classic"));
    ASSERT_EQ(stat((cache + "/music/classic").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);

    // No server: a cached index still serves, a missing one fails.
    SetHost(LMakerService::StockLibrary, "http://127.0.0.1:1/");
    EXPECT_TRUE(LStockDownloadRootIndex(job, false));
    EXPECT_FALSE(LStockDownloadFolderIndex(job, "nature"));
}

TEST_F(StockLibrary, IndexNamesThatCouldLeaveTheCacheAreRefused)
{
    const std::string index = folder.Path() + "/index.csv";
    WriteFile(index, "music/index.csv\r\n../x/index.csv\n/etc/y/index.csv\n.hidden/index.csv\n"
                     "a/b/index.csv\nRain & Thunder,1:02,2.5,Ann,Orv\n../evil,1,2,3,4\n.hid,1,2,3,4\n"
                     "a\\b,1,2,3,4\nx/y,1,2,3,4\nShort,9\n");
    LStockIndex parsed;
    std::string error;
    ASSERT_TRUE(LStockReadIndex(index, parsed, error));
    EXPECT_EQ(parsed.folders, (std::vector<std::string>{"music"}));
    ASSERT_EQ(parsed.sounds.size(), 2U);
    EXPECT_EQ(parsed.sounds[0].name, "Rain & Thunder");
    EXPECT_EQ(parsed.sounds[0].publisher, "Orv");
    EXPECT_EQ(parsed.sounds[1].name, "Short");
    EXPECT_EQ(parsed.sounds[1].length, "9");
    EXPECT_EQ(parsed.sounds[1].composer, "");
    EXPECT_EQ(parsed.refused, 8);

    EXPECT_FALSE(LStockReadIndex(folder.Path() + "/none.csv", parsed, error));
    EXPECT_NE(error.find("none.csv"), std::string::npos);

    LTestJob job;
    for (const char* bad : {"../x", "/etc", ".hidden", "a/../..", "a//b", "a/", "a\\..\\b"}) {
        EXPECT_FALSE(LStockDownloadFolderIndex(job, bad)) << bad;
        EXPECT_EQ(LStockCachePath(LStockFile::FolderIndex, bad), "") << bad;
        EXPECT_EQ(LStockURL(LStockFile::Sound, bad, "x"), "") << bad;
    }
    EXPECT_EQ(LStockPlayableSoundPath("music", "../../x"), "");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Listing(folder.Path() + "/cache"), "") << "nothing made outside the cache";
}

// An index is kilobytes and a sound its listed size: a server sending more
// (with or without a length) or dripping an index slowly is cut off, and
// nothing is left in the cache.
TEST_F(StockLibrary, EachDownloadKindIsCappedToItsSizeAndAnIndexToAShortTime)
{
    LTestJob job;
    const std::string rootIndex = cache + "/index.csv";
    // An endless index without a length (a few megabytes, then the server
    // would close: past the cap either way).
    LTestHTTPReply endless("HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n");
    endless.repeat = std::string(64 * 1024 - 1, 'x') + "\n";
    endless.repeatCount = 64;
    server.Set("/stock/audio/index.csv", endless);
    EXPECT_FALSE(LStockDownloadRootIndex(job, true));
    EXPECT_FALSE(LFile::Exists(rootIndex.c_str()));

    // A folder index dripping a byte every 20 ms, for 2 s in all: ended by
    // the deadline of a short reply.
    const LHTTPLimits saved = LHTTPGetLimits();
    LHTTPLimits quick = saved;
    quick.requestDeadlineMs = 600;
    LHTTPSetLimits(quick);
    LTestHTTPReply drip("HTTP/1.0 200 OK\r\n\r\n");
    drip.drip = std::string(100, 'y');
    drip.dripMs = 20;
    server.Set("/stock/audio/nature/index.csv", drip);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LStockDownloadFolderIndex(job, "nature"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
    EXPECT_FALSE(LFile::Exists((cache + "/nature/index.csv").c_str()));
    LHTTPSetLimits(saved);

    // A sound listed as 1.1 MB that turns out to be 3 MB.
    struct Case {
        const char* listed;
        uint64_t bodyBytes;
        int result;
    };
    const Case cases[] = {
        {"1.1", 1000 * 1000, kProcessDone},
        {"1.1", 3 * 1024 * 1024, kProcessFailed},
        {"not a size", 3 * 1024 * 1024, kProcessDone}, // the general sound cap
    };
    ASSERT_TRUE(LFile::CreateFolderTree((cache + "/music").c_str(), 0700));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listed) + " " + std::to_string(c.bodyBytes));
        server.Set("/stock/audio/music/Big.ns", LTestHTTPServer::Ok(std::string(c.bodyBytes, 'z')));
        LDownloadProcessData data{LStockURL(LStockFile::Sound, "music", "Big"),
                                  LStockCachePath(LStockFile::Sound, "music", "Big"), "Big",
                                  LStockSoundMaxBytes(c.listed)};
        EXPECT_EQ(Process(job, data), c.result);
        EXPECT_EQ(LFile::Exists(data.destination.c_str()), c.result == kProcessDone);
        unlink(data.destination.c_str());
    }
}

TEST(StockCommaList, QuotesDoublesInnerQuotesAndBlanksControls)
{
    std::string list;
    LCommaSeparatedListAppend(list, "a");
    LCommaSeparatedListAppend(list, "b\"c");
    EXPECT_EQ(list, "\"a\",\"b\"\"c\"");
    EXPECT_EQ(list.size(), 10U);
    LCommaSeparatedListAppend(list, "x\ty\n");
    LCommaSeparatedListAppend(list, "");
    EXPECT_EQ(list, "\"a\",\"b\"\"c\",\"x y \",\"\"");
}

} // namespace
