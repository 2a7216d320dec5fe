// Reading iTunes library files: playlists and their tracks' files from files
// as iTunes writes them and as another tool writes them after a round trip
// through the binary form; location decoding; hostile and truncated files.
#include "LProcessInterfaceVoid.h"
#include "VITunesLibrary.h"
#include "support/ITunesFixture.h"
#include "support/LibraryTestFolder.h"
#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using itunesfixture::FileUrl;

// The fixture library: three playlists; "Party & Friends" holds five
// tracks whose third has no location.
std::string FixtureText(const std::string& root)
{
    using namespace itunesfixture;
    // Playlists refer to tracks by these ids, not by position. The escaped bytes are UTF-8 (C3 A9
    // is é), and "&" and "+" are there because one needs XML escaping and the other must not turn
    // into a space.
    const std::vector<Track> tracks = {
        { 11, FileUrl(root + "/Caf\xC3\xA9 del Mar.mp3") },
        { 12, FileUrl(root + "/R&B+Mix.mp3", "file://localhost") },
        { 13, "" },
        { 14, FileUrl(root + "/Sub Folder/\xE6\x97\xA5\xE6\x9C\xAC.wav") },
        { 15, FileUrl(root + "/plain.mp3") },
    };
    // The first playlist lists 15 before 11, so its order differs from that of the track table.
    const std::vector<Playlist> playlists = {
        { "Library", "AAAA000000000001", { 15, 11 } },
        { "Empty", "BBBB000000000002", {}, true, true },
        { "Party & Friends", "CCCC000000000003", { 11, 12, 13, 14, 15 } },
    };
    return Library(tracks, playlists);
}

// Converts the XML to a binary property list and back with two plistutil runs, giving the same
// data in that tool's own layout. Returns an empty string if either run exits non-zero; the second
// run is not started when the first fails, so the caller has to check for an empty result.
std::string RoundTripThroughBinary(const LibraryTestFolder& folder, const std::string& xml)
{
    const std::string in = folder.Write("in.xml", xml);
    const std::string binary = folder.File("binary.plist");
    const std::string out = folder.File("out.xml");
    if (RunChildProgram({ "plistutil", "-i", in, "-o", binary, "-f", "bin" }) != 0 ||
        RunChildProgram({ "plistutil", "-i", binary, "-o", out, "-f", "xml" }) != 0)
        return std::string();
    return LibraryTestFolder::Read(out);
}

TEST(ITunesImport, PlaylistsAndTrackFilesReadFromBothWritersForms)
{
    LibraryTestFolder folder;
    const std::string root = "/Users/a/Music";
    const std::string itunes = FixtureText(root);
    const std::string other = RoundTripThroughBinary(folder, itunes);
    ASSERT_FALSE(other.empty()) << "plistutil could not round-trip the fixture";
    // If both texts were equal, the loop below would check one layout twice and prove nothing
    // about the other.
    ASSERT_NE(other, itunes) << "the second form must differ in layout";
    // Iterates over pointers so that the address tells which form is being read and picks the
    // trace label.
    for (const std::string* text : { &itunes, &other }) {
        SCOPED_TRACE(text == &itunes ? "as iTunes writes it" : "after a binary round trip");
        VITunesLibrary library;
        LProcessInterfaceVoid job;
        std::string error;
        ASSERT_TRUE(library.LoadText(job, text->c_str(), "Library.xml", error)) << error;
        // Has to be an ASSERT: the lines below index entries 1 and 2, which would be out of range
        // in a shorter list.
        ASSERT_EQ(library.Playlists().size(), 3u);
        EXPECT_EQ(library.Playlists()[1].name, "Empty");
        EXPECT_EQ(library.Playlists()[1].persistentId, "BBBB000000000002");
        EXPECT_EQ(library.Playlists()[2].name, "Party & Friends");

        std::vector<std::string> paths;
        // Starts at a value no check expects, so a call that never sets the count cannot pass by
        // accident.
        std::size_t skipped = 99;
        ASSERT_TRUE(library.GatherPaths(job, "CCCC000000000003", paths, skipped));
        // Ids 11, 12, 14 and 15 in playlist order; 13 yields no path and accounts for the one
        // skipped track.
        const std::vector<std::string> expected = { root + "/Caf\xC3\xA9 del Mar.mp3", root + "/R&B+Mix.mp3",
                                                    root + "/Sub Folder/\xE6\x97\xA5\xE6\x9C\xAC.wav",
                                                    root + "/plain.mp3" };
        EXPECT_EQ(paths, expected);
        EXPECT_EQ(skipped, 1u);

        // Emptied first so that the four paths from the previous call cannot be mistaken for this
        // one's result. An empty playlist still counts as found and returns true, unlike an
        // unknown id.
        paths.clear();
        EXPECT_TRUE(library.GatherPaths(job, "BBBB000000000002", paths, skipped));
        EXPECT_TRUE(paths.empty());
        EXPECT_FALSE(library.GatherPaths(job, "Party & Friends", paths, skipped)) << "names do not identify";
    }
}

