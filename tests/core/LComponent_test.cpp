/*
 * Runs the component installer against two local HTTP servers, with a fresh signing key for each
 * test of the fixture and with settings and data in a test folder. SetUp stores the public key and
 * server addresses as settings; Publish then puts a signed archive on a server and its version
 * file on the primary one. An install reads the version, fetches archive and signature, checks
 * them and only then unpacks, going on to the secondary server if the primary's archive fails. The
 * tests look at the files on disk, the stored version, the error text and the number of requests.
 */
#include "LComponent.h"
#include "LComponentInstall.h"
#include "LComponentServer.h"
#include "LComponentSignature.h"
#include "LUserSetting.h"
#include "LXMLSetting.h"

#include "support/LTestFolder.h"
#include "support/LTestHTTPServer.h"
#include "support/LTestJob.h"
#include "support/LTestZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sodium.h>
#include <thread>
#include <vector>

namespace {

// A component of the maker's own (not one Debian ships).
constexpr const char* kName = "vorntestdec";

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // sodium_init returns 0 the first time and 1 when it has already run; only a negative
        // value is a failure.
        ASSERT_GE(sodium_init(), 0);
        // These must be set before the first setting is written below, or the test would write
        // into the user's own folders.
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        unsetenv("VORN_SYSTEM_ROOT");
        crypto_sign_keypair(publicKey, secretKey);
        // Two hex digits for each of the 32 bytes and a terminator, 65 in all.
        char hex[2 * crypto_sign_PUBLICKEYBYTES + 1];
        sodium_bin2hex(hex, sizeof hex, publicKey, sizeof publicKey);
        ASSERT_TRUE(LUserSettingSetString(kComponentServerSection, kComponentPublicKeySetting, hex));
        // This address ends in a slash and the secondary one does not; both forms have to lead to
        // the same request path.
        ASSERT_TRUE(LUserSettingSetString(kComponentServerSection, kComponentPrimarySetting,
                                          (primary.Base() + "/").c_str()));
        ASSERT_TRUE(LUserSettingSetString(kComponentServerSection, kComponentSecondarySetting,
                                          secondary.Base().c_str()));
        // Version files come from the primary server too, so its request list shows them along
        // with the archives.
        ASSERT_TRUE(LUserSettingSetString(kComponentServerSection, kComponentVersionsSetting,
                                          primary.Base().c_str()));
        char folder[kMaxPathBytes];
        ASSERT_TRUE(LComponentGetComponentsFolder(folder, true));
        components = folder;
    }

    static std::string ArchivePath(const std::string& name)
    {
        return std::string("/components/linux-") + LComponentArchitecture() + "/" + name + ".zip";
    }
    static std::string VersionPath(const std::string& name) { return "/versions/components/" + name + "_linux.txt"; }

    // Gives the raw signature apart from the data. It may hold zero bytes, hence the explicit
    // length for the string.
    std::string Sign(const std::string& data, const unsigned char* key)
    {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                             key);
        return std::string(reinterpret_cast<char*>(signature), sizeof signature);
    }

    // An archive holding the component as a program (and a marker file), on
    // a server, signed with key for a name and version; the versions server
    // announces version.
    void Publish(LTestHTTPServer& server, const std::string& content, const unsigned char* key, unsigned delayMs = 0,
                 const char* version = "1.00", const char* signedName = kName, const char* signedVersion = nullptr)
    {
        LTestZipWriter zip;
        // 0100777 is a regular file with mode 0777, wider than an installed file may have, so that
        // the installer has to narrow it.
        zip.File(kName, content, 0100777);
        // The content is part of the marker's name, for example vorntestdec-evil.txt. It shows
        // that an archive was unpacked even if another one has replaced the program since.
        zip.File(std::string(kName) + "-" + content + ".txt", "marker", 0100666);
        const std::string bytes = zip.Bytes();
        LTestHTTPReply archive = LTestHTTPServer::Ok(bytes);
        archive.delayMs = delayMs;
        server.Set(ArchivePath(kName), archive);
        // The signature covers a head with name and version followed by the archive, so a genuine
        // archive cannot stand in for another component or version. signedName and signedVersion
        // let a test sign for something other than what is announced.
        const std::string head = LComponentSignedMessageHead(signedName, signedVersion ? signedVersion : version);
        server.Set(ArchivePath(kName) + ".sig", LTestHTTPServer::Ok(Sign(head + bytes, key)));
        // This goes to the primary server whichever one holds the archive. Each call replaces the
        // version file, so a test that wants its own has to set it after the last Publish.
        primary.Set(VersionPath(kName), LTestHTTPServer::Ok(std::string("version=") + version + "\n"));
    }

    std::string StoredVersion(const char* name)
    {
        char value[kSettingValueBytes];
        return _LSharedSettingGetString(kComponentVersionsSection, name, "", value) ? value : "<none>";
    }

    LTestFolder home;
    LTestHTTPServer primary;
    LTestHTTPServer secondary;
    LTestJob job;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    std::string components;
};

