/*
 * Checks the static path helpers and the wildcard matcher of LFile, mostly by running tables of
 * inputs against expected strings. Four small wrappers give the splitting calls a stack buffer of
 * kMaxPathBytes and hand the text back as a std::string, so the tables can be compared by value.
 * Other tests call the joining, escaping and name-cleaning functions directly and push them past
 * kMaxPathChars, where output must be cut and still end in a zero. The last tests cover matching
 * rules and the cost of a pattern with many stars.
 */
#include "LFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase
{
    const char* path;
    const char* expected;
};

// Besides the text, this checks that the returned count equals the length of what was written, so
// every row that goes through it tests both.
std::string Folder(const char* path)
{
    char out[kMaxPathBytes];
    size_t n = LFile::_GetFolderFromPath(out, path);
    EXPECT_EQ(n, strlen(out));
    return out;
}

std::string File(const char* path)
{
    char out[kMaxPathBytes];
    size_t n = LFile::_GetFileFromPath(out, path);
    EXPECT_EQ(n, strlen(out));
    return out;
}

std::string Name(const char* path)
{
    char out[kMaxPathBytes];
    LFile::_GetFileNameFromPath(out, path);
    return out;
}

std::string Extension(const char* path)
{
    char out[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(out, path);
    return out;
}

} // namespace

