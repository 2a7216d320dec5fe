// The rules of the open, save and folder choosers without a display: start
// folders, suggested names, filters and their preselection, the save name's
// extension, the filter number in and out, and choices that cannot be used.
// A scripted chooser stands in for the desktop's.
#include "LFileNavigationDialog.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <fnmatch.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Names and patterns as a caller writes them: pairs, then an empty name.
const char kPlaylistFilter[] = "Playlist Files (*.pls;*.m3u;*.xml;*.wpl)\0*.pls;*.m3u;*.xml;*.wpl\0"
                               "PLS Files (*.pls)\0*.pls\0"
                               "M3U Files (*.m3u)\0*.m3u\0"
                               "XML Files (*.xml)\0*.xml\0";
const char kSoundFilter[] = "MP3 (*.mp3)\0*.mp3\0WAV (*.wav)\0*.wav;*.wave\0All Files (*.*)\0*.*\0";
constexpr int kWavFilter = 1;
constexpr int kAllFilesFilter = 2;

constexpr LFileNavigationFlags kOpen = { true, true, false, true };
constexpr LFileNavigationFlags kSave = { false, true, false, true };

// What the scripted chooser saw and answers, one answer per run.
struct Script {
    std::deque<LFileNavigationDialog::Answer> answers;
    std::vector<std::string> shownFolders;
    std::vector<std::string> shownNames;
    std::vector<int> shownFilters;
    std::vector<std::string> refusals;
};
Script* gScript = nullptr;

LFileNavigationDialog::Answer ScriptedChooser(LFileNavigationDialog& dialog, LWindow*)
{
    gScript->shownFolders.emplace_back(dialog.StartFolder());
    gScript->shownNames.emplace_back(dialog.FileName());
    gScript->shownFilters.push_back(dialog.CurrentFilter());
    if (gScript->answers.empty())
        return {};
    LFileNavigationDialog::Answer answer = gScript->answers.front();
    gScript->answers.pop_front();
    return answer;
}

void RecordRefusal(LWindow*, const char* text)
{
    gScript->refusals.emplace_back(text);
}

LFileNavigationDialog::Answer Accept(std::vector<std::string> paths, int filterIndex = -1)
{
    LFileNavigationDialog::Answer answer;
    answer.accepted = true;
    answer.filterIndex = filterIndex;
    for (std::string& path : paths)
        answer.items.push_back({ path, path, true });
    return answer;
}

const char* const kVariables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR" };

