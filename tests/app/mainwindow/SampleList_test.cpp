// The sample list: its file byte for byte, damaged files, and the real main
// window adding clips from list files, files, folders and drops, with the
// 32-clip limit, and keeping the file written.
#include "DJConsole.h"
#include "FileConversion.h"
#include "LDragDropHandler.h"
#include "LProduct.h"
#include "LUserSetting.h"
#include "MainSampleList.h"
#include "VFloatingSoundClipWindow.h"
#include "VSoundClipItem.h"
#include "SoundClip.h"
#include "support/DroppedFiles.h"
#include "support/FileText.h"
#include "support/LoadTestWindow.h"
#include "support/RowsOnThePads.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests the sample list at two levels: samplelist's functions on plain files in a temporary
// folder, then a real main window whose list file is moved to a temporary folder through a
// setting. The window reads that file as it starts, so a fixture must have the setting and any
// starting text in place before the base SetUp opens it; adding a clip, renaming it and quitting
// write the file again. Item builds the XML entries for both levels and puts the path in
// unescaped, which lets a test plant a broken entity.
std::string Item(const std::string& path, const char* extra = "")
{
    return "\t<samplebankitem>\n\t\t<path>" + path + "</path>\n" + extra + "\t</samplebankitem>\n\n";
}

class SampleListFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("samplelist");
        // mkdtemp fills in the pattern's placeholder in place, so the folder's name is known only
        // after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string folder;
};

TEST_F(SampleListFile, WritesTheExactLayoutAndReadsItBack)
{
    SoundClipList clips;
    auto* clip = new SoundClip;
    clip->path = "/music/a & b.wav";
    clip->title = "a & <b>";
    clip->loop = true;
    clip->volume = LdB<signed char>(-6);
    clip->bpm = 128;
    // Written as 500 below: the offset of 1000 divided by the rate of 2.0.
    clip->firstBeatOffset = 1000;
    clip->rate = 2.0;
    ASSERT_TRUE(clips.Add(clip));
    // Compared byte for byte, including the last field, which is followed by a tab and the closing
    // tag with no line break between them.
    const std::string expected = "<samplelist>\n\n"
                                 "\t<samplebankitem>\n"
                                 "\t\t<path>/music/a &amp; b.wav</path>\n"
                                 "\t\t<name>a &amp; &lt;b&gt;</name>\n"
                                 "\t\t<id>0</id>\n"
                                 "\t\t<loop>true</loop>\n"
                                 "\t\t<volume>-6</volume>\n"
                                 "\t\t<bpm>128.00</bpm>\n"
                                 "\t\t<beatoffset>500</beatoffset>\t</samplebankitem>\n\n"
                                 "</samplelist>\n";
    const std::string path = folder + "/samplelibrary.xml";
    std::string error;
    ASSERT_TRUE(samplelist::Write(path.c_str(), clips, error)) << error;
    EXPECT_EQ(ReadAll(path), expected);
    std::vector<samplelist::Entry> entries;
    // Reading must undo the escaping: &amp;, &lt; and &gt; come back as the plain characters.
    ASSERT_EQ(samplelist::Read(path.c_str(), entries, error), samplelist::ReadResult::kRead) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "/music/a & b.wav");
    EXPECT_EQ(entries[0].name, "a & <b>");
    EXPECT_TRUE(entries[0].loop);
    EXPECT_EQ(entries[0].volume, -6);
    EXPECT_DOUBLE_EQ(entries[0].bpm, 128.0);
    EXPECT_EQ(entries[0].offset, 500);
}

