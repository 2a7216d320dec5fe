// vorn-cdrip rips a cue/bin image bit-exactly, as bchunk and cd-paranoia
// read it, names the files by disc track number, skips data tracks and fails
// with a message and status 1.
#include "ChildProgram.h"
#include "support/CDImageFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class VornCdrip : public ::testing::Test {
protected:
    int Run(const std::string& cue, const std::string& out)
    {
        return RunChildProgram({ VORN_CDRIP_TOOL, cue, out }, folder.File("stderr.txt"));
    }
    std::string Errors() const { return LibraryTestFolder::Read(folder.File("stderr.txt")); }

    static std::vector<std::string> Names(const std::string& path)
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (const dirent* e = readdir(dir)) {
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    LibraryTestFolder folder;
};

TEST_F(VornCdrip, TracksEqualBchunkAndCdParanoiaSampleForSample)
{
    std::string cue;
    // The first track does not end on a sector boundary: its last sector is padded.
    ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 2.31, "sine 440 sine 660" }, { 1.5, "square 220 noise" } }, cue));
    ASSERT_EQ(Run(cue, folder.File("out")), 0) << Errors();
    EXPECT_EQ(Names(folder.File("out")), (std::vector<std::string> { "Track01.wav", "Track02.wav" }));

    ASSERT_EQ(RunChildProgram({ "bchunk", "-w", folder.File("disc.bin"), cue, folder.File("bchunk") }), 0);
    for (int t = 1; t <= 2; ++t) {
        char ours[32], theirs[32], paranoia[32];
        std::snprintf(ours, sizeof ours, "out/Track%02d.wav", t);
        std::snprintf(theirs, sizeof theirs, "bchunk%02d.wav", t);
        std::snprintf(paranoia, sizeof paranoia, "paranoia%d.wav", t);
        const std::string rip = CDImageFixture::WavData(folder.File(ours));
        ASSERT_FALSE(rip.empty()) << t;
        EXPECT_EQ(rip.size() % 2352, 0u) << t;
        EXPECT_TRUE(rip == CDImageFixture::WavData(folder.File(theirs))) << "bchunk, track " << t;
        ASSERT_EQ(RunChildProgram({ "cd-paranoia", "-q", "-d", cue, "-w", std::to_string(t),
                                    folder.File(paranoia) }),
                  0);
        EXPECT_TRUE(rip == CDImageFixture::WavData(folder.File(paranoia))) << "cd-paranoia, track " << t;
    }
}

TEST_F(VornCdrip, TheDataTrackOfAMixedImageIsSkipped)
{
    std::string cue;
    ASSERT_TRUE(CDImageFixture::Make(folder, "mixed", { { 1.0, "", true }, { 1.2, "sine 1000" } }, cue));
    ASSERT_EQ(Run(cue, folder.File("out")), 0) << Errors();
    EXPECT_EQ(Names(folder.File("out")), std::vector<std::string> { "Track02.wav" });
    ASSERT_EQ(RunChildProgram({ "bchunk", "-w", folder.File("mixed.bin"), cue, folder.File("bchunk") }), 0);
    EXPECT_TRUE(CDImageFixture::WavData(folder.File("out/Track02.wav")) ==
                CDImageFixture::WavData(folder.File("bchunk02.wav")));
}

TEST_F(VornCdrip, FailuresExitWithOneAndSayWhy)
{
    const std::string notCue = folder.Write("bad.cue", "this is not a cue sheet\n");
    const std::string missingBin = folder.Write("nobin.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    struct Case {
        const char* name;
        std::string cue;
        std::string out;
    } cases[] = {
        { "missing image", folder.File("missing.cue"), folder.File("o1") },
        { "not a cue sheet", notCue, folder.File("o2") },
        { "missing bin", missingBin, folder.File("o3") },
        { "unwritable folder", notCue, "/proc/vorn-cdrip-test" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.cue, c.out), 1) << c.name;
        EXPECT_FALSE(Errors().empty()) << c.name;
        EXPECT_TRUE(Names(c.out).empty()) << c.name;
    }
}

// The sheet's FILE line names the image, relative to the sheet's folder:
// the image need not be named after the sheet nor lie beside it.
TEST_F(VornCdrip, TheSheetsFileLineNamesTheImage)
{
    std::string cue;
    ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 1.0, "sine 440" }, { 1.0, "sine 880" } }, cue));
    ASSERT_EQ(mkdir(folder.File("images").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.File("sheets").c_str(), 0755), 0);
    ASSERT_EQ(rename(folder.File("disc.bin").c_str(), folder.File("images/Some Album.img").c_str()), 0);
    std::string sheet = LibraryTestFolder::Read(cue);
    sheet.replace(sheet.find("disc.bin"), 8, "../images/Some Album.img");
    const std::string moved = folder.Write("sheets/album.cue", sheet);
    ASSERT_EQ(Run(moved, folder.File("out")), 0) << Errors();
    EXPECT_EQ(Names(folder.File("out")), (std::vector<std::string> { "Track01.wav", "Track02.wav" }));
    EXPECT_EQ(CDImageFixture::WavData(folder.File("out/Track01.wav")).size(), 75u * 2352u);
}