TEST_F(ComponentTest, ASignedArchiveInstallsOwnerWritableAndRecordsTheServersVersion)
{
    Publish(primary, "good", secretKey, 0, "1.50");
    // The signature names 1.50 and the file says 1.5, so the version read has to be brought to two
    // decimals before the signature is checked and the version stored.
    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("name=x\nversion=1.5\n"));
    char path[kMaxPathBytes];
    EXPECT_FALSE(LComponentIsComponentInstalled(kName, path));

    ASSERT_TRUE(LComponentGetPathDownload(job, kName, path));
    EXPECT_EQ(path, components + "/" + kName);
    EXPECT_EQ(ReadTestFile(path), "good");
    EXPECT_EQ(StoredVersion(kName), "1.50");
    // Archives ask for 0777 and 0666; nothing installed is group- or world-writable.
    EXPECT_EQ(TestFileMode(path), 0755u);
    // 022 are the write bits of group and others.
    EXPECT_EQ(TestFileMode(components + "/" + kName + "-good.txt") & 022, 0u);
    EXPECT_EQ(TestFileMode(components) & 022, 0u);
    // Neither the archive nor its signature is left behind.
    EXPECT_EQ(ReadTestFile(components + "/" + kName + ".zip"), "<missing>");
    EXPECT_EQ(ReadTestFile(components + "/" + kName + ".zip.sig"), "<missing>");
    EXPECT_EQ(secondary.Count(ArchivePath(kName)), 0);

    // Installed now: no further request.
    ASSERT_TRUE(LComponentGetPathDownload(job, kName, path));
    // Still 1 after two calls: the second found the program on disk.
    EXPECT_EQ(primary.Count(ArchivePath(kName)), 1);
}

TEST_F(ComponentTest, AnArchiveWithABadSignatureIsNeverUnpackedAndTheSecondaryServerIsTried)
{
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    // The archive itself is in order and is offered first; just its key is not the one in the
    // settings.
    Publish(primary, "evil", otherSecret);
    Publish(secondary, "good", secretKey);

    LProcessDownloadAndInstallComponent data;
    data.name = kName;
    ASSERT_EQ(Process(job, data), kProcessDone);
    EXPECT_EQ(ReadTestFile(components + "/" + kName), "good");
    // The program alone would not prove this, as the good archive could have overwritten it. The
    // missing marker shows that nothing of the evil one was unpacked.
    EXPECT_EQ(ReadTestFile(components + "/" + kName + "-evil.txt"), "<missing>");
    EXPECT_EQ(primary.Count(ArchivePath(kName)), 1);
    EXPECT_EQ(secondary.Count(ArchivePath(kName)), 1);
    // The primary server's failure is not reported once the secondary one has delivered.
    EXPECT_EQ(job.error, "");
}

