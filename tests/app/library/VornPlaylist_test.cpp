// vorn-playlist converts the playlists other programs write into each form,
// never downloads, and fails with a message and status 1.
#include "ChildProgram.h"
#include "support/ITunesFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class VornPlaylist : public ::testing::Test {
protected:
    int Run(const std::string& in, const std::string& out)
    {
        return RunChildProgram({ VORN_PLAYLIST_TOOL, in, out }, folder.File("stderr.txt"));
    }
    std::string Errors() const { return LibraryTestFolder::Read(folder.File("stderr.txt")); }

    LibraryTestFolder folder;
};

TEST_F(VornPlaylist, ConvertsAnM3u8IntoEachFormAndBack)
{
    const std::string in = folder.Write("in.m3u8", "#EXTM3U\r\n#EXTINF:5,A - B\r\nsub/\xC3\xA9t\xC3\xA9 & co.mp3\r\n"
                                                   "/abs/x.flac\r\nhttps://radio.example/live.mp3\r\n");
    ASSERT_EQ(Run(in, folder.File("out.xml")), 0) << Errors();
    EXPECT_NE(Errors().find("https://radio.example/live.mp3"), std::string::npos);
    EXPECT_EQ(RunChildProgram({ "xmllint", "--noout", folder.File("out.xml") }), 0);
    ASSERT_EQ(Run(folder.File("out.xml"), folder.File("out.wpl")), 0) << Errors();
    EXPECT_EQ(RunChildProgram({ "xmllint", "--noout", folder.File("out.wpl") }), 0);
    ASSERT_EQ(Run(folder.File("out.wpl"), folder.File("out.pls")), 0) << Errors();
    ASSERT_EQ(Run(folder.File("out.pls"), folder.File("back.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("back.m3u8")), "sub/\xC3\xA9t\xC3\xA9 & co.mp3\n/abs/x.flac\n");
}

TEST_F(VornPlaylist, FailuresExitWithOneAndSayWhy)
{
    const std::string good = folder.Write("good.m3u", "/a.mp3\n");
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        const char* says;
    } cases[] = {
        { "unreadable", folder.File("missing.m3u"), folder.File("o.xml"), "Cannot open" },
        { "no tracks", folder.Write("empty.pls", "[playlist]\nNumberOfEntries=0\n"), folder.File("o.xml"), "no tracks" },
        { "unknown extension", good, folder.File("o.txt"), ".m3u8" },
        { "write failure", good, folder.File("no/folder/o.xml"), "Cannot write" },
        { "malformed", folder.Write("bad.xml", "<playlist><playitem>"), folder.File("o.m3u"), "not a valid playlist" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.in, c.out), 1) << c.name;
        EXPECT_NE(Errors().find(c.says), std::string::npos) << c.name << ": " << Errors();
        EXPECT_NE(access(c.out.c_str(), F_OK), 0) << c.name;
    }
}

TEST_F(VornPlaylist, ReadsAnITunesLibraryByItsContent)
{
    using namespace itunesfixture;
    const std::vector<Track> tracks = { { 1, FileUrl("/Users/a/Music/Caf\xC3\xA9.mp3") },
                                        { 2, FileUrl("/Users/a/Music/R&B+Mix.mp3", "file://localhost") },
                                        { 3, "" },
                                        { 4, FileUrl("/Users/a/Music/gone.mp3") } };
    // Named ".plist": the content, not the name, says what it is.
    const std::string in = folder.Write(
        "Library.plist", Library(tracks, { { "First", "AAAA000000000001", { 4 } },
                                           { "Second & More", "BBBB000000000002", { 1, 2, 3, 4 } } }));
    ASSERT_EQ(Run(in, folder.File("first.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("first.m3u8")), "/Users/a/Music/gone.mp3\n");
    ASSERT_EQ(RunChildProgram({ VORN_PLAYLIST_TOOL, "--playlist", "Second & More", in, folder.File("second.m3u8") },
                              folder.File("stderr.txt")),
              0)
        << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("second.m3u8")),
              "/Users/a/Music/Caf\xC3\xA9.mp3\n/Users/a/Music/R&B+Mix.mp3\n/Users/a/Music/gone.mp3\n");
    EXPECT_NE(Errors().find("1 track(s)"), std::string::npos) << Errors();
    EXPECT_EQ(RunChildProgram({ VORN_PLAYLIST_TOOL, "--playlist", "Nope", in, folder.File("none.m3u8") },
                              folder.File("stderr.txt")),
              1);
    EXPECT_NE(Errors().find("Nope"), std::string::npos) << Errors();
}

} // namespace