// A temporary home whose user-dirs file names "Papers" as the Documents
// folder, and the scripted chooser installed.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = getenv(name);
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        home = folder / "home";
        documents = home + "/Papers";
        music = home + "/Music";
        mkdir(home.c_str(), 0755);
        mkdir(documents.c_str(), 0755);
        mkdir(music.c_str(), 0755);
        mkdir((home + "/.config").c_str(), 0755);
        ASSERT_TRUE(WriteTestFile(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
        ASSERT_TRUE(WriteTestFile(music + "/set.m3u", "#EXTM3U\n"));
        setenv("HOME", home.c_str(), 1);
        gScript = &script;
        LFileNavigationDialog::SetChooser(ScriptedChooser);
        LFileNavigationDialog::SetRefusalNotice(RecordRefusal);
    }
    void TearDown() override
    {
        LFileNavigationDialog::SetChooser(nullptr);
        LFileNavigationDialog::SetRefusalNotice(nullptr);
        gScript = nullptr;
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    LTestFolder folder;
    std::string home, documents, music;
    Script script;
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(FileDialogs, StartFolderIsTheFolderGivenOrTheDocumentsFolder)
{
    struct Case {
        const char* name;
        std::string path;
        std::string folder;
        std::string fileName;
    };
    const Case cases[] = {
        { "an existing folder", music, music, "Untitled.txt" },
        { "a file inside one", music + "/set.m3u", music, "set.m3u" },
        { "a name in a missing folder", home + "/gone/x.wav", documents, "x.wav" },
        { "an empty path", "", documents, "Untitled.txt" },
    };
    for (const Case& c : cases) {
        LFileNavigationDialog dialog(kSave, "Save", c.path.c_str(), nullptr, nullptr);
        EXPECT_EQ(dialog.StartFolder(), c.folder) << c.name;
        EXPECT_EQ(dialog.FileName(), c.fileName) << c.name;
    }
}

TEST_F(FileDialogs, DefaultExtensionGetsItsDotAndRenamesTheSuggestedName)
{
    struct Case {
        const char* given;
        const char* stored;
        const char* name;
    };
    const Case cases[] = {
        { "mp3", ".mp3", "set.mp3" },
        { ".wav", ".wav", "set.wav" },
        { ".*", ".*", "set.m3u" },
        { "", "", "set.m3u" },
    };
    for (const Case& c : cases) {
        LFileNavigationDialog dialog(kSave, "Save", (music + "/set.m3u").c_str(), c.given, nullptr);
        EXPECT_STREQ(dialog.DefaultExtension(), c.stored) << c.given;
        EXPECT_STREQ(dialog.FileName(), c.name) << c.given;
    }
}

TEST_F(FileDialogs, FilterListIsReadInPairsUntilAnEmptyNameOrPatternList)
{
    LFileNavigationDialog dialog(kOpen, "Open", "", nullptr, nullptr);
    dialog.SetFileTypeFilter(kPlaylistFilter, nullptr);
    ASSERT_EQ(dialog.FilterCount(), 4);
    EXPECT_EQ(dialog.FilterName(0), "Playlist Files (*.pls;*.m3u;*.xml;*.wpl)");
    EXPECT_EQ(dialog.FilterPatterns(3), "*.xml");
    // A name without patterns ends the list.
    dialog.SetFileTypeFilter("A\0*.a\0B\0\0C\0*.c\0", nullptr);
    EXPECT_EQ(dialog.FilterCount(), 1);
}

TEST_F(FileDialogs, PreselectedFilterIsTheNumberGivenElseTheFirstMatchingTheDefaultExtension)
{
    struct Case {
        const char* name;
        const char* defaultExtension;
        std::optional<int> number;
        int expected;
    };
    const Case cases[] = {
        { "first match wins", ".xml", std::nullopt, 0 },
        { "number 3", ".xml", 3, 2 },
        { "number 0, no default", nullptr, 0, 0 },
        { "number -4, no default", nullptr, -4, 0 },
        { "number beyond the list", ".m3u", 9, 0 },
        { "no match", ".flac", std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        LFileNavigationDialog dialog(kOpen, "Open", "", c.defaultExtension, nullptr);
        int number = c.number.value_or(0);
        dialog.SetFileTypeFilter(kPlaylistFilter, c.number ? &number : nullptr);
        EXPECT_EQ(dialog.CurrentFilter(), c.expected) << c.name;
    }
    LFileNavigationDialog sounds(kSave, "Save", "", ".wav", nullptr);
    sounds.SetFileTypeFilter(kSoundFilter, nullptr);
    EXPECT_EQ(sounds.CurrentFilter(), kWavFilter);
}

TEST_F(FileDialogs, ExtensionsMatchPatternListsWithoutRegardToCase)
{
    struct Case {
        const char* extension;
        const char* patterns;
        bool matches;
    };
    const Case cases[] = {
        { ".XML", "*.pls;*.m3u;*.xml;*.wpl", true }, { ".xml", "*.XML", true },
        { ".mp4", "*.mp3", false },                 { ".mp3", "*.mp?", true },
        { ".wav", "", false },                      { "", "*.*", false },
        { ".flac", "*.*", true },                   { ".flac", "*", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LFileNavigationDialog::ExtensionMatchesExtensionList(c.extension, c.patterns), c.matches)
            << c.extension << " in " << c.patterns;
}

TEST_F(FileDialogs, ChooserGlobsMatchEveryCaseOfTheirPattern)
{
    EXPECT_EQ(LFileNavigationDialog::CaseInsensitiveGlob("*.mp3"), "*.[mM][pP]3");
    EXPECT_EQ(LFileNavigationDialog::CaseInsensitiveGlob("*.[ab]?"), "*.[aAbB]?");
    const std::string xml = LFileNavigationDialog::CaseInsensitiveGlob("*.xml");
    for (const char* name : { "A.XML", "b.xml", "c.XmL" })
        EXPECT_EQ(fnmatch(xml.c_str(), name, 0), 0) << name;
    EXPECT_NE(fnmatch(xml.c_str(), "A.XMLS", 0), 0);
}

TEST_F(FileDialogs, SaveNameTakesTheExtensionOfTheFilterInUse)
{
    struct Case {
        const char* typed;
        int filter;
        const char* expected;
    };
    const Case cases[] = {
        { "x.mp3", kWavFilter, "x.wav" },    { "x", kWavFilter, "x.wav" },
        { "x.WAVE", kWavFilter, "x.WAVE" },  { "x.mp3", kAllFilesFilter, "x.mp3" },
        { "x", kAllFilesFilter, "x" },
    };
    for (const Case& c : cases) {
        char path[kMaxPathBytes];
        char chosenFolder[kMaxPathBytes];
        strcpy(path, "Untitled.wav");
        strcpy(chosenFolder, music.c_str());
        int number = 1;
        script.answers.push_back(Accept({ documents + "/" + c.typed }, c.filter));
        ASSERT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save", chosenFolder, kSoundFilter, ".mp3",
                                                       &number))
            << c.typed;
        EXPECT_EQ(std::string(path), documents + "/" + c.expected) << c.typed;
        EXPECT_EQ(std::string(chosenFolder), documents) << c.typed;
        EXPECT_EQ(number, c.filter + 1) << c.typed;
    }
}

TEST_F(FileDialogs, PickingAFilterWhileSavingRenamesTheTypedName)
{
    LFileNavigationDialog dialog(kSave, "Save", "", ".mp3", nullptr);
    dialog.SetFileTypeFilter(kSoundFilter, nullptr);
    std::string name = "Mix.mp3";
    dialog.SetPullDownListSelection(kWavFilter, name);
    EXPECT_EQ(name, "Mix.wav");
    dialog.SetPullDownListSelection(kAllFilesFilter, name);
    EXPECT_EQ(name, "Mix.wav");
    EXPECT_EQ(dialog.CurrentFilter(), kAllFilesFilter);
    dialog.SetPullDownListSelection(7, name);
    EXPECT_EQ(dialog.CurrentFilter(), kAllFilesFilter);
}

TEST_F(FileDialogs, FilterNumberComesBackOnOkAndStaysOnCancel)
{
    char path[kMaxPathBytes] = "";
    char chosenFolder[kMaxPathBytes];
    strcpy(chosenFolder, music.c_str());
    int number = 1;
    script.answers.push_back(Accept({ music + "/set.m3u" }, 2));
    ASSERT_TRUE(LFile::BrowseReadFilePath(nullptr, path, "Open", chosenFolder, kPlaylistFilter, ".xml", nullptr,
                                          &number));
    EXPECT_EQ(std::string(path), music + "/set.m3u");
    EXPECT_EQ(std::string(chosenFolder), music);
    EXPECT_EQ(number, 3);

    // Cancel: nothing changes, not even the path that chose the start folder.
    script.answers.push_back({});
    EXPECT_FALSE(LFile::BrowseReadFilePath(nullptr, path, "Open", chosenFolder, kPlaylistFilter, ".xml", nullptr,
                                           &number));
    EXPECT_EQ(std::string(path), music + "/set.m3u");
    EXPECT_EQ(std::string(chosenFolder), music);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(script.shownFolders.back(), music) << "a given file starts the chooser in its folder";
    EXPECT_EQ(script.shownFilters.back(), 2);
}

TEST_F(FileDialogs, SeveralFilesComeBackInOrderWithTheFirstOnesFolder)
{
    mkdir((home + "/Other").c_str(), 0755);
    LFile::BrowseMultiplePaths paths = { "stale" };
    char chosenFolder[kMaxPathBytes] = "";
    script.answers.push_back(Accept({ home + "/Other/b.wav", music + "/a.wav" }));
    ASSERT_TRUE(LFile::BrowseMultipleReadFiles(nullptr, paths, "Add", chosenFolder, kSoundFilter, nullptr, nullptr));
    EXPECT_EQ(paths, (LFile::BrowseMultiplePaths{ home + "/Other/b.wav", music + "/a.wav" }));
    EXPECT_EQ(std::string(chosenFolder), home + "/Other");
}

TEST_F(FileDialogs, ChosenFolderIsTheFolderItself)
{
    char chosenFolder[kMaxPathBytes] = "";
    script.answers.push_back(Accept({ music }));
    ASSERT_TRUE(LFile::BrowseFolder(nullptr, chosenFolder, "Music folder", nullptr));
    EXPECT_EQ(std::string(chosenFolder), music);
    EXPECT_EQ(script.shownFolders.back(), documents);
}

TEST_F(FileDialogs, PathsThatDoNotFitOrAreNotLocalAreRefusedAndTheChooserShownAgain)
{
    const std::string longName = std::string(300, 'n') + ".wav";
    LFileNavigationDialog::Answer remote = Accept({ "" });
    remote.items[0] = { "", "sftp://host/set.m3u", false };
    struct Case {
        const char* name;
        LFileNavigationDialog::Answer answer;
        const char* says;
    };
    const Case cases[] = {
        { "a 300-byte name", Accept({ music + "/" + longName }), "bytes long" },
        { "a remote file", remote, "\"sftp://host/set.m3u\" is not a file on this computer" },
        { "a second item too long", Accept({ music + "/set.m3u", music + "/" + longName }), "bytes long" },
    };
    for (const Case& c : cases) {
        script = {};
        script.answers.push_back(c.answer);
        script.answers.push_back({}); // then Cancel
        LFile::BrowseMultiplePaths paths = { "kept" };
        char chosenFolder[kMaxPathBytes];
        strcpy(chosenFolder, home.c_str());
        EXPECT_FALSE(LFile::BrowseMultipleReadFiles(nullptr, paths, "Open", chosenFolder, kSoundFilter, nullptr,
                                                    nullptr))
            << c.name;
        ASSERT_EQ(script.refusals.size(), 1u) << c.name;
        EXPECT_NE(script.refusals[0].find(c.says), std::string::npos) << c.name << ": " << script.refusals[0];
        EXPECT_EQ(script.shownFolders.size(), 2u) << c.name;
        EXPECT_EQ(paths, LFile::BrowseMultiplePaths{ "kept" }) << c.name;
        EXPECT_EQ(std::string(chosenFolder), home) << c.name;
    }
}

TEST_F(FileDialogs, SavedPathThatWouldNotFitAfterTheFilterExtensionIsRefused)
{
    // 259 bytes as typed; the filter's ".wav" in place of ".m" makes 261.
    std::string typed = documents + "/";
    typed += std::string(kMaxPathChars - typed.size() - 2, 'n') + ".m";
    ASSERT_EQ(typed.size(), kMaxPathChars);
    script.answers.push_back(Accept({ typed }, kWavFilter));
    char path[kMaxPathBytes] = "Mix.wav";
    char chosenFolder[kMaxPathBytes] = "";
    EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save", chosenFolder, kSoundFilter, ".wav"));
    ASSERT_EQ(script.refusals.size(), 1u);
    EXPECT_STREQ(path, "Mix.wav");
}

TEST_F(FileDialogs, FilterExtensionLeadingToAnExistingFileAsksAgainBeforeReplacingIt)
{
    ASSERT_TRUE(WriteTestFile(documents + "/Mix.wav", "RIFF"));
    script.answers.push_back(Accept({ documents + "/Mix.mp3" }, kWavFilter));
    script.answers.push_back(Accept({ documents + "/Mix.wav" }, kWavFilter)); // confirmed by the chooser
    char path[kMaxPathBytes] = "Mix.mp3";
    char chosenFolder[kMaxPathBytes] = "";
    ASSERT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save", chosenFolder, kSoundFilter, ".mp3"));
    ASSERT_EQ(script.refusals.size(), 1u);
    EXPECT_NE(script.refusals[0].find("\"Mix.wav\" already exists"), std::string::npos);
    EXPECT_EQ(script.shownNames.back(), "Mix.wav") << "shown again with the name it would replace";
    EXPECT_EQ(std::string(path), documents + "/Mix.wav");
}

TEST_F(FileDialogs, WithoutAChooserNothingIsChosenAndNothingChanges)
{
    LFileNavigationDialog::SetChooser(nullptr);
    char path[kMaxPathBytes] = "a.wav";
    char chosenFolder[kMaxPathBytes] = "/x";
    EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save", chosenFolder, kSoundFilter, ".wav"));
    EXPECT_STREQ(path, "a.wav");
    EXPECT_STREQ(chosenFolder, "/x");
}

} // namespace

// Return on a typed folder path, where files are asked for, opens that folder
// in the chooser: no refusal, no empty answer, and the file chosen there
// comes back. A folder chooser still takes the folder itself.
TEST_F(FileDialogs, AFolderAnsweredForFilesIsOpenedInTheChooser)
{
    mkdir((music + "/Crate").c_str(), 0755);
    LFile::BrowseMultiplePaths paths;
    char chosenFolder[kMaxPathBytes] = "";
    script.answers.push_back(Accept({ music + "/Crate" }));
    script.answers.push_back(Accept({ music + "/Crate/a.wav" }));
    ASSERT_TRUE(LFile::BrowseMultipleReadFiles(nullptr, paths, "Add", chosenFolder, kSoundFilter, nullptr, nullptr));
    EXPECT_EQ(paths, (LFile::BrowseMultiplePaths{ music + "/Crate/a.wav" }));
    ASSERT_EQ(script.shownFolders.size(), 2u);
    EXPECT_EQ(script.shownFolders[1], music + "/Crate");
    EXPECT_TRUE(script.refusals.empty());

    char path[kMaxPathBytes] = "";
    script.answers.push_back(Accept({ music }));
    script.answers.push_back({});
    EXPECT_FALSE(LFile::BrowseReadFilePath(nullptr, path, "Open", chosenFolder, kSoundFilter, ".wav", nullptr));
    EXPECT_EQ(script.shownFolders.back(), music);
    EXPECT_STREQ(path, "");

    char folder[kMaxPathBytes] = "";
    script.answers.push_back(Accept({ music + "/Crate" }));
    ASSERT_TRUE(LFile::BrowseFolder(nullptr, folder, "Find Music Folder", "Load"));
    EXPECT_EQ(std::string(folder), music + "/Crate");
}