TEST_F(SampleListFile, ReadsFieldsAsTheFormSays)
{
    const std::string path = folder + "/list.xml";
    // The volume 250 does not fit a signed byte and becomes 250 - 256 = -6. "True" with a capital
    // is not taken as true, and the second item gives loop twice to show which one wins.
    WriteAll(path, "<samplelist>\n" + Item("/x.wav", "\t\t<loop>True</loop>\n\t\t<id>7</id>\n\t\t<volume>250</volume>\n") +
                       Item("/y.wav", "\t\t<loop>false</loop>\n\t\t<loop>true</loop>\n") + "</samplelist>\n");
    std::vector<samplelist::Entry> entries;
    std::string error;
    ASSERT_EQ(samplelist::Read(path.c_str(), entries, error), samplelist::ReadResult::kRead) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].loop) << "only \"true\" turns looping on";
    EXPECT_EQ(entries[0].volume, -6) << "the low 8 bits, signed";
    EXPECT_TRUE(entries[1].loop) << "the last of a repeated element counts";
}

TEST_F(SampleListFile, DamagedFilesAreRefusedWithAReason)
{
    const std::string whole = "<samplelist>\n" + Item("/x.wav") + "</samplelist>\n";
    struct Case {
        const char* name;
        std::string text;
        samplelist::ReadResult expected;
    };
    // Half of the 87 characters is 43, which ends inside the path at "/x.w". The second case holds
    // a complete item and lacks only the closing root tag, so a reader that merely collects items
    // would miss the damage. The binary text needs its explicit length, as its leading zero byte
    // would otherwise end the string at once. Well-formed XML with another root is kNoList, not
    // damage.
    const Case cases[] = {
        { "truncated", whole.substr(0, whole.size() / 2), samplelist::ReadResult::kDamaged },
        { "cut after an item", whole.substr(0, whole.find("</samplelist>")), samplelist::ReadResult::kDamaged },
        { "doctype", "<!DOCTYPE samplelist [<!ENTITY a \"aaaa\">]>\n" + whole, samplelist::ReadResult::kDamaged },
        { "unknown entity", "<samplelist>" + Item("/&boom;.wav") + "</samplelist>", samplelist::ReadResult::kDamaged },
        { "binary", std::string("\x00\x01\x02 not xml", 12), samplelist::ReadResult::kDamaged },
        { "other xml", "<library><item/></library>\n", samplelist::ReadResult::kNoList },
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name + ".xml";
        WriteAll(path, c.text);
        std::vector<samplelist::Entry> entries;
        std::string error;
        EXPECT_EQ(samplelist::Read(path.c_str(), entries, error), c.expected) << c.name;
        // A reason is required only for damage; kNoList may leave the text empty.
        if (c.expected == samplelist::ReadResult::kDamaged) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    std::vector<samplelist::Entry> entries;
    std::string error;
    // A missing file counts as kDamaged too, not as kNoList.
    EXPECT_EQ(samplelist::Read((folder + "/missing.xml").c_str(), entries, error), samplelist::ReadResult::kDamaged);
}

TEST_F(SampleListFile, FolderWalksSkipHiddenMacAndLinkedFolders)
{
    std::filesystem::create_directories(folder + "/sub");
    std::filesystem::create_directories(folder + "/__MACOSX");
    // Three of these count: a.wav, b.WAV and c.aif, so the extension's case does not matter and
    // subfolders are searched.
    for (const char* name : { "sub/a.wav", "sub/b.WAV", "sub/c.aif", "__MACOSX/d.wav", ".e.wav", "f.txt" })
        WriteAll(folder + "/" + name, "x");
    // The link leads back to the folder itself, so a walk that followed it would meet the same
    // files again.
    std::filesystem::create_directory_symlink(folder, folder + "/loop");
    EXPECT_EQ(samplelist::CountClipFiles(folder), 3);
}

TEST_F(SampleListFile, DownloadedNamesAndMovesAcrossFileSystems)
{
    // An empty result means refused. The backslash is turned down as well, although Linux allows
    // it in a file name.
    for (const char* refused : { "", ".", "..", "../x.wav", "a/b.wav", "a\\b.wav" })
        EXPECT_EQ(samplelist::SafeBaseName(refused), "") << refused;
    EXPECT_EQ(samplelist::SafeBaseName("kick.wav"), "kick.wav");

    const std::string from = folder + "/download.wav", to = folder + "/moved.wav";
    WriteAll(from, "RIFF data");
    // Stands in for rename and fails with EXDEV, as a move to another file system does, so
    // MoveFile has to copy the data instead.
    samplelist::SetRenameFunction([](const char*, const char*) {
        errno = EXDEV;
        return -1;
    });
    std::string error;
    const bool moved = samplelist::MoveFile(from.c_str(), to.c_str(), error);
    // Reset before the assertion, which leaves the test on failure and would let the failing
    // rename reach later tests.
    samplelist::SetRenameFunction(nullptr);
    ASSERT_TRUE(moved) << error;
    EXPECT_EQ(ReadAll(to), "RIFF data");
    EXPECT_FALSE(std::filesystem::exists(from)) << "the source goes after the copy";
}

// The real main window with its sample list file in the test's folder.
class SampleListWindow : public LoadTestFixture {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("samplelib");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        libraryFolder = pattern;
        // Set before the base SetUp opens the window, which would otherwise use the list at its
        // usual place.
        LUserSettingSetString("Settings", "SampleLibraryPath", libraryFolder.c_str());
        listPath = libraryFolder + "/samplelibrary.xml";
        // With no starting text the file is not created, and the window starts without a list.
        if (!startList.empty())
            WriteAll(listPath, startList);
        LoadTestFixture::SetUp();
    }
    void TearDown() override
    {
        // The window goes first, while the folder and the setting still exist, because a quitting
        // window writes its list there.
        LoadTestFixture::TearDown();
        LUserSettingDeleteItem("Settings", "SampleLibraryPath");
        std::filesystem::remove_all(libraryFolder);
    }
    MainSampleList& Samples() { return main.GetSampleList(); }
    SoundClipList& Clips() { return main.GetConsole().GetSoundClips(); }
    int Alerts(const char* caption)
    {
        int n = 0;
        // Compares the whole caption; the count runs over the entire test and is not reset between
        // steps.
        for (const std::string& a : main.alerts)
            n += a == caption;
        return n;
    }

    // A derived fixture fills this in before calling SampleListWindow::SetUp; later it has no
    // effect on the file.
    std::string startList;
    std::string libraryFolder, listPath;
};