TEST_F(ComponentTest, WhenNoServerHasAVerifiableArchiveNothingIsInstalled)
{
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    // A null spoil signs with the wrong key. Otherwise the archive is signed with the right key
    // and then spoiled on both servers; the two empty functions change nothing, as their rows
    // differ in the signed name or version.
    struct Case {
        const char* name;
        void (*spoil)(LTestHTTPServer&, const std::string& archivePath);
        const char* signedName = kName;
        const char* signedVersion = nullptr;
    } cases[] = {
        {"wrong key", nullptr},
        {"another component's signed archive", [](LTestHTTPServer&, const std::string&) {}, "otherdec"},
        {"an older version's signed archive", [](LTestHTTPServer&, const std::string&) {}, kName, "0.50"},
        {"no signature", [](LTestHTTPServer& s, const std::string& a) { s.Set(a + ".sig", LTestHTTPReply("HTTP/1.0 404 No\r\n\r\n")); }},
        {"truncated signature", [](LTestHTTPServer& s, const std::string& a) { s.Set(a + ".sig", LTestHTTPServer::Ok("short")); }},
        {"archive swapped after signing", [](LTestHTTPServer& s, const std::string& a) {
             // Only the archive is replaced. The signature beside it still belongs to the one
             // published before.
             LTestZipWriter zip;
             zip.File(kName, "swapped", 0100755);
             s.Set(a, LTestHTTPServer::Ok(zip.Bytes()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The job is shared by all cases, and an error left from the last one would satisfy the
        // check below.
        job.error.clear();
        Publish(primary, "evil", c.spoil ? secretKey : otherSecret, 0, "1.00", c.signedName, c.signedVersion);
        Publish(secondary, "evil", c.spoil ? secretKey : otherSecret, 0, "1.00", c.signedName, c.signedVersion);
        if (c.spoil) {
            c.spoil(primary, ArchivePath(kName));
            c.spoil(secondary, ArchivePath(kName));
        }
        LProcessDownloadAndInstallComponent data;
        data.name = kName;
        EXPECT_EQ(Process(job, data), kProcessFailed);
        EXPECT_EQ(job.error, std::string("Error downloading component ") + kName);
        EXPECT_EQ(ReadTestFile(components + "/" + kName), "<missing>");
        EXPECT_EQ(ReadTestFile(components + "/" + kName + "-evil.txt"), "<missing>");
        EXPECT_EQ(ReadTestFile(components + "/" + kName + ".zip"), "<missing>");
        EXPECT_EQ(StoredVersion(kName), "<none>");
    }
}

TEST_F(ComponentTest, AStopDuringTheDownloadIsNotRetriedOnTheSecondaryServer)
{
    // Promises 5000 bytes, sends 2 and holds the connection for 10 seconds, so the download is
    // still going on when the stop comes after 300 milliseconds.
    LTestHTTPReply slow;
    slow.data = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\nPK";
    slow.holdOpenMs = 10000;
    primary.Set(ArchivePath(kName), slow);
    // A good archive waits on the secondary server, so nothing but the stop keeps it from being
    // installed.
    Publish(secondary, "good", secretKey);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        job.stop = true;
    });
    LProcessDownloadAndInstallComponent data;
    data.name = kName;
    EXPECT_EQ(Process(job, data), kProcessStopped);
    // Joined before the checks and before the thread object goes, since destroying a joinable
    // thread ends the program.
    stopper.join();
    EXPECT_EQ(secondary.Count(ArchivePath(kName)), 0);
    EXPECT_EQ(ReadTestFile(components + "/" + kName), "<missing>");
}

TEST_F(ComponentTest, TwoInstallsAtOnceDownloadOnce)
{
    // The archive is held back 200 milliseconds so that the second install starts while the first
    // is still downloading.
    Publish(primary, "good", secretKey, 200);
    int results[2] = {-1, -1};
    auto install = [&](int i) {
        // Each install has a job of its own, so the two share no error text or stop flag. What
        // they share is the components folder, and the second has to find the first one's result
        // there.
        LTestJob own;
        LProcessDownloadAndInstallComponent data;
        data.name = kName;
        results[i] = Process(own, data);
    };
    std::thread first(install, 0), second(install, 1);
    first.join();
    second.join();
    EXPECT_EQ(results[0], kProcessDone);
    EXPECT_EQ(results[1], kProcessDone);
    EXPECT_EQ(primary.Count(ArchivePath(kName)), 1);
}

TEST_F(ComponentTest, AnUpdateReplacesTheComponentOnlyWhenTheServerOffersANewerVersion)
{
    Publish(primary, "v2", secretKey, 0, "2.25");
    ASSERT_TRUE(WriteTestFile(components + "/" + kName, "v1", 0755));
    ASSERT_TRUE(LSharedSettingSetString(kComponentVersionsSection, kName, "1.00"));

    // 1.0 and the stored 1.00 are the same number, so there is no update and the archive is not
    // even asked for.
    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("version=1.0"));
    EXPECT_FALSE(LComponentCheckForUpdateNamed(job, kName, nullptr, true));
    EXPECT_EQ(primary.Count(ArchivePath(kName)), 0);

    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("version=2.25"));
    EXPECT_TRUE(LComponentCheckForUpdateNamed(job, kName, nullptr, true));
    EXPECT_EQ(ReadTestFile(components + "/" + kName), "v2");
    EXPECT_EQ(StoredVersion(kName), "2.25");

    // A newer version that cannot be verified leaves the working one alone.
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    Publish(primary, "v3", otherSecret);
    Publish(secondary, "v3", otherSecret);
    // Set after both Publish calls, which announced 1.00. Against the stored 2.25 that would be no
    // update, and the signature would never come into play.
    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("version=3"));
    EXPECT_FALSE(LComponentCheckForUpdateNamed(job, kName, nullptr, true));
    EXPECT_EQ(ReadTestFile(components + "/" + kName), "v2");
    EXPECT_EQ(StoredVersion(kName), "2.25");
}

