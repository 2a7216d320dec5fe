// vorn-playlist converts the playlists other programs write into each form,
// never downloads, and fails with a message and status 1.
#include "ChildProgram.h"
#include "support/ITunesFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <sys/stat.h>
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

// An extended list keeps its header and each entry's title and length in
// every form that carries them (also through the XML form); an entry the list
// said nothing of gets what the export writes (its name, 0 s for a missing
// file); a plain list stays plain.
TEST_F(VornPlaylist, AnExtendedM3uKeepsItsTitlesAndLengths)
{
    const std::string in = folder.Write("in.m3u", "#EXTM3U\r\n#EXTINF:215,Artist - First\r\n/music/one.mp3\r\n"
                                                  "#EXTINF:-1 logo=\"a,b\",Live, Stream\r\n/music/two.mp3\r\n"
                                                  "/music/three.mp3\r\n");
    const std::string expected = "#EXTM3U\n#EXTINF:215,Artist - First\n/music/one.mp3\n"
                                 "#EXTINF:-1,Live, Stream\n/music/two.mp3\n#EXTINF:0,three\n/music/three.mp3\n";
    ASSERT_EQ(Run(in, folder.File("out.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("out.m3u8")), expected);
    ASSERT_EQ(Run(in, folder.File("out.xml")), 0) << Errors();
    ASSERT_EQ(Run(folder.File("out.xml"), folder.File("back.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("back.m3u8")), expected);
    ASSERT_EQ(Run(in, folder.File("out.pls")), 0) << Errors();
    const std::string pls = LibraryTestFolder::Read(folder.File("out.pls"));
    EXPECT_NE(pls.find("Title1=Artist - First\nLength1=215\n"), std::string::npos) << pls;
    EXPECT_NE(pls.find("Title2=Live, Stream\nLength2=-1\n"), std::string::npos) << pls;

    const std::string plain = folder.Write("plain.m3u", "/music/one.mp3\n");
    ASSERT_EQ(Run(plain, folder.File("plain.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("plain.m3u8")), "/music/one.mp3\n");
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

// An "#EXTINF:" line that leaves the title or the length out is completed
// from the entry's name and as unknown, never by opening the file: a tagged
// track then keeps its file name (a list of a million entries would
// otherwise open each). An entry without such a line still gets its tags.
TEST_F(VornPlaylist, WhatAnExtinfLineLeavesOutIsNotReadFromTheFile)
{
    const std::string wav = folder.File("tone.wav");
    ASSERT_EQ(RunChildProgram({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.3", "sine", "440" }), 0);
    for (const char* name : { "first.mp3", "second.mp3", "third.mp3" })
        ASSERT_EQ(RunChildProgram({ "lame", "--quiet", "--tt", "Tag Title", "--ta", "Tag Artist", wav, folder.File(name) }), 0);
    const std::string in = folder.Write("in.m3u8", "#EXTM3U\n#EXTINF:215\nfirst.mp3\n#EXTINF:,Given\nsecond.mp3\nthird.mp3\n");
    ASSERT_EQ(Run(in, folder.File("out.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("out.m3u8")),
              "#EXTM3U\n#EXTINF:215,first\nfirst.mp3\n#EXTINF:-1,Given\nsecond.mp3\n#EXTINF:0,Tag Artist - Tag Title\nthird.mp3\n");
}

// A pipe or a folder given as IN is refused at once with the reason; the
// reader never waits for a writer (timeout's 124 would say it hung).
TEST_F(VornPlaylist, APipeOrAFolderIsRefusedWithoutWaiting)
{
    const std::string fifo = folder.File("list.m3u");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.File("dir.m3u8").c_str(), 0700), 0);
    struct Case {
        std::string in;
        const char* says;
    } cases[] = { { fifo, "is a pipe" }, { folder.File("dir.m3u8"), "is a folder" } };
    for (const Case& c : cases) {
        EXPECT_EQ(RunChildProgram({ "timeout", "20", VORN_PLAYLIST_TOOL, c.in, folder.File("o.xml") },
                                  folder.File("stderr.txt")),
                  1)
            << c.in;
        EXPECT_NE(Errors().find(c.says), std::string::npos) << Errors();
        EXPECT_NE(access(folder.File("o.xml").c_str(), F_OK), 0);
    }
}

// Lines that name no path (a NUL byte; bytes that are not UTF-8 in a UTF-8
// list and name no file) are left out and counted; a file that is mostly
// not text is refused, as the other forms refuse theirs.
TEST_F(VornPlaylist, LinesThatNameNoPathAreCountedAndBinaryJunkIsRefused)
{
    using namespace std::string_literals;
    const std::string in = folder.Write("mixed.m3u8", "/music/a.mp3\n\0\n/music/b\0c.mp3\n/music/\xFF\xFE.mp3\n"
                                                      "/music/caf\xC3\xA9.mp3\n"s);
    ASSERT_EQ(Run(in, folder.File("mixed.m3u")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("mixed.m3u")), "/music/a.mp3\n/music/caf\xC3\xA9.mp3\n");
    EXPECT_NE(Errors().find("3 line(s) that name no path left out"), std::string::npos) << Errors();

    // A legacy list's bytes are the old Windows character set, not junk.
    const std::string legacy = folder.Write("legacy.m3u", "/music/caf\xE9.mp3\n");
    ASSERT_EQ(Run(legacy, folder.File("legacy.m3u8")), 0) << Errors();
    EXPECT_EQ(LibraryTestFolder::Read(folder.File("legacy.m3u8")), "/music/caf\xC3\xA9.mp3\n");

    std::string junk(1 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : junk) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    for (const char* name : { "junk.m3u", "junk.m3u8" }) {
        EXPECT_EQ(Run(folder.Write(name, junk), folder.File("junk.xml")), 1) << name;
        EXPECT_NE(Errors().find("is not an M3U playlist: it is not text"), std::string::npos) << Errors();
        EXPECT_NE(access(folder.File("junk.xml").c_str(), F_OK), 0);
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