TEST_F(SampleListWindow, FortyItemsGiveThirtyTwoClipsAndEightLimitNotes)
{
    std::string list = "<samplelist>\n";
    // None of these files is created, so the limit is reached by the entries alone.
    for (int i = 0; i < 40; ++i)
        list += Item(folder + "/clip" + std::to_string(i) + ".wav");
    list += "</samplelist>\n";
    const std::string path = folder + "/forty.xml";
    WriteAll(path, list);
    int count = 0;
    ASSERT_TRUE(Samples().LoadSoundClipXml(path.c_str(), count, nullptr));
    // The count is of items read, not of clips added: 40 read, 32 kept, and one alert for each of
    // the other 8.
    EXPECT_EQ(count, 40);
    EXPECT_EQ(Clips().Count(), 32);
    EXPECT_EQ(Alerts("Limit Reached"), 8);
}

TEST_F(SampleListWindow, AddedFilesBecomeClipsAndTheListIsWrittenAtOnce)
{
    const std::string tone = MakeTone("beat.wav", 440, 1);
    ASSERT_TRUE(Samples().AddClip(tone.c_str()));
    EXPECT_EQ(Clips().Count(), 1);
    // Nothing here asks for a save, so the path can be in the file only because AddClip wrote it.
    EXPECT_NE(ReadAll(listPath).find("<path>" + tone + "</path>"), std::string::npos) << "written after the add";
    EXPECT_FALSE(Samples().AddClip(tone.c_str())) << "a duplicate";
    EXPECT_EQ(Clips().Count(), 1);
    // The message may be on show or still waiting behind another one; both are accepted.
    EXPECT_TRUE(main.GetInfoBarQueue().IsRowShown(8) || main.GetInfoBarQueue().IsQueued(8)) << "message 8";
    // The clip is picked by its path, and the new name is saved at once, escaped in the file.
    Samples().CmSetClipName(tone.c_str(), "Kick & Snare");
    EXPECT_NE(ReadAll(listPath).find("<name>Kick &amp; Snare</name>"), std::string::npos);

    // An AIFF with an upper-case extension plays from its cached WAV copy.
    const std::string aiff = MakeTone("beat.AIF", 660, 1);
    ASSERT_TRUE(Samples().AddClip(aiff.c_str()));
    char cached[kMaxPathBytes] = "";
    FileConversion::MakeCachedPath(cached, aiff.c_str());
    ASSERT_EQ(Clips().Count(), 2);
    // The clip holds the path of the cached copy, while its title is the original file's name
    // without the extension.
    EXPECT_EQ(Clips().Get(1)->path, cached);
    EXPECT_EQ(Clips().Get(1)->title, "beat");

    const std::string m3u = folder + "/clips.m3u";
    std::string error;
    ASSERT_TRUE(Samples().ExportSampleList(m3u.c_str(), error)) << error;
    const std::string exported = ReadAll(m3u);
    EXPECT_NE(exported.find("beat.wav"), std::string::npos);
    EXPECT_EQ(exported.find("Kick"), std::string::npos) << "paths only";
    // The form follows from the extension: .m3u is written, .txt is refused with a reason.
    EXPECT_FALSE(Samples().ExportSampleList((folder + "/clips.txt").c_str(), error)) << "an unknown form is refused";
    EXPECT_FALSE(error.empty());
}

