// Installing the maker's programs from a loopback server: signed archives
// only, the remote-folder path after the components path, the second host
// after the first, and programs started from an argument vector.
#include "LRelatedPrograms.h"

#include "LComponentServer.h"
#include "LComponentSignature.h"
#include "LFile.h"
#include "LProgramInstalled.h"
#include "ServicesTestSupport.h"
#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"
#include "support/LTestZipWriter.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RelatedPrograms : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(first.IsRunning() && second.IsRunning());
        crypto_sign_keypair(publicKey, secretKey);
        crypto_sign_keypair(otherPublicKey, otherSecretKey);
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey, sizeof publicKey);
        Set(kComponentServerSection, kComponentPublicKeySetting, hex);
        char data[kMaxPathBytes];
        LFile::GetUserDataFolder(data);
        apps = std::string(data) + "/apps";
        LFile::DeleteFolderTree(apps.c_str());
        SetHost(LMakerService::Download, first.Base() + "/");
        SetHost(LMakerService::SecondWebSite, second.Base() + "/");
    }
    void TearDown() override
    {
        LFile::DeleteFolderTree(apps.c_str());
        MakerServicesTest::TearDown();
    }

    // An archive with the program "tovik" that writes its arguments, one a
    // line, into the file named by the environment's RELATED_OUT.
    static std::string Archive()
    {
        LTestZipWriter zip;
        zip.File("tovik", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RELATED_OUT\"\n", 0100755);
        zip.File("share/readme.txt", "editor");
        return zip.Bytes();
    }
    std::string Sign(const std::string& archive, const unsigned char* key, const char* name = "Tovik")
    {
        const std::string message = LComponentSignedMessageHead(name, kRelatedSignatureVersion) + archive;
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                             message.size(), key);
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }
    void Serve(LTestHTTPServer& server, const std::string& path, const std::string& archive, const std::string& sig)
    {
        server.Set(path, LTestHTTPServer::Ok(archive));
        server.Set(path + ".sig", LTestHTTPServer::Ok(sig));
    }
    // Names in the programs folder (the install's work folder must be gone).
    std::string AppsListing() const
    {
        std::string out;
        if (DIR* d = opendir(apps.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                    out += std::string(out.empty() ? "" : ",") + e->d_name;
            closedir(d);
        }
        return out;
    }

    LTestHTTPServer first, second;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
    unsigned char otherPublicKey[crypto_sign_PUBLICKEYBYTES], otherSecretKey[crypto_sign_SECRETKEYBYTES];
    std::string apps;
};

constexpr const char* kComponentsPath = "/components/toviksetuplinux.zip";
constexpr const char* kRemotePath = "/tovik/toviksetuplinux.zip";

