// Web entries of an M3U playlist: fetched only after the user agrees, from a
// loopback server, capped in size, kept in the given data folder; a refused
// or failed download skips the entry and the reading goes on.
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "VPlayListWebFetcher.h"
#include "support/LTestHTTPServer.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PlayListWeb, EntriesAreFetchedOnlyWhenTheUserAgreesAndWithinTheCap)
{
    LTestHTTPServer server;
    ASSERT_TRUE(server.IsRunning());
    server.Set("/song.mp3", LTestHTTPServer::Ok("ID3 bytes of a song"));
    server.Set("/big.mp3", LTestHTTPServer::Ok(std::string(5000, 'x')));
    LibraryTestFolder folder;
    const std::string m3u = "/local/a.mp3\n" + server.Base() + "/song.mp3\n" + server.Base() + "/refused.mp3\n" +
                            server.Base() + "/big.mp3\n" + server.Base() + "/missing.mp3\n/local/b.mp3\n";
    const std::string path = folder.Write("list.m3u", m3u);

    VPlayListWebFetcher fetcher(nullptr);
    std::vector<std::string> asked;
    fetcher.SetAsk([&](const char* address) {
        asked.push_back(address);
        return std::string(address).find("refused") == std::string::npos;
    });
    fetcher.SetFolder(folder.File("downloads"));
    fetcher.SetMaxBytes(1000);
    LPlayList list;
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(list.LoadM3u(job, path.c_str(), error, &fetcher)) << error;
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(server.Count("/refused.mp3"), 0);
    ASSERT_EQ(list.GetCount(), 3u);
    const std::string fetched = list.GetFirst()->next->Path();
    EXPECT_EQ(fetched.rfind(folder.File("downloads/0"), 0), 0u) << fetched;
    EXPECT_EQ(fetched.substr(fetched.size() - 4), ".mp3");
    EXPECT_EQ(LibraryTestFolder::Read(fetched), "ID3 bytes of a song");
    EXPECT_EQ(list.GetLast()->Path(), "/local/b.mp3");
    // Nothing is left of the refused, oversized and missing entries.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("downloads"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

} // namespace
