/*
 * Builds property lists in memory, compares their XML text with the exact text expected, and
 * writes them to disk. One test covers the value kinds, the refused keys and the copying of nested
 * lists; the other covers replacing a file, its permissions and a path that cannot be written. The
 * file test works inside a temporary folder that is deleted with everything in it when the test
 * ends.
 */
#include "LPlist.h"

#include "TempPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// The path stays empty if the folder could not be made. The test asserts on that before using it,
// and the destructor then removes nothing.
struct PrivateFolder {
    std::string path;
    PrivateFolder()
    {
        std::string pattern = testsupport::TempPattern("plist");
        // mkdtemp writes the final name into the pattern itself, so it needs the string's own
        // writable buffer.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~PrivateFolder()
    {
        // The overload with an error code reports failure without throwing, as a destructor must
        // not throw.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    const std::string& Path() const { return path; }
};

TEST(Plist, WritesEveryKindInKeyOrderWithTextEscaped)
{
    LPlist inner;
    ASSERT_TRUE(inner.SetValue("Hour", 14LL));
    LPlist list;
    ASSERT_TRUE(list.SetValue("Label", "job <a & b>"));
    ASSERT_TRUE(list.SetValue("ProgramArguments", LPlist::Array { "/usr/bin/vorndj", "-surveysched" }));
    ASSERT_TRUE(list.SetBool("RunAtLoad", false));
    ASSERT_TRUE(list.SetValue("StartCalendarInterval", inner));
    EXPECT_FALSE(list.SetValue("", "x")) << "an empty key is refused";
    EXPECT_FALSE(list.SetValue(nullptr, 1LL));
    EXPECT_FALSE(list.SetValue("Self", list)) << "a list cannot hold itself";

    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                 "<plist version=\"1.0\">\n"
                                 "<dict>\n"
                                 "\t<key>Label</key>\n"
                                 "\t<string>job &lt;a &amp; b&gt;</string>\n"
                                 "\t<key>ProgramArguments</key>\n"
                                 "\t<array>\n"
                                 "\t\t<string>/usr/bin/vorndj</string>\n"
                                 "\t\t<string>-surveysched</string>\n"
                                 "\t</array>\n"
                                 "\t<key>RunAtLoad</key>\n"
                                 "\t<false/>\n"
                                 "\t<key>StartCalendarInterval</key>\n"
                                 "\t<dict>\n"
                                 "\t\t<key>Hour</key>\n"
                                 "\t\t<integer>14</integer>\n"
                                 "\t</dict>\n"
                                 "</dict>\n"
                                 "</plist>\n";
    // Also shows that the three refused calls above left nothing behind in the list.
    EXPECT_EQ(list.ToXML(), expected);

    // A later change of the inner list does not reach the copy held.
    ASSERT_TRUE(inner.SetValue("Hour", 15LL));
    EXPECT_NE(list.ToXML().find("<integer>14</integer>"), std::string::npos);
    const auto* label = list.GetValue("Label");
    ASSERT_NE(label, nullptr);
    // The value comes back as it was set; the escaping happens only in the XML text.
    EXPECT_EQ(std::get<std::string>(*label), "job <a & b>");
    list.RemoveValue("Label");
    EXPECT_EQ(list.GetValue("Label"), nullptr);
}

TEST(Plist, WriteToFileReplacesWholeFilesReadableByAllAndFailsInAMissingFolder)
{
    PrivateFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path() + "/job.plist";
    LPlist list;
    ASSERT_TRUE(list.SetValue("Label", "one"));
    ASSERT_TRUE(list.WriteToFile(path.c_str()));
    ASSERT_TRUE(list.SetValue("Label", "two"));
    ASSERT_TRUE(list.WriteToFile(path.c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), list.ToXML());
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. 0644 lets the owner write and everyone read.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Missing folders are not created on the way, so the write reports failure.
    const std::string missing = folder.Path() + "/no/such/folder/job.plist";
    EXPECT_FALSE(list.WriteToFile(missing.c_str()));
    EXPECT_FALSE(list.WriteToFile(""));
}

} // namespace