TEST_F(SampleListWindow, DropsAddClipFilesAndFolders)
{
    const std::string text = folder + "/notes.txt";
    WriteAll(text, "not audio");
    LDroppedFileData onlyText = DroppedFiles({ text });
    Samples().EvFilesDroppedOnSoundCliplist(onlyText);
    EXPECT_EQ(Clips().Count(), 0);
    EXPECT_EQ(Alerts(LProductName()), 1) << "the invalid-extension alert";

    const std::string wav = MakeTone("one.wav", 440, 1);
    // One usable file among the dropped ones is enough to suppress the alert, so the alert count
    // stays at the 1 from the first drop.
    LDroppedFileData mixed = DroppedFiles({ text, wav });
    Samples().EvFilesDroppedOnSoundCliplist(mixed);
    EXPECT_EQ(Clips().Count(), 1);
    EXPECT_EQ(Alerts(LProductName()), 1) << "no alert when something was added";

    std::filesystem::create_directories(folder + "/pack/sub");
    std::filesystem::create_directories(folder + "/pack/__MACOSX");
    // The copies have the same contents under different paths and all become clips, so a duplicate
    // is judged by path and not by sound.
    for (const char* name : { "a", "b", "c" })
        std::filesystem::copy_file(wav, folder + "/pack/sub/" + name + ".wav");
    std::filesystem::copy_file(wav, folder + "/pack/__MACOSX/d.wav");
    std::filesystem::copy_file(wav, folder + "/pack/.e.wav");
    LDroppedFileData pack = DroppedFiles({ folder + "/pack" });
    Samples().EvFilesDroppedOnSoundCliplist(pack);
    // The one clip from before plus a, b and c from the subfolder; the files in __MACOSX and the
    // hidden one are left out.
    EXPECT_EQ(Clips().Count(), 4);
}

TEST_F(SampleListWindow, LibraryRowsDroppedOnThePadsBecomeClipsNamedByTitle)
{
    const std::string wav = MakeTone("row.wav", 440, 1);
    AddTrack(wav, wav, "Row Title", "0.0");
    // An ASSERT inside the helper returns only from the helper; this wrapper stops the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(DropAllRowsOnThePads(main));
    ASSERT_EQ(Clips().Count(), 1);
    // The title comes from the library row; the file's own name would have given "row".
    EXPECT_EQ(Clips().Get(0ul)->title, "Row Title");
    EXPECT_NE(ReadAll(listPath).find("<name>Row Title</name>"), std::string::npos);
}