TEST(PathGrammar, FolderPart)
{
    // The cut is made at the last separator of either kind, so "/a/b/" gives "/a/b" and "a/b\c"
    // gives "a/b". A slash at the very start is kept as the root, while a leading backslash is not
    // a root and leaves an empty folder.
    const PathCase cases[] = {
        {"/file", "/"},         {"file", ""},         {"/a/b/", "/a/b"},   {"/a/b/c.mp3", "/a/b"},
        {"C:\\x\\y.wav", "C:\\x"}, {"a/b\\c", "a/b"}, {"", ""},            {"/", "/"},
        {"\\file", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(Folder(c.path), c.expected) << c.path;
}

TEST(PathGrammar, FileNameAndExtension)
{
    struct Case
    {
        const char* path;
        const char* file;
        const char* name;
        const char* extension;
    };
    // For ".profile" the name and the extension are both the whole file part, so joining the two
    // would double it. A dot in a folder, as in "/x.y/song", starts no extension, and a trailing
    // dot is an extension of its own.
    const Case cases[] = {
        {"/x/.profile", ".profile", ".profile", ".profile"},
        {"/x/a.b.c", "a.b.c", "a.b", ".c"},
        {"/x.y/song", "song", "song", ""},
        {"song.mp3", "song.mp3", "song", ".mp3"},
        {"/a/b/", "", "", ""},
        {"c:\\m\\t.WAV", "t.WAV", "t", ".WAV"},
        {"/x/trailing.", "trailing.", "trailing", "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File(c.path), c.file) << c.path;
        EXPECT_EQ(Name(c.path), c.name) << c.path;
        EXPECT_EQ(Extension(c.path), c.extension) << c.path;
    }
}

TEST(PathGrammar, ApplyNewExtension)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // A dot right after a separator starts an extension, so "/x/.hidden" loses its whole name. A
    // dot as the first character of the path does not, so ".hidden" keeps its text and gets ".wav"
    // added.
    const Case cases[] = {
        {"/x/song.mp3", ".wav", "/x/song.wav"},
        {"/x.y/song", ".wav", "/x.y/song.wav"},
        {"/x/.hidden", ".wav", "/x/.wav"},
        {".hidden", ".wav", ".hidden.wav"},
        {"/t/Temp1.wav", ".lck", "/t/Temp1.lck"},
        {"a.b.c", ".clpi", "a.b.clpi"},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        size_t n = LFile::_ApplyNewFileExtension(out, c.path, c.extension);
        EXPECT_STREQ(out, c.expected) << c.path;
        // The count is the length of the whole path, unlike _MakeFilePath, which counts just what
        // follows the folder.
        EXPECT_EQ(n, strlen(c.expected));
    }
}

TEST(PathGrammar, ApplyNewExtensionNeverPassesTheLimit)
{
    // The path already fills the limit, so not one character of ".wav" fits and the count stays at
    // the limit.
    std::string full(kMaxPathChars, 'a');
    char out[kMaxPathBytes];
    EXPECT_EQ(LFile::_ApplyNewFileExtension(out, full.c_str(), ".wav"), kMaxPathChars);
    EXPECT_EQ(std::string(out), full);

    // Two characters are free, so the extension is cut to ".w" and not dropped as a whole.
    std::string nearly = std::string(kMaxPathChars - 2, 'a');
    LFile::_ApplyNewFileExtension(out, nearly.c_str(), ".wav");
    EXPECT_EQ(std::string(out), nearly + ".w");
}

TEST(PathGrammar, MakeFilePath)
{
    struct Case
    {
        const char* folder;
        const char* name;
        const char* extension;
        const char* expected;
    };
    // A separator is put in only when the folder is not empty and does not already end in a slash
    // or backslash.
    const Case cases[] = {
        {"/a/", "b", "", "/a/b"},  {"/a", "b", ".wav", "/a/b.wav"}, {"", "b", "", "b"},
        {"c:\\x\\", "y", "", "c:\\x\\y"}, {"/", "etc", "", "/etc"},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        size_t n = LFile::_MakeFilePath(out, c.folder, c.name, c.extension);
        EXPECT_STREQ(out, c.expected);
        // The folder and the added separator are left out of the count: "/a", "b" and ".wav" give
        // the 8 characters "/a/b.wav" but a count of 5.
        EXPECT_EQ(n, strlen(c.name) + strlen(c.extension));
    }
}

TEST(PathGrammar, MakeFilePathIntoTheFoldersOwnBuffer)
{
    // Output and folder are the same memory here, so the function must not clear or overwrite the
    // output before it has used the folder.
    char buffer[kMaxPathBytes] = "/music/set";
    LFile::_MakeFilePath(buffer, buffer, "track", ".mp3");
    EXPECT_STREQ(buffer, "/music/set/track.mp3");
}

TEST(PathGrammar, MakeFilePathCutsAtTheLimit)
{
    // The folder is cut to 258 characters to leave room for the separator, which then fills the
    // limit; name and extension get nothing.
    std::string folder(300, 'f');
    char out[kMaxPathBytes];
    LFile::_MakeFilePath(out, folder.c_str(), "name", ".ext");
    EXPECT_EQ(strlen(out), kMaxPathChars);
    EXPECT_EQ(std::string(out), std::string(kMaxPathChars - 1, 'f') + "/");
}

TEST(PathGrammar, MakeAbsoluteFilePath)
{
    struct Case
    {
        const char* folder;
        const char* relative;
        const char* extension;
        const char* expected;
    };
    // Leading "./" steps vanish and each "../" removes one folder: "/a/b/c" with "./../.././x"
    // goes to "/a/b", then "/a", and ends as "/a/x.wav". With no parent left, as for "/" or "m",
    // the step stays in the text. A leading separator, a scheme or a drive makes the folder
    // ignored, but a colon after a slash does not.
    const Case cases[] = {
        {"/m/list", "../x.mp3", "", "/m/x.mp3"},
        {"/m/a", "../x", "", "/m/x"},
        {"/m/list", "./x", "", "/m/list/x"},
        {"/m/list", "/abs/x", "", "/abs/x"},
        {"/m/list", "\\abs\\x", "", "\\abs\\x"},
        {"/m/list", "http://host/x.mp3", "", "http://host/x.mp3"},
        {"/m/list", "C:\\music\\x.mp3", "", "C:\\music\\x.mp3"},
        {"/m/list", "a/b:c", "", "/m/list/a/b:c"},
        {"/m/list/", "../x", "", "/m/x"},
        {"/m", "../x", "", "/x"},
        {"/", "../x", "", "/../x"},
        {"m", "../x", "", "m/../x"},
        {"/a/b/c", "./../.././x", ".wav", "/a/x.wav"},
        {"/m/list", "x", ".wav", "/m/list/x.wav"},
        {"/m/list", "/abs/x", ".wav", "/abs/x.wav"},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        LFile::MakeAbsoluteFilePath(out, c.folder, c.relative, c.extension);
        EXPECT_STREQ(out, c.expected) << c.folder << " + " << c.relative;
    }
}

TEST(PathGrammar, EscapeFilePath)
{
    char out[kMaxPathBytes];
    // The source comes first and the output second, the reverse of the splitting calls. Double
    // quote, backtick, dollar and backslash get a backslash; space and single quote need none
    // inside double quotes.
    LFile::EscapeFilePath("/a\"b`c$d\\e f'g", out);
    EXPECT_STREQ(out, "/a\\\"b\\`c\\$d\\\\e f'g");
}

TEST(PathGrammar, EscapeFilePathNeverEndsWithALoneBackslash)
{
    // 258 plain characters, then a character that needs an escape: the pair
    // does not fit, and a lone backslash would swallow the closing quote.
    std::string path = std::string(kMaxPathChars - 1, 'a') + "$tail";
    char out[kMaxPathBytes];
    LFile::EscapeFilePath(path.c_str(), out);
    // Output ends at the pair that does not fit. The "t" of "tail" would have fitted in the free
    // place, but must not move up.
    EXPECT_EQ(std::string(out), std::string(kMaxPathChars - 1, 'a'));
}

TEST(PathGrammar, PreprocessName)
{
    struct Case
    {
        const char* name;
        const char* expected;
        bool result;
    };
    // Separators, wildcards, quotes and control characters are removed. The result is false when
    // nothing is left or when the name is "." or "..", which mean folders. Bytes of UTF-8 letters
    // are negative where char is signed and must not be taken for control characters.
    const Case cases[] = {
        {"My \"Mix\": 1/2?", "My Mix 12", true},
        {"*/:<>?\\|\"", "", false},
        {"tab\there\x01", "tabhere", true},
        {"..", "", false},
        {".", "", false},
        {"...", "...", true},
        {"Café – Ünïcode", "Café – Ünïcode", true},
    };
    for (const Case& c : cases) {
        char out[kMaxPathBytes];
        EXPECT_EQ(LFile::PreprocessName(c.name, out), c.result) << c.name;
        EXPECT_STREQ(out, c.expected);
    }
    std::string longName(400, 'n');
    char out[kMaxPathBytes];
    EXPECT_TRUE(LFile::PreprocessName(longName.c_str(), out));
    EXPECT_EQ(strlen(out), kMaxPathChars);
}

TEST(PathGrammar, LongComponentsAreCutNotOverrun)
{
    // The last component has 504 characters. Its extension must be found in the path itself, since
    // a copy cut to the limit would have lost ".mp3".
    std::string path = "/x/" + std::string(500, 'z') + ".mp3";
    char out[kMaxPathBytes];
    EXPECT_EQ(LFile::_GetFileFromPath(out, path.c_str()), kMaxPathChars);
    LFile::_GetFileExtensionFromPath(out, path.c_str());
    EXPECT_STREQ(out, ".mp3");
    EXPECT_EQ(LFile::_GetFolderFromPath(out, path.c_str()), 2u);
}

TEST(Wildcards, IsMatch)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    };
    // A star may match nothing, a question mark needs exactly one character, and "*.*" requires a
    // real dot. Case counts, and a star in the name is an ordinary character.
    const Case cases[] = {
        {"*.mp3", "song.mp3", true}, {"a?c", "abc", true},      {"a?c", "ac", false},
        {"*", "", true},             {"*.*", "nodot", false},   {"", "", true},
        {"", "a", false},            {"*.mp3", "song.mp3x", false}, {"s*g*.mp3", "song.mp3", true},
        {"**", "x", true},           {"a*", "a", true},         {"*a", "b", false},
        {"???", "ab", false},        {"*b", "*b", true},        {"*", "*b", true},
        {"abc", "ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LFile::IsMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(Wildcards, ManyStarsStayFast)
{
    // The name has no "b", so the match must fail. A matcher that goes back to every earlier star
    // would try an enormous number of splits, and the test would seem to hang.
    std::string name(250, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    pattern += "b";
    EXPECT_FALSE(LFile::IsMatch(pattern.c_str(), name.c_str()));
}