TEST(ITunesImport, LocationsBecomeExactLocalPaths)
{
    // An escape is decoded only when two hex digits follow the percent sign. In "/a%2fb%zz%4.mp3",
    // %2f becomes "/", while %zz and %4. stay as written. A plus sign is kept, the scheme and
    // "localhost" match in any letter case, and another host, another scheme or an encoded NUL
    // gives an empty path.
    const struct {
        const char* location;
        const char* path;
    } cases[] = {
        { "file:///Users/a/Music/R%26B+Mix.mp3", "/Users/a/Music/R&B+Mix.mp3" },
        { "file://localhost/Users/a/My%20Song.mp3", "/Users/a/My Song.mp3" },
        { "FILE://LocalHost/x.mp3", "/x.mp3" },
        { "file:///Caf%C3%A9.mp3", "/Caf\xC3\xA9.mp3" },
        { "file:///Cafe%CC%81.mp3", "/Cafe\xCC\x81.mp3" }, // decomposed accent stays decomposed
        { "file:///a%2fb%zz%4.mp3", "/a/b%zz%4.mp3" },
        { "file:///100%.mp3", "/100%.mp3" },
        { "file:///bad%00name.mp3", "" },
        { "file://server/share/x.mp3", "" },
        { "http://example.com/stream.mp3", "" },
        { "file:", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VITunesLibrary::LocationToPath(c.location), c.path) << c.location;
}

// Each bad input must return false, give a non-empty error and leave no playlists behind, so a
// partial read never shows up as a smaller library.
TEST(ITunesImport, HostileFilesFailWithAReason)
{
    LibraryTestFolder folder;
    const std::string good = FixtureText("/m");
    // Opens 5000 nested dicts and closes none, so a reader that recursed once per level would go
    // thousands of calls deep before reaching the end of the text.
    std::string deep = "<?xml version=\"1.0\"?><plist><dict><key>Tracks</key>";
    for (int i = 0; i < 5000; ++i)
        deep += "<dict>";
    const struct {
        const char* title;
        std::string text;
    } cases[] = {
        { "truncated", good.substr(0, good.size() / 2) },
        { "deep nesting", deep },
        { "unknown entity", "<plist><dict><key>Tracks</key><dict>&xxe;</dict></dict></plist>" },
        { "external entity declared",
          "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
          "<plist><dict><key>Tracks</key><dict><key>1</key><dict><key>Location</key><string>&e;</string>"
          "</dict></dict></dict></plist>" },
        { "not a property list", "<html><body>Tracks</body></html>" },
        { "empty", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A new library for each case, so the check for no playlists speaks of this load alone.
        VITunesLibrary library;
        LProcessInterfaceVoid job;
        std::string error;
        EXPECT_FALSE(library.Load(job, folder.Write("Library.xml", c.text).c_str(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(library.Playlists().empty());
    }
    VITunesLibrary library;
    LProcessInterfaceVoid job;
    std::string error;
    // Nothing in this test writes missing.xml; the error has to name the file that could not be
    // read.
    EXPECT_FALSE(library.Load(job, folder.File("missing.xml").c_str(), error));
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
}

// The playlist runs opposite to the track table, so paths gathered in table order would fail.
// Entry 0 has id 1000 + 19999 = 20999, which is "track 19999", and the last entry has id 1000,
// "track 0".
TEST(ITunesImport, LargeLibraryGathersEveryTrackInOrder)
{
    using namespace itunesfixture;
    constexpr int kTracks = 20000;
    std::vector<Track> tracks;
    Playlist all{ "All", "DDDD000000000004", {} };
    for (int i = 0; i < kTracks; ++i) {
        tracks.push_back({ 1000 + i, FileUrl("/music/track " + std::to_string(i) + ".mp3") });
        all.items.push_back(1000 + (kTracks - 1 - i)); // reverse order
    }
    const std::string text = Library(tracks, { all });
    VITunesLibrary library;
    LProcessInterfaceVoid job;
    std::string error;
    ASSERT_TRUE(library.LoadText(job, text.c_str(), "big.xml", error)) << error;
    std::vector<std::string> paths;
    std::size_t skipped = 0;
    ASSERT_TRUE(library.GatherPaths(job, "DDDD000000000004", paths, skipped));
    // Stops the test on a wrong size, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(paths.size(), std::size_t(kTracks));
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(paths.front(), "/music/track 19999.mp3");
    EXPECT_EQ(paths.back(), "/music/track 0.mp3");
    EXPECT_TRUE(VITunesLibrary::LooksLikeLibrary(text));
}

} // namespace