TEST_F(SampleListWindow, PadsMoveBetweenTheTabAndTheFloatingWindow)
{
    const std::string wav = MakeTone("moving.wav", 440, 1);
    ASSERT_TRUE(Samples().AddClip(wav.c_str()));
    // Set directly on the pad, so the check in the floating window shows that the switch's state
    // moves along with the row.
    main.GetSoundClipList().GetSoundClip(0)->bLoop = true; // as its switch shows after a click
    main.SendCommand(MainDialog::kCmdUndockSamples);
    // The window's visibility is awaited by running the main loop, not read straight after the
    // command.
    ASSERT_TRUE(RunLoopUntil([&] { return main.GetFloatingSamples().IsWindowVisible(); }));
    ASSERT_EQ(main.GetFloatingSamples().GetSoundClipList().GetRowCount(), 1);
    EXPECT_TRUE(main.GetFloatingSamples().GetSoundClipList().GetSoundClip(0)->bLoop);
    main.SendCommand(MainDialog::kCmdDockSamples);
    ASSERT_TRUE(RunLoopUntil([&] { return !main.GetFloatingSamples().IsWindowVisible(); }));
    EXPECT_EQ(main.GetSoundClipList().GetRowCount(), 1);
}

class DamagedSampleListWindow : public SampleListWindow {
protected:
    void SetUp() override
    {
        // Breaks off inside the closing path tag, so the start finds a damaged list. It must be
        // assigned before the base SetUp, which writes it to disk.
        startList = "<samplelist>\n\t<samplebankitem>\n\t\t<path>/x.wav</pa";
        SampleListWindow::SetUp();
    }
};

TEST_F(DamagedSampleListWindow, IsNotWrittenOverInThatRun)
{
    EXPECT_EQ(Clips().Count(), 0);
    EXPECT_FALSE(Samples().IsWritable());
    // The refusal is reported as false, so a caller can tell that nothing was written.
    EXPECT_FALSE(Samples().SaveSoundClipLibrary());
    main.Quit();
    // The test has already quit the window itself, so the fixture must not take it as still open.
    opened = false;
    // Read after Quit, because quitting is another moment at which the list would be written.
    EXPECT_EQ(ReadAll(listPath), startList) << "byte for byte as the user left it";
}

class StoredSampleListWindow : public SampleListWindow {
protected:
    void SetUp() override
    {
        // The list text has to name a real file before the base SetUp runs, and the base makes its
        // folders only there, so the tone gets a folder of its own.
        std::string pattern = testsupport::TempPattern("samplewav");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        wavFolder = pattern;
        wav = wavFolder + "/stored.wav";
        // One second of a 440 Hz tone, 16 bit stereo at 44100; -D turns dithering off.
        ASSERT_TRUE(fixtures::RunProgram({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth",
                                           "1", "sine", "440" }));
        // The same file twice, first with a name and tempo and then bare. The title and bpm
        // checked in the test show that the first entry is the one kept.
        startList = "<samplelist>\n" + Item(wav, "\t\t<name>Stored</name>\n\t\t<bpm>120.00</bpm>\n") +
                    Item(wav) + "</samplelist>\n";
        SampleListWindow::SetUp();
    }
    void TearDown() override
    {
        // The window closes before the file its clip refers to is deleted.
        SampleListWindow::TearDown();
        std::filesystem::remove_all(wavFolder);
    }
    std::string wavFolder, wav;
};

TEST_F(StoredSampleListWindow, StartsWithTheStoredClipsAndWritesThemAtQuit)
{
    ASSERT_EQ(Clips().Count(), 1) << "the duplicate is skipped";
    EXPECT_EQ(Clips().Get(0ul)->title, "Stored");
    EXPECT_DOUBLE_EQ(Clips().Get(0ul)->bpm, 120.0);
    EXPECT_EQ(main.GetSoundClipList().GetRowCount(), 1);
    main.Quit();
    opened = false;
    EXPECT_NE(ReadAll(listPath).find("<name>Stored</name>"), std::string::npos);
    // In lower case this would be the title taken from the file name stored.wav, a sign that the
    // bare second entry had been used.
    EXPECT_EQ(ReadAll(listPath).find("<name>stored</name>"), std::string::npos);
}

} // namespace
