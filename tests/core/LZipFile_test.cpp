/*
 * Builds small zip archives with the test writer, unpacks them with LZipFileExtractAllFiles into
 * folders under a temporary root, and checks both the result code and what is on disk. Successful
 * runs are judged by contents, modes and link targets. Failing runs are judged by a full listing,
 * because a refused archive must leave no trace, not even from good entries ahead of the bad one.
 * The last test covers the path getters of LZipFile.
 */
#include "LZipFile.h"

#include "support/LTestFolder.h"
#include "support/LTestZipWriter.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <set>

namespace {

// Hostile names and links go into the archive as they are.
using TestZip = LTestZipWriter;

// Every path below root (links not followed).
std::set<std::string> Tree(const std::string& root, const std::string& prefix = "")
{
    std::set<std::string> names;
    DIR* dir = opendir((root + prefix).c_str());
    // A folder that cannot be opened gives an empty set, the same as an empty one.
    if (!dir)
        return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        // Names keep a leading slash and are relative to root: "a" under an empty prefix becomes
        // "/a", and the call for that folder then yields "/a/first".
        std::string relative = prefix + "/" + name;
        names.insert(relative);
        struct stat st;
        // lstat reports a link as a link, so a link to a folder is listed but not entered, and a
        // link cycle cannot cause endless recursion.
        if (lstat((root + relative).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            for (const std::string& below : Tree(root, relative))
                names.insert(below);
    }
    closedir(dir);
    return names;
}

} // namespace

TEST(ZipExtractTest, UnpacksFilesFoldersAndInsideLinksIntoAFolderWithBlanksAndQuotes)
{
    LTestFolder dir;
    TestZip zip;
    zip.Folder("Components/");
    // The mode holds the regular-file type bits as well as 0755; the check below compares only the
    // permission part.
    zip.File("Components/decoder", "#!/bin/sh\n", 0100755);
    zip.File("Components/readme.txt", "text");
    zip.File("./top.txt", "top");
    zip.Link("Components/current", "decoder");
    const std::string archive = dir / "c.zip";
    ASSERT_TRUE(zip.Write(archive));
    // A shell would split or expand this name if it were pasted unquoted into a command.
    const std::string target = dir / "My \"Data\" $x";

    // The target does not exist yet, so extraction has to create it.
    ASSERT_TRUE(LZipFileExtractAllFiles(archive.c_str(), target.c_str()));
    EXPECT_EQ(ReadTestFile(target + "/Components/readme.txt"), "text");
    EXPECT_EQ(ReadTestFile(target + "/top.txt"), "top");
    EXPECT_EQ(TestFileMode(target + "/Components/decoder"), mode_t(0755));
    EXPECT_EQ(TestFileMode(target + "/Components/readme.txt"), mode_t(0644));
    char link[64] = {};
    // readlink adds no terminator; the zeroed buffer and the one byte held back keep the text
    // terminated.
    ASSERT_GT(readlink((target + "/Components/current").c_str(), link, sizeof link - 1), 0);
    EXPECT_STREQ(link, "decoder");
}

TEST(ZipExtractTest, ExistingFilesAreReplacedAndLinksOnDiskAreNeverWrittenThrough)
{
    LTestFolder dir;
    const std::string target = dir / "out";
    const std::string outside = dir / "outside";
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(target + "/old.txt", "old"));
    ASSERT_TRUE(WriteTestFile(outside + "/victim", "keep"));
    // The target's victim is a link to the outside file, so opening it for writing in place would
    // overwrite "keep".
    ASSERT_EQ(symlink((outside + "/victim").c_str(), (target + "/victim").c_str()), 0);

    TestZip zip;
    zip.File("old.txt", "new");
    zip.File("victim", "replaced");
    const std::string archive = dir / "a.zip";
    ASSERT_TRUE(zip.Write(archive));
    ASSERT_TRUE(LZipFileExtractAllFiles(archive.c_str(), target.c_str()));
    EXPECT_EQ(ReadTestFile(target + "/old.txt"), "new");
    // These two checks belong together: the link itself gave way to a regular file, and the file
    // it pointed to kept its text.
    EXPECT_EQ(ReadTestFile(target + "/victim"), "replaced");
    EXPECT_EQ(ReadTestFile(outside + "/victim"), "keep");

    // A folder on disk that is a link out of the target is not entered: the
    // archive's folder replaces the link.
    ASSERT_EQ(symlink(outside.c_str(), (target + "/sub").c_str()), 0);
    TestZip through;
    through.File("sub/planted", "x");
    ASSERT_TRUE(through.Write(archive));
    EXPECT_TRUE(LZipFileExtractAllFiles(archive.c_str(), target.c_str()));
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"/victim"}));
    EXPECT_EQ(ReadTestFile(target + "/sub/planted"), "x");
    struct stat sub;
    ASSERT_EQ(lstat((target + "/sub").c_str(), &sub), 0);
    EXPECT_TRUE(S_ISDIR(sub.st_mode)) << "sub is a real folder now";
}

