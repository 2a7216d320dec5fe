// vorn-cdrip rips a cue/bin image bit-exactly, as bchunk and cd-paranoia
// read it, names the files by disc track number, skips data tracks and fails
// with a message and status 1.
#include "ChildProgram.h"
#include "support/CDImageFixture.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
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

} // namespace