TEST_F(RelatedPrograms, OnlyAnArchiveSignedForThisProgramIsInstalled)
{
    const std::string archive = Archive();
    const struct {
        const char* name;
        std::string signature;
        int result;
    } cases[] = {
        {"wrong key", Sign(archive, otherSecretKey), kProcessFailed},
        {"signed for another program", Sign(archive, secretKey, "Marrow"), kProcessFailed},
        {"signature of other bytes", Sign(archive + "x", secretKey), kProcessFailed},
        {"short signature", std::string(10, 'x'), kProcessFailed},
        {"good", Sign(archive, secretKey), kProcessDone},
    };
    for (const auto& c : cases) {
        Serve(first, kComponentsPath, archive, c.signature);
        LTestJob job;
        LLaunchApplication app;
        app.key = "Tovik";
        EXPECT_EQ(ProcessDownloadAndInstallApplicationFromServer(job, (first.Base() + "/").c_str(), app), c.result)
            << c.name;
        if (c.result != kProcessDone) {
            // Nothing was installed: no programs' folder, not even an empty one.
            EXPECT_FALSE(LFile::Exists(apps.c_str())) << c.name;
            EXPECT_FALSE(LIsProgramInstalled("Tovik")) << c.name;
        }
    }
    EXPECT_EQ(AppsListing(), "Tovik");
    // Every install's work folder went with it.
    char own[kMaxPathBytes];
    LFile::GetUserDataFolderApp(own);
    if (DIR* d = opendir(own)) {
        while (dirent* e = readdir(d))
            EXPECT_NE(std::string(e->d_name).rfind(".install-", 0), 0U) << e->d_name;
        closedir(d);
    }
    struct stat st {};
    ASSERT_EQ(stat((apps + "/Tovik/tovik").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(ReadTextFile(apps + "/Tovik/share/readme.txt"), "editor");
    ASSERT_EQ(stat(apps.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0U);
    EXPECT_TRUE(LIsProgramInstalled("Tovik"));
    EXPECT_TRUE(LIsProgramInstalled("TovikPlus")); // the same application
    char data[kMaxPathBytes];
    LFile::GetUserDataFolder(data);
    const std::string desktop = std::string(data).substr(0, std::string(data).rfind('/')) + "/applications/vorn-tovik.desktop";
    EXPECT_NE(ReadTextFile(desktop).find("Exec=" + apps + "/Tovik/tovik\n"), std::string::npos);
}

TEST_F(RelatedPrograms, FallsBackToTheRemoteFolderThenTheSecondHost)
{
    const std::string archive = Archive();
    const std::string sig = Sign(archive, secretKey);
    // Only the remote-folder path of the first host has it.
    Serve(first, kRemotePath, archive, sig);
    LTestJob job;
    LDownloadAndInstallApplication data;
    data.key = "Tovik";
    EXPECT_EQ(Process(job, data), kProcessDone);
    EXPECT_EQ(first.Count(kComponentsPath), 1);
    EXPECT_EQ(first.Count(kRemotePath), 1);
    EXPECT_TRUE(second.Requests().empty());

    // Nothing on the download host: both its paths, then the second host.
    LFile::DeleteFolderTree(apps.c_str());
    LTestHTTPServer empty;
    SetHost(LMakerService::Download, empty.Base() + "/");
    Serve(second, kComponentsPath, archive, sig);
    LTestJob again;
    EXPECT_EQ(Process(again, data), kProcessDone);
    EXPECT_EQ(empty.Count(kComponentsPath), 1);
    EXPECT_EQ(empty.Count(kRemotePath), 1);
    EXPECT_EQ(second.Count(kComponentsPath), 1);
    EXPECT_TRUE(LIsProgramInstalled("Tovik"));

    // Neither host has it: the failure is reported, nothing installed.
    LFile::DeleteFolderTree(apps.c_str());
    SetHost(LMakerService::SecondWebSite, empty.Base() + "/");
    LTestJob none;
    LDownloadAndInstallApplication missing;
    missing.key = "Marrow";
    EXPECT_EQ(Process(none, missing), kProcessFailed);
    EXPECT_EQ(none.error, "Download failed, please check your internet connection and try again");
    EXPECT_EQ(AppsListing(), "");
}

TEST_F(RelatedPrograms, KeysThatCouldLeaveTheFolderMakeNoRequest)
{
    for (const char* key : {"../x", "a b", "Tovik/../../etc", "$(touch x)"}) {
        LTestJob job;
        LLaunchApplication app;
        app.key = key;
        EXPECT_EQ(ProcessDownloadAndInstallApplicationFromServer(job, (first.Base() + "/").c_str(), app),
                  kProcessFailed)
            << key;
    }
    EXPECT_TRUE(first.Requests().empty());
}

TEST_F(RelatedPrograms, AStartedProgramGetsEachArgumentAsItIs)
{
    const std::string archive = Archive();
    Serve(first, kComponentsPath, archive, Sign(archive, secretKey));
    LTestJob job;
    LLaunchApplication app;
    app.key = "Tovik";
    ASSERT_EQ(ProcessDownloadAndInstallApplicationFromServer(job, (first.Base() + "/").c_str(), app), kProcessDone);
    LTestFolder folder;
    const std::string out = folder.Path() + "/args.txt";
    setenv("RELATED_OUT", out.c_str(), 1);
    const std::string track = folder.Path() + "/$(touch " + folder.Path() + "/x)\".wav";
    ASSERT_TRUE(LRelatedStartProgram("Tovik", {track, "two words"}, true));
    unsetenv("RELATED_OUT");
    EXPECT_EQ(ReadTextFile(out), track + "\ntwo words\n");
    EXPECT_FALSE(LFile::Exists((folder.Path() + "/x").c_str()));
    EXPECT_FALSE(LRelatedStartProgram("Marrow", {}, false));
}

bool gAllInstalled = false;

TEST_F(RelatedPrograms, TheCloseCounterOffersAtTheFourthCloseWhileAProgramIsMissing)
{
    const LProgramInstalledCheck previous =
        LProgramSetInstalledCheck([](const char*) { return gAllInstalled; });
    const struct {
        const char* stored; // null: no setting
        bool allInstalled;
        bool offer;
        const char* after;
    } cases[] = {
        {nullptr, false, false, "1"}, {"", false, false, "1"},   {"junk", false, false, "1"},
        {"0", false, false, "1"},     {"2", false, false, "3"},  {"3", false, true, "4"},
        {"3", true, false, "4"},      {"4", false, false, "4"},  {"-1", false, false, "-1"},
        {"17", false, false, "17"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(LUserSettingDeleteItem("Settings", "RelatedRuns"));
        if (c.stored != nullptr)
            Set("Settings", "RelatedRuns", c.stored);
        gAllInstalled = c.allInstalled;
        EXPECT_EQ(LRelatedRunsOnClose(), c.offer) << (c.stored ? c.stored : "(none)");
        char value[kSettingValueBytes];
        _LUserSettingGetString("Settings", "RelatedRuns", "", value);
        EXPECT_STREQ(value, c.after) << (c.stored ? c.stored : "(none)");
    }
    gAllInstalled = false;
    EXPECT_EQ(LRelatedNumberNotInstalled(), 2);
    gAllInstalled = true;
    EXPECT_EQ(LRelatedNumberNotInstalled(), 0);
    LRelatedRunsAnswer(true);
    char value[kSettingValueBytes];
    _LUserSettingGetString("Settings", "RelatedRuns", "", value);
    EXPECT_STREQ(value, "0");
    LProgramSetInstalledCheck(previous);
}

} // namespace