TEST(ZipExtractTest, ArchivesBeyondTheirDeclaredOrAllowedSizeFailLeavingTheFolderAsItWas)
{
    // The limit is 1048576 bytes. The 1u << 30 declared below is 1024 times that, though the
    // entry's real data is tiny.
    constexpr uint64_t kAllowedBytes = 1 << 20;
    struct Case {
        const char* what;
        void (*build)(TestZip&);
    } const cases[] = {
        {"declares more than allowed", [](TestZip& z) {
             z.File("a/first", "fine");
             z.FileDeclaring("a/bomb", "small", 1u << 30);
         }},
        {"unpacks to more than it declares", [](TestZip& z) {
             z.File("a/first", "fine");
             // Both 5000 and 10 are far under the limit, so only the mismatch between declared and
             // real size can make this case fail.
             z.FileDeclaring("a/liar", std::string(5000, 'x'), 10);
         }},
        {"damaged after a good entry", [](TestZip& z) {
             z.File("a/first", "fine");
             z.File("a/second", "fine");
             z.File("top", "fine");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LTestFolder dir;
        const std::string target = dir / "out";
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((target + "/a").c_str(), 0755), 0);
        // The archives also hold a/first, with other text, so a premature replacement would show
        // up as "fine".
        ASSERT_TRUE(WriteTestFile(target + "/a/first", "installed"));
        TestZip zip;
        c.build(zip);
        // The archive is taken as bytes, not written directly, so that one case can be altered
        // first.
        std::string bytes = zip.Bytes();
        // The inner search skips past the first entry, whose text is also "fine". Flipping the
        // lowest bit of the second letter turns "fine" into "fhne" without changing any length.
        if (std::string(c.what).rfind("damaged", 0) == 0)
            bytes[bytes.find("fine", bytes.find("a/second")) + 1] ^= 1; // a CRC mismatch in the second entry
        const std::string archive = dir / "a.zip";
        ASSERT_TRUE(WriteTestFile(archive, bytes));
        EXPECT_FALSE(LZipFileExtractAllFiles(archive.c_str(), target.c_str(), kAllowedBytes));
        EXPECT_EQ(Tree(target), (std::set<std::string>{"/a", "/a/first"}));
        EXPECT_EQ(ReadTestFile(target + "/a/first"), "installed");
    }
}

TEST(ZipExtractTest, ArchivesThatReachOutsideTheFolderAreRefusedWhole)
{
    struct Case {
        const char* what;
        void (*build)(TestZip&);
    };
    // Depth decides the path cases: a/../../evil.txt goes down one level and up two, ending beside
    // the target.
    const Case cases[] = {
        {"parent step", [](TestZip& z) { z.File("../evil.txt", "x"); }},
        {"parent step inside a path", [](TestZip& z) { z.File("a/../../evil.txt", "x"); }},
        {"absolute name", [](TestZip& z) { z.File("/tmp/vorn-zip-absolute-evil.txt", "x"); }},
        {"link to an absolute path", [](TestZip& z) { z.Link("etc", "/etc"); }},
        {"link climbing out", [](TestZip& z) { z.Link("a/up", "../../outside"); }},
        {"link climbing after a step", [](TestZip& z) {
             // As plain text here/.. stays inside, but here leads to the target itself, so its
             // parent is outside.
             z.Link("here", ".");
             z.Link("up", "here/..");
         }},
        {"file written through an archive link", [](TestZip& z) {
             // The link alone stays inside the target; it is the file placed beneath it that must
             // cause the refusal.
             z.Link("dir", "sub");
             z.File("dir/x", "x");
         }},
    };
    for (const Case& c : cases) {
        LTestFolder dir;
        const std::string target = dir / "out";
        TestZip zip;
        // A valid entry comes first, so unpacking entry by entry until the error would leave this
        // file behind.
        zip.File("good-first.txt", "written before the bad entry?");
        c.build(zip);
        const std::string archive = dir / "bad.zip";
        ASSERT_TRUE(zip.Write(archive));
        EXPECT_FALSE(LZipFileExtractAllFiles(archive.c_str(), target.c_str())) << c.what;
        // The listing starts above the target, so it catches escaped files and also shows that the
        // target was not created.
        EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"/bad.zip"})) << c.what << ": something was written";
        // The absolute name lies outside the test folder, where the listing cannot see it.
        EXPECT_NE(access("/tmp/vorn-zip-absolute-evil.txt", F_OK), 0);
    }
}

TEST(ZipExtractTest, MissingOrDamagedArchivesFail)
{
    LTestFolder dir;
    EXPECT_FALSE(LZipFileExtractAllFiles((dir / "none.zip").c_str(), (dir / "out").c_str()));
    // The text begins with the signature of a zip end record but is too short to hold one.
    ASSERT_TRUE(WriteTestFile(dir / "bad.zip", "PK\x05\x06 broken"));
    EXPECT_FALSE(LZipFileExtractAllFiles((dir / "bad.zip").c_str(), (dir / "out").c_str()));
    EXPECT_EQ(access((dir / "out").c_str(), F_OK), -1);
}

TEST(ZipFileTest, KeepsThePathAndItsFolder)
{
    LZipFile zip("/data/Components/x.zip", 1);
    EXPECT_STREQ(zip.GetPath(), "/data/Components/x.zip");
    // The folder comes back without a trailing slash.
    EXPECT_STREQ(zip.GetFolder(), "/data/Components");
    zip.Clear();
    EXPECT_STREQ(zip.GetPath(), "");
}