// A track running past the image's end is refused before anything is
// written, by its number; an image of data alone is a failure, not an empty
// success; a rip that fails part way leaves no track files.
TEST_F(VornCdrip, ATrackPastTheImagesEndOrNoAudioIsRefusedBeforeWriting)
{
    std::string cue;
    ASSERT_TRUE(CDImageFixture::Make(folder, "short", { { 2.0, "sine 440" }, { 1.0, "sine 880" } }, cue));
    const std::string far = folder.Write("short.cue", "FILE \"short.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                      "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                                                      "  TRACK 03 AUDIO\n    INDEX 01 70:00:00\n");
    EXPECT_EQ(Run(far, folder.File("out")), 1);
    EXPECT_NE(Errors().find("track 2 runs past the end of the image"), std::string::npos) << Errors();
    EXPECT_TRUE(Names(folder.File("out")).empty());

    ASSERT_TRUE(CDImageFixture::Make(folder, "data", { { 1.0, "", true } }, cue));
    EXPECT_EQ(Run(cue, folder.File("out2")), 1);
    EXPECT_NE(Errors().find("no audio tracks"), std::string::npos) << Errors();
    EXPECT_TRUE(Names(folder.File("out2")).empty());

    // Track 2 cannot be written (a folder holds its working name): track 1,
    // already ripped, is taken back.
    ASSERT_TRUE(CDImageFixture::Make(folder, "two", { { 1.0, "sine 440" }, { 1.0, "sine 880" } }, cue));
    ASSERT_EQ(mkdir(folder.File("out3").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.File("out3/Track02.wav.part").c_str(), 0755), 0);
    EXPECT_EQ(Run(cue, folder.File("out3")), 1);
    EXPECT_EQ(Names(folder.File("out3")), std::vector<std::string> { "Track02.wav.part" });
    EXPECT_NE(Errors().find("were removed"), std::string::npos) << Errors();
}

// A pipe as the sheet or as the image it names is refused at once with the
// reason; OUTDIR keeps no working folder (timeout's 124 would say it hung).
TEST_F(VornCdrip, APipeAsSheetOrImageIsRefusedWithoutWaiting)
{
    std::string cue;
    ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 1.0, "sine 440" } }, cue));
    ASSERT_EQ(mkfifo(folder.File("pipe.cue").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.File("pipe.bin").c_str(), 0600), 0);
    const std::string pipeImage = folder.Write("pipeimage.cue", "FILE \"pipe.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                                                "    INDEX 01 00:00:00\n");
    for (const std::string& sheet : { folder.File("pipe.cue"), pipeImage }) {
        SCOPED_TRACE(sheet);
        const std::string out = folder.File("out");
        EXPECT_EQ(RunChildProgram({ "timeout", "20", VORN_CDRIP_TOOL, sheet, out }, folder.File("stderr.txt")), 1);
        EXPECT_NE(Errors().find("is a pipe, not a regular file"), std::string::npos) << Errors();
        std::vector<std::string> all;
        if (DIR* dir = opendir(out.c_str())) {
            while (const dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    all.push_back(e->d_name);
            closedir(dir);
        }
        EXPECT_TRUE(all.empty()) << all.front();
    }
}

// A sheet may come from anywhere: when its FILE line leads out of its
// folder the tool says which file it reads; a sheet beside its image says
// nothing of the kind. A FILE line with no TRACK after it is refused before
// the sheet reaches the CD library, whose reader would lose the line's
// record (a leak report would change the status).
TEST_F(VornCdrip, AFileLineLeadingOutOfTheSheetsFolderIsNamedAndOneWithoutTrackRefused)
{
    std::string cue;
    ASSERT_TRUE(CDImageFixture::Make(folder, "disc", { { 1.0, "sine 440" } }, cue));
    ASSERT_EQ(Run(cue, folder.File("beside")), 0) << Errors();
    EXPECT_EQ(Errors().find("outside the sheet's folder"), std::string::npos) << Errors();

    ASSERT_EQ(mkdir(folder.File("sheets").c_str(), 0755), 0);
    ASSERT_EQ(rename(folder.File("disc.bin").c_str(), folder.File("secret.raw").c_str()), 0);
    std::string sheet = LibraryTestFolder::Read(cue);
    sheet.replace(sheet.find("disc.bin"), 8, "../secret.raw");
    const std::string outside = folder.Write("sheets/evil.cue", sheet);
    ASSERT_EQ(Run(outside, folder.File("outside")), 0) << Errors();
    char secret[PATH_MAX];
    ASSERT_NE(realpath(folder.File("secret.raw").c_str(), secret), nullptr);
    EXPECT_NE(Errors().find(std::string("\"") + secret + "\", outside the sheet's folder"), std::string::npos)
        << Errors();

    const std::string noTrack = folder.Write("notrack.cue", "FILE \"secret.raw\" BINARY\n");
    const std::string trackless = folder.Write("trackless.cue", "FILE \"secret.raw\" BINARY\n  TRACK 01 AUDIO\n"
                                                                "    INDEX 01 00:00:00\nFILE \"secret.raw\" BINARY\n");
    for (const std::string& bad : { noTrack, trackless }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run(bad, folder.File("none")), 1);
        EXPECT_NE(Errors().find("has a FILE line with no TRACK after it"), std::string::npos) << Errors();
        EXPECT_EQ(Errors().find("LeakSanitizer"), std::string::npos) << Errors();
        EXPECT_TRUE(Names(folder.File("none")).empty());
    }
}

} // namespace