TEST_F(ComponentTest, TheVersionIsReadFromTheBodyOfASuccessfulReplyOnly)
{
    struct Case {
        const char* name;
        std::string reply;
        int result;
        double version;
    } const cases[] = {
        {"a header is no version", "HTTP/1.0 200 OK\r\nX-Note: version=9.00\r\nContent-Length: 12\r\n\r\nversion=1.25",
         kProcessDone, 1.25},
        {"only a header names one", "HTTP/1.0 200 OK\r\nX-Note: version=9.00\r\nContent-Length: 4\r\n\r\nnone",
         kProcessFailed, 0},
        {"an error page", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nversion=9", kProcessFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is given raw, as these cases turn on its status line and headers. The first
        // body is the 12 bytes version=1.25, and the 9.00 in the header must not be taken.
        primary.Set(VersionPath(kName), LTestHTTPReply(c.reply));
        LProcessCheckForComponentUpdate data;
        data.name = kName;
        EXPECT_EQ(Process(job, data), c.result);
        EXPECT_DOUBLE_EQ(data.version, c.version);
    }
}

TEST_F(ComponentTest, AnArchiveLargerThanTheVersionFileDeclaresIsRefused)
{
    Publish(primary, "good", secretKey);
    Publish(secondary, "good", secretKey);
    // Without the size line this archive would install. The limit is set last because each Publish
    // rewrites the version file.
    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("version=1.00\nsize=100\n"));
    LProcessDownloadAndInstallComponent data;
    data.name = kName;
    EXPECT_EQ(Process(job, data), kProcessFailed);
    EXPECT_EQ(ReadTestFile(components + "/" + kName), "<missing>");
    // The size is an upper limit, not the exact length: 100000 admits the same small archive, and
    // the same request then succeeds.
    primary.Set(VersionPath(kName), LTestHTTPServer::Ok("version=1.00\nsize=100000\n"));
    EXPECT_EQ(Process(job, data), kProcessDone);
}

