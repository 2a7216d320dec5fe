/*
 * Packs a small tree with the zip program and reads it back through ZipArchive: Open, then Count,
 * then Entry and Read for each index. A second test expects Open to fail for a missing file and
 * for a damaged one. The archives are made in a temporary folder.
 */
#include "ZipArchive.h"

#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <map>

using platform::ZipArchive;
using platform::ZipEntry;

namespace {

// Builds an archive with the zip program from inside folder (links stored as
// links with -y).
bool Zip(const std::string& folder, const std::string& archive, const std::string& names)
{
    // The cd makes the stored names relative to folder. names is left unquoted so that the shell
    // splits it into several arguments.
    std::string command = "cd '" + folder + "' && zip -q -y -r '" + archive + "' " + names;
    return system(command.c_str()) == 0;
}

} // namespace

TEST(ZipArchiveTest, ListsFilesFoldersAndLinksWithTheirBytes)
{
    LTestFolder dir;
    ASSERT_TRUE(WriteTestFile(dir / "a.txt", "alpha"));
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTestFile(dir / "sub/run.sh", "#!/bin/sh\n", 0755));
    ASSERT_EQ(symlink("a.txt", (dir / "link").c_str()), 0);
    const std::string archive = dir / "t.zip";
    ASSERT_TRUE(Zip(dir.Path(), archive, "a.txt sub link"));

    ZipArchive zip;
    ASSERT_TRUE(zip.Open(archive.c_str()));
    std::map<std::string, ZipEntry> entries;
    for (size_t i = 0; i < zip.Count(); ++i) {
        ZipEntry entry;
        ASSERT_TRUE(zip.Entry(i, entry));
        std::string bytes;
        // The bytes are appended because the callback may be given an entry in several pieces;
        // returning true asks for more.
        ASSERT_TRUE(zip.Read(i, [&](const void* data, size_t size) {
            bytes.append(static_cast<const char*>(data), size);
            return true;
        }));
        if (entry.name == "a.txt") {
            EXPECT_EQ(bytes, "alpha");
        }
        if (entry.name == "link") {
            EXPECT_EQ(bytes, "a.txt");
        }
        entries[entry.name] = entry;
    }
    // Four entries from three names: a.txt, sub/, sub/run.sh and link. The folder's name ends in a
    // slash.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries["a.txt"].kind, ZipEntry::Kind::File);
    EXPECT_EQ(entries["sub/"].kind, ZipEntry::Kind::Folder);
    EXPECT_EQ(entries["sub/run.sh"].mode & 0777, 0755u);
    EXPECT_EQ(entries["link"].kind, ZipEntry::Kind::Link);
}

TEST(ZipArchiveTest, MissingOrDamagedArchivesDoNotOpen)
{
    LTestFolder dir;
    ZipArchive zip;
    EXPECT_FALSE(zip.Open((dir / "missing.zip").c_str()));
    // Starts with the signature of a zip entry, so those four bytes alone must not be enough to
    // open it.
    ASSERT_TRUE(WriteTestFile(dir / "bad.zip", "PK\x03\x04 not really a zip archive"));
    EXPECT_FALSE(zip.Open((dir / "bad.zip").c_str()));
    EXPECT_EQ(zip.Count(), 0u);
}
