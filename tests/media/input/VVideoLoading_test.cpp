#include "LUserSetting.h"
#include "ScriptedVideoSource.h"
#include "TempPath.h"
#include "VVideoLoading.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using videotest::RecordingJob;
using videotest::ScriptedSource;

namespace {

// Files whose index the test decides; a conversion that writes the copy.
class FakeServices : public VVideoLoadServices {
public:
    LVideoSource OpenSource(LProcessInterface&, const char* path) override
    {
        opened.push_back(path);
        if (access(path, R_OK) != 0)
            return LVideoSource();
        return LVideoSource(new ScriptedSource(ScriptedSource::Times(40, 400), 25, 400));
    }
    LProcessResult BuildIndex(LProcessInterface&, const char* path, int& durationMs) override
    {
        indexed.push_back(path);
        auto found = durations.find(path);
        durationMs = found != durations.end() ? found->second : 0;
        return kProcessDone;
    }
    bool AskConvert(const LWindow*, bool& remember) override
    {
        ++questions;
        remember = rememberAnswer;
        return answer;
    }
    LProcessResult Convert(LProcessInterface&, const char* path, const char* target, char* out,
                           size_t bytes) override
    {
        converted.push_back(path);
        std::ofstream(target) << "repaired " << path;
        durations[target] = 4000;
        std::snprintf(out, bytes, "%s", target);
        return kProcessDone;
    }
    void ConvertedFolder(char* out, size_t bytes) override { std::snprintf(out, bytes, "%s", folder.c_str()); }

    std::map<std::string, int> durations;
    std::vector<std::string> opened, indexed, converted;
    std::string folder;
    int questions = 0;
    bool answer = true;
    bool rememberAnswer = false;
};

class VideoLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("videoload");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        services.folder = root + "/Converted Videos";
        mkdir(services.folder.c_str(), 0700);
        VVideoLoadServices::Install(&services);
        LUserSettingSetString("VideoSettings", "AlertVideoCorruptionConvert", "");
        LUserSettingSetString("VideoSettings", "VideoCorruptionConvert", "");
    }
    void TearDown() override
    {
        VVideoLoadServices::Install(nullptr);
        std::string command = "rm -rf '" + root + "'";
        (void)std::system(command.c_str());
    }
    std::string MakeFile(const std::string& relative)
    {
        const std::string path = root + "/" + relative;
        const size_t slash = path.rfind('/');
        (void)std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
        std::ofstream(path) << "video " << relative;
        return path;
    }
    LProcessResult Load(const std::string& path, VLoadVideoSource& record)
    {
        std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
        record.buildIndex = true;
        return Process(job, record);
    }

    std::string root;
    FakeServices services;
    RecordingJob job;
};

TEST_F(VideoLoadingTest, AGoodFileGetsItsLengthAndTheDisplayFormat)
{
    const std::string path = MakeFile("good.mp4");
    services.durations[path] = 12345;
    VLoadVideoSource record;
    ASSERT_EQ(Load(path, record), kProcessDone);
    EXPECT_EQ(record.length, 12345);
    EXPECT_STREQ(record.path, path.c_str());
    EXPECT_EQ(record.source->GetFormat().GetCode(), kPixelFormatB8G8R8A8);
    EXPECT_EQ(services.questions, 0);
    EXPECT_EQ(job.status.front(), std::make_pair(1, std::string("Loading file...")));
}

TEST_F(VideoLoadingTest, AFileThatDoesNotOpenFails)
{
    VLoadVideoSource record;
    EXPECT_EQ(Load(root + "/missing.mp4", record), kProcessFailed);
    EXPECT_TRUE(record.source.Error());
}

TEST_F(VideoLoadingTest, StoredAnswerConvertsWithoutAskingAndTheCopyIsReused)
{
    LUserSettingSetString("VideoSettings", "AlertVideoCorruptionConvert", "0");
    const std::string path = MakeFile("a/Movie.mpg");
    VLoadVideoSource first;
    ASSERT_EQ(Load(path, first), kProcessDone);
    EXPECT_EQ(services.questions, 0);
    ASSERT_EQ(services.converted.size(), 1u);
    EXPECT_EQ(first.length, 4000);
    EXPECT_EQ(std::string(first.path).rfind(services.folder, 0), 0u) << first.path;

    // Added again: the copy made for it is taken as it is.
    VLoadVideoSource second;
    ASSERT_EQ(Load(path, second), kProcessDone);
    EXPECT_EQ(services.converted.size(), 1u);
    EXPECT_STREQ(second.path, first.path);
    EXPECT_EQ(second.length, 4000);
}