TEST_F(ComponentTest, ComponentsDebianShipsAreFoundAtTheirPathsAndNeverDownloaded)
{
    // Puts a test folder in front of the system paths, so that the result does not depend on what
    // this machine has installed.
    setenv("VORN_SYSTEM_ROOT", (home / "root").c_str(), 1);
    // The name is found whatever the case of its letters.
    const LSystemComponent* ffmpeg = LComponentFindSystemComponent("FFmpeg17");
    ASSERT_NE(ffmpeg, nullptr);
    char path[kMaxPathBytes];
    EXPECT_FALSE(LComponentIsComponentInstalled("ffmpeg17", path));

    LProcessDownloadAndInstallComponent data;
    data.name = "ffmpeg17";
    EXPECT_EQ(Process(job, data), kProcessFailed);
    EXPECT_NE(job.error.find("libavcodec59"), std::string::npos) << job.error;
    EXPECT_NE(job.error.find("apt install"), std::string::npos) << job.error;
    // The refusal comes before any request, even one for the version. The error names the package
    // to install instead.
    EXPECT_TRUE(primary.Requests().empty());

    // Every library must be there; the first is the path.
    for (const char* file : ffmpeg->files) {
        if (!file)
            continue;
        // Asked before each file is added, so each incomplete set is seen to count as not
        // installed.
        EXPECT_FALSE(LComponentIsComponentInstalled("ffmpeg17", path)) << file;
        const std::string full = home.Path() + "/root" + file;
        LFile::CreateFolderTree(full.substr(0, full.rfind('/')).c_str());
        ASSERT_TRUE(WriteTestFile(full, "lib"));
    }
    EXPECT_TRUE(LComponentIsComponentInstalled("ffmpeg17", path));
    EXPECT_EQ(std::string(path), home.Path() + "/root" + ffmpeg->files[0]);
    unsetenv("VORN_SYSTEM_ROOT");
}

TEST_F(ComponentTest, NamesThatCouldLeaveTheComponentsFolderAreRefused)
{
    char path[kMaxPathBytes];
    // The names hold a parent folder, a slash, a leading dot, nothing at all and a blank. Each has
    // to fail both the look-up and the install, and before any server is asked.
    for (const char* name : {"../escape", "a/b", ".hidden", "", "x y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LComponentIsComponentInstalled(name, path));
        LProcessDownloadAndInstallComponent data;
        data.name = name;
        EXPECT_EQ(Process(job, data), kProcessFailed);
    }
    EXPECT_TRUE(primary.Requests().empty());
}

TEST_F(ComponentTest, ShippedComponentsInstallAtStartUpOnlyWhenSignedAndTheSweepClosesWritableModes)
{
    LTestFolder resources;
    // Has to be set before the install call below, which looks for shipped archives under this
    // folder.
    setenv("VORN_RESOURCES_DIR", resources.Path().c_str(), 1);
    const std::string shipped = resources.Path() + "/resources/components/" + LComponentArchitecture();
    ASSERT_TRUE(LFile::CreateFolderTree((shipped + "/folderdec").c_str()));
    // Each archive as the server would hold it, signed (or not) as the row says.
    unsigned char otherPublic[crypto_sign_PUBLICKEYBYTES], otherSecret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPublic, otherSecret);
    // Just zipdec fulfils every condition: a signature by the right key, a version file, and the
    // same version in both, 2.50 and 2.5. olderdec is signed for 1.00 while its file announces
    // 2.0.
    struct Shipped {
        const char* name;
        const char* signedVersion;  // null: no signature beside it
        const unsigned char* key;
        const char* versionFile;    // null: none beside it
        bool installs;
    } rows[] = {
        {"zipdec", "2.50", secretKey, "version=2.5\n", true},
        {"unsigneddec", nullptr, secretKey, "version=1.0\n", false},
        {"strangerdec", "1.00", otherSecret, "version=1.0\n", false},
        {"olderdec", "1.00", secretKey, "version=2.0\n", false},
        {"noversiondec", "1.00", secretKey, nullptr, false},
    };
    std::vector<std::string> archives;
    for (const Shipped& row : rows) {
        LTestZipWriter zip;
        zip.File(row.name, std::string("from ") + row.name, 0100644);
        archives.push_back(zip.Bytes());
        // The row that installs has its ending in capitals, so the search for archives must not
        // depend on letter case.
        ASSERT_TRUE(zip.Write(shipped + "/" + row.name + (row.installs ? ".ZIP" : ".zip")));
        const std::string archive = shipped + "/" + row.name + (row.installs ? ".ZIP" : ".zip");
        if (row.signedVersion != nullptr) {
            ASSERT_TRUE(WriteTestFile(archive + ".sig",
                                      Sign(LComponentSignedMessageHead(row.name, row.signedVersion) + zip.Bytes(), row.key),
                                      0644));
        }
        if (row.versionFile != nullptr) {
            ASSERT_TRUE(WriteTestFile(shipped + "/" + row.name + "_linux.txt", row.versionFile, 0644));
        }
    }
    // Bare programs and folders are nobody's signed archive.
    ASSERT_TRUE(WriteTestFile(shipped + "/plaindec", "plain", 0644));
    ASSERT_TRUE(WriteTestFile(shipped + "/folderdec/lib.so", "lib", 0644));
    // Already in the components folder and writable by everyone, with no execute bit: work for the
    // sweep, not for the install.
    ASSERT_TRUE(WriteTestFile(components + "/olddec", "old", 0666));

    LComponentInstallShippedComponentsFromResourcesFolder();
    // Runs after the install so that it covers the new files too. The sweep both adds and removes
    // bits: 0666 on olddec ends as 0755.
    LComponentSetPermissionsForAllComponents();
    unsetenv("VORN_RESOURCES_DIR");

    char path[kMaxPathBytes];
    for (const Shipped& row : rows)
        EXPECT_EQ(LComponentIsComponentInstalled(row.name, path), row.installs) << row.name;
    for (const char* name : {"plaindec", "folderdec"})
        EXPECT_FALSE(LComponentIsComponentInstalled(name, path)) << name;
    EXPECT_TRUE(LComponentIsComponentInstalled("olddec", path));
    EXPECT_EQ(ReadTestFile(components + "/zipdec"), "from zipdec");
    EXPECT_EQ(StoredVersion("zipdec"), "2.50");
    // Installing copies out of the archive and must neither move nor change it.
    EXPECT_EQ(ReadTestFile(shipped + "/zipdec.ZIP"), archives[0]) << "archive stays in the resources";
    for (const char* item : {"zipdec", "olddec"})
        EXPECT_EQ(TestFileMode(components + "/" + item), 0755u) << item;
    EXPECT_EQ(LComponentGetCountOfFilesWithNoExecutePermission(components.c_str()), 0);
}

TEST(ComponentFolderTest, NothingMakesTheComponentsFolderUntilSomethingIsWrittenIntoIt)
{
    LTestFolder home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    char folder[kMaxPathBytes];
    // Without the second argument the folder is only named; with true, further down, it is made.
    ASSERT_TRUE(LComponentGetComponentsFolder(folder));
    char path[kMaxPathBytes];
    EXPECT_FALSE(LComponentIsComponentInstalled(kName, path));
    // Looking up, installing with nothing shipped and sweeping are what a start of the program may
    // do, and none of them may leave an empty folder behind.
    LComponentInstallShippedComponentsFromResourcesFolder();
    LComponentSetPermissionsForAllComponents();
    EXPECT_FALSE(LFile::Exists(folder)) << folder;
    ASSERT_TRUE(LComponentGetComponentsFolder(folder, true));
    EXPECT_TRUE(LFile::IsFolder(folder));
    unsetenv("XDG_DATA_HOME");
}

TEST(ComponentFolderTest, CountsFilesWithoutExecuteBitsAndTellsEmptyFolders)
{
    LTestFolder folder;
    EXPECT_TRUE(LFolderIsEmpty(folder.Path().c_str()));
    // A folder that does not exist counts as empty, not as an error.
    EXPECT_TRUE(LFolderIsEmpty((folder / "missing").c_str()));
    ASSERT_TRUE(WriteTestFile(folder / ".hidden", "x", 0644));
    // A file whose name starts with a dot does not make a folder count as filled.
    EXPECT_TRUE(LFolderIsEmpty(folder.Path().c_str()));
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(folder / "sub/data", "x", 0644));
    ASSERT_TRUE(WriteTestFile(folder / "sub/owner-only", "x", 0744));
    ASSERT_TRUE(WriteTestFile(folder / "program", "x", 0755));
    EXPECT_FALSE(LFolderIsEmpty(folder.Path().c_str()));
    // At the top lie .hidden and program, and program has all its execute bits, so a count of 2 is
    // reached only by going into sub as well.
    EXPECT_EQ(LComponentGetCountOfFilesWithNoExecutePermission(folder.Path().c_str()), 2);
}

} // namespace