TEST_F(VideoLoadingTest, TwoDamagedFilesOfOneNameKeepTheirOwnCopies)
{
    LUserSettingSetString("VideoSettings", "AlertVideoCorruptionConvert", "0");
    const std::string one = MakeFile("a/Movie.mpg");
    const std::string two = MakeFile("b/Movie.mpg");
    VLoadVideoSource first, second;
    ASSERT_EQ(Load(one, first), kProcessDone);
    ASSERT_EQ(Load(two, second), kProcessDone);
    EXPECT_EQ(services.converted.size(), 2u) << "the second must not take the first's copy";
    EXPECT_STRNE(first.path, second.path);
    char a[kVideoPathBytes], b[kVideoPathBytes];
    GetConvertedVideoPath(a, one.c_str());
    GetConvertedVideoPath(b, two.c_str());
    EXPECT_STRNE(a, b);
    EXPECT_NE(std::string(a).find("/Movie "), std::string::npos) << a;
}

TEST_F(VideoLoadingTest, QuestionAnswersAndRememberedRefusal)
{
    const std::string path = MakeFile("broken.avi");
    // Declined and remembered: kept damaged (length 0), no more questions.
    services.answer = false;
    services.rememberAnswer = true;
    VLoadVideoSource record;
    ASSERT_EQ(Load(path, record), kProcessDone);
    EXPECT_EQ(services.questions, 1);
    EXPECT_EQ(record.length, 0);
    EXPECT_STREQ(record.path, path.c_str());
    EXPECT_FALSE(record.source.Error());
    VLoadVideoSource again;
    ASSERT_EQ(Load(path, again), kProcessDone);
    EXPECT_EQ(services.questions, 1);
    EXPECT_TRUE(services.converted.empty());
}

TEST_F(VideoLoadingTest, WithoutAConverterTheDamagedFileStays)
{
    VVideoLoadServices::Install(nullptr);
    // The built-in conversion writes nothing.
    char out[kVideoPathBytes] = "x";
    RecordingJob quiet;
    EXPECT_EQ(VVideoLoadServices::Default().Convert(quiet, "/a.mpg", "/b.avi", out, sizeof out), kProcessFailed);
    EXPECT_STREQ(out, "");
}

TEST(VideoFileTypes, AcceptedExtensionsAreWholeLowerCaseEntries)
{
    struct Case {
        const char* extension;
        bool video;
    };
    for (const Case& c : { Case { ".mp4", true }, Case { ".mkv", true }, Case { ".xvid", true },
                           Case { ".mp", false }, Case { ".m", false }, Case { "", false }, Case { ".MP4", false },
                           Case { ".mp3", false }, Case { "mp4", false } })
        EXPECT_EQ(VVidSourceIsSupported(c.extension), c.video) << c.extension;
    EXPECT_TRUE(IsExtensionValidVideoPlaylist(".xml"));
    EXPECT_FALSE(IsExtensionValidVideoPlaylist(".XML"));
    EXPECT_TRUE(IsVideoPlaylistFileSupported("/a/list.xml"));
    EXPECT_FALSE(IsVideoPlaylistFileSupported("/a/list.XML"));
    EXPECT_FALSE(IsVideoPlaylistFileSupported("/a.xml/list"));
    char extension[16];
    VVideoLowerExtension("/x.y/Clip.MKV", extension, sizeof extension);
    EXPECT_STREQ(extension, ".mkv");
}

TEST(VideoLoadingErrors, MultipleRecordsCollectSingleOnesCopy)
{
    VVideoLoadingError corrupt;
    corrupt.bCorruptFound = true;
    VVideoLoadingError clean;
    clean.bDuplicatesSkipped = true;
    VVideoLoadingErrorMultiple all;
    all.UpdateLoadingFlags(corrupt);
    all.UpdateLoadingFlags(clean);
    EXPECT_TRUE(all.bCorruptFound);
    EXPECT_FALSE(all.bDuplicatesSkipped);
    VVideoLoadingError one;
    one.UpdateLoadingFlags(corrupt);
    one.UpdateLoadingFlags(clean);
    EXPECT_FALSE(one.bCorruptFound);
}

} // namespace
