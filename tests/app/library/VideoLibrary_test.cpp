/*
 * Checks the video library's logic without a window: row text, block moves, renumbering after a
 * sort, play count edits, the library file, playlist import and adding files. The move and sort
 * tests start from Fill, which puts each item's index into both its path and its order field;
 * OldOrder then tells where an item came from and Orders what number it now carries. Tests that
 * need real files work in a TempFolder, removed when the test ends. The add test installs a fake
 * loading service through a global hook, which has to be taken out before that object goes away.
 */
#include "LImageFormat.h"
#include "LProcessInterfaceVoid.h"
#include "TempPath.h"
#include "VVideoLibrary.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace videolibrary;

namespace {

// Writes the index twice, as in "/videos/clip3.mp4" with order 3. A move may renumber the order
// field, but the path still gives the starting place.
LPlayList& Fill(LPlayList& list, int count)
{
    for (int i = 0; i < count; ++i) {
        LPlayItem item(("/videos/clip" + std::to_string(i) + ".mp4").c_str());
        item.SetOrder(i);
        list.AddItem(item);
    }
    return list;
}

// The old index of each item, in list order.
std::vector<int> OldOrder(const LPlayList& list)
{
    std::vector<int> old;
    // Skips the common prefix and lets atoi stop at the dot: "/videos/clip3.mp4" leaves "3.mp4",
    // which gives 3. This holds only for paths made by Fill.
    for (const LPlayItem* item = list.GetFirst(); item != nullptr; item = item->next)
        old.push_back(std::atoi(item->GetPath() + std::string("/videos/clip").size()));
    return old;
}

// Reads the stored order fields, not the positions. A result of 0, 1, 2 and so on shows that the
// items were renumbered to match their places.
std::vector<int> Orders(const LPlayList& list)
{
    std::vector<int> orders;
    for (const LPlayItem* item = list.GetFirst(); item != nullptr; item = item->next)
        orders.push_back(item->GetOrder());
    return orders;
}

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the final name into this buffer, so it must be a modifiable string. If
        // the call fails, path stays empty.
        std::string pattern = testsupport::TempPattern("videolib");
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempFolder() { (void)std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VideoLibraryRows, MissingKeysShowZeroAndLengthsAreFormatted)
{
    LPlayItem bare("/v/a.mp4");
    Cells cells;
    FormatRow(bare, cells);
    EXPECT_EQ(cells[0], "");
    EXPECT_EQ(cells[2], "0:00:00.0");
    EXPECT_EQ(cells[3], "0");
    LPlayItem full("/v/b.mp4");
    full.Attributes().SetString("title", "b");
    full.Attributes().SetString("comment", "warm-up");
    // 3723456 ms is 1 h (3600000) + 2 min (120000) + 3.456 s. The tenths are cut and not rounded,
    // hence "1:02:03.4".
    full.Attributes().SetInt("length", 3723456);
    full.Attributes().SetInt("playtimes", 12);
    // The cells still hold the first row's text, so each one has to be written again.
    FormatRow(full, cells);
    EXPECT_EQ(cells, (Cells { "b", "warm-up", "1:02:03.4", "12" }));
}

TEST(VideoLibraryMoves, DraggedRowsMoveAsABlockAndTheLoadedIdFollows)
{
    struct Case {
        std::vector<int> rows;
        int to;
        std::vector<int> expected;
        int loadedBefore, loadedAfter;
    };
    // Dragged down, the block lands after the target row: rows 0 and 1 dropped on 4 give 2, 3, 4,
    // 0, 1, 5. Dragged up, it lands before it: rows 4 and 5 dropped on 1 give 0, 4, 5, 1, 2, 3.
    // The loaded id follows its item, so in the first case item 3 ends at place 1; the third case
    // loads a dragged item instead.
    const Case cases[] = {
        { { 0, 1 }, 4, { 2, 3, 4, 0, 1, 5 }, 3, 1 },
        { { 4, 5 }, 1, { 0, 4, 5, 1, 2, 3 }, 5, 2 },
        { { 0, 1 }, 4, { 2, 3, 4, 0, 1, 5 }, 0, 3 },
        // Below the last row, or onto a moved row: nothing moves.
        { { 0, 1 }, -1, { 0, 1, 2, 3, 4, 5 }, 2, 2 },
        { { 0, 1 }, 6, { 0, 1, 2, 3, 4, 5 }, 2, 2 },
        { { 2, 3 }, 3, { 0, 1, 2, 3, 4, 5 }, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        LPlayList list;
        Fill(list, 6);
        int loaded = c.loadedBefore;
        std::vector<int> moved;
        // The loaded id goes in as the old row and is rewritten in place, so each case needs its
        // own copy.
        SwapPositions(list, c.rows, c.rows.front(), c.to, loaded, moved);
        EXPECT_EQ(OldOrder(list), c.expected);
        // Holds for the refused moves too: the order fields match the positions after each call.
        EXPECT_EQ(Orders(list), (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
        EXPECT_EQ(loaded, c.loadedAfter);
    }
}

TEST(VideoLibraryMoves, SortRenumbersItemsAndTheLoadedId)
{
    LPlayList list;
    Fill(list, 4);
    int loaded = 0;
    // The rows as the list shows them after a sort, by item data; 9 is junk.
    RenumberAfterSort(list, { 3, 1, 9, 0, 2 }, loaded);
    EXPECT_EQ(OldOrder(list), (std::vector<int> { 3, 1, 0, 2 }));
    // The loaded id takes its row among the rows passed in, the junk one included: 0 stands at row
    // 3 of 3, 1, 9, 0, 2.
    EXPECT_EQ(loaded, 3);
}

TEST(VideoLibraryEdits, OnlyDigitsReplaceThePlayCount)
{
    LPlayItem item("/v/a.mp4");
    item.Attributes().SetInt("playtimes", 7);
    // A trailing letter, no text, a sign, a leading space, and a number of digits only that does
    // not fit a 32-bit int. After each refusal the old count of 7 must still be there.
    for (const char* refused : { "12a", "", "-1", " 3", "99999999999" }) {
        EXPECT_FALSE(SetPlayCountText(item, refused)) << refused;
        EXPECT_EQ(item.Attributes().GetInt("playtimes", -1), 7);
    }
    EXPECT_TRUE(SetPlayCountText(item, "12"));
    EXPECT_EQ(item.Attributes().GetInt("playtimes", -1), 12);
}

TEST(VideoLibraryFile, RoundTripKeepsEveryKeyAndLongPaths)
{
    TempFolder temp;
    // Only temp.path exists so far, so saving has to create both folder levels.
    const std::string folder = temp.path + "/Video Library/nested";
    LPlayList library;
    // More than 300 characters, so a short fixed buffer anywhere between saving and loading would
    // cut it.
    const std::string longPath = "/videos/" + std::string(300, 'x') + ".mkv";
    for (const std::string& path : { std::string("/videos/Åsa & <Bo>.mp4"), longPath }) {
        LPlayItem item(path.c_str());
        LItemAttributes& keys = item.Attributes();
        keys.SetString("title", "T \"quoted\"");
        keys.SetString("comment", "c & d");
        keys.SetString("version", "1");
        keys.SetInt("playtimes", 3);
        keys.SetInt("length", 65000);
        keys.SetInt("filepathvalid", 0);
        // The count is taken before the item is added, so the items get 0 and 1.
        item.SetOrder(int(library.GetCount()));
        library.AddItem(item);
    }
    std::string error;
    ASSERT_TRUE(SaveLibraryFile(library, folder.c_str(), error)) << error;
    LPlayList read;
    LProcessInterfaceVoid job;
    ASSERT_TRUE(LoadLibraryFile(job, read, folder.c_str(), error)) << error;
    ASSERT_EQ(read.GetCount(), 2u);
    const LPlayItem* a = read.GetFirst();
    const LPlayItem* b = a->next;
    EXPECT_EQ(a->Path(), "/videos/Åsa & <Bo>.mp4");
    EXPECT_EQ(b->Path(), longPath);
    // The two fallbacks differ on purpose: a key missing from both lists compares "?" with "!" and
    // fails, where equal fallbacks would let it pass.
    for (const char* key : { "title", "comment", "version", "playtimes", "length", "filepathvalid" })
        EXPECT_STREQ(a->Attributes().GetParm(key, "?"), library.GetFirst()->Attributes().GetParm(key, "!")) << key;
    EXPECT_EQ(Orders(read), (std::vector<int> { 0, 1 }));

    // No file: an empty library, not an error.
    LPlayList none;
    EXPECT_TRUE(LoadLibraryFile(job, none, (temp.path + "/elsewhere").c_str(), error));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(VideoLibraryFile, AFailedSaveKeepsTheOldFileAndBrokenXmlIsAnError)
{
    TempFolder temp;
    LPlayList library;
    Fill(library, 2);
    std::string error;
    ASSERT_TRUE(SaveLibraryFile(library, temp.path.c_str(), error));
    const std::string file = temp.path + "/" + kFileName;
    const std::string before = ReadAll(file);
    // The file's place is taken by something that cannot be replaced.
    const std::string blocked = temp.path + "/blocked";
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    // A folder bearing the library file's name, with a file in it, cannot be replaced by renaming
    // a file over it, so the save has to fail.
    ASSERT_EQ(mkdir((blocked + "/" + kFileName).c_str(), 0700), 0);
    std::ofstream(blocked + "/" + kFileName + "/keep") << "x";
    EXPECT_FALSE(SaveLibraryFile(library, blocked.c_str(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(file), before);

    // Overwrites the good library with XML that ends inside an open element. The temporary stream
    // closes at the end of the statement, so the text is on disk before the load.
    std::ofstream(file) << "<playlist><playitem><path>/v/a.mp4</path><title>";
    LPlayList read;
    LProcessInterfaceVoid job;
    // The failed save left its message here; without clearing it, the last check would pass even
    // if the load gave no reason.
    error.clear();
    EXPECT_FALSE(LoadLibraryFile(job, read, temp.path.c_str(), error));
    EXPECT_FALSE(error.empty());
}

TEST(VideoLibraryImport, OnlyDuplicatesGiveNothingAndSayDuplicates)
{
    TempFolder temp;
    LPlayList library;
    // Differs from the playlist's entry only in upper and lower case, which must still count as a
    // duplicate.
    LPlayItem known("/Videos/Clip.MP4");
    library.AddItem(known);
    const std::string playlist = temp.path + "/list.xml";
    std::ofstream(playlist) << "<?xml version=\"1.0\"?>\n<playlist><playitem><path>/videos/clip.mp4</path>"
                               "<title>x</title></playitem><playitem><path>/videos/song.mp3</path></playitem>"
                               "</playlist>\n";
    LPlayList read;
    bool duplicates = false;
    std::string error;
    // Having nothing to import is a success; the duplicates flag is what tells the caller why the
    // list came back empty.
    EXPECT_TRUE(ReadImportPlaylist(library, read, playlist.c_str(), duplicates, error)) << error;
    EXPECT_TRUE(duplicates);
    EXPECT_TRUE(read.IsEmpty()) << "the sound file is no video, the clip is there already";
}

// Opens any file that exists as a short clip; the index the test decides.
class FakeLoad : public VVideoLoadServices {
public:
    class Source : public LVideoSourceBase {
    public:
        // A small picture format is set although no frame can ever be read, so an opened source
        // describes a picture without any decoding.
        Source() { mFormat.image = LImageFormat::WithDefaultAlignment(kPixelFormatB8G8R8A8, 8, 4); }
        bool ReadFrame(LProcessInterface&, LVideoFrame&, unsigned) override { return false; }
        bool Seek(int) override { return true; }
        bool IsEnd() override { return true; }
    };
    LVideoSource OpenSource(LProcessInterface&, const char* path) override
    {
        // An unreadable path gives an empty source, which is how the missing file comes to be
        // reported as not added.
        return access(path, R_OK) == 0 ? LVideoSource(new Source) : LVideoSource();
    }
    LProcessResult BuildIndex(LProcessInterface&, const char*, int& durationMs) override
    {
        // This length has to turn up in the new item's "length" key as "5000".
        durationMs = 5000;
        return kProcessDone;
    }
};

// Keeps each reported fraction in call order, so a skipped file shows up as a missing entry.
class ProgressJob : public LProcessInterfaceVoid {
public:
    void SetProgress(double fraction) override { progress.push_back(fraction); }
    std::vector<double> progress;
};

TEST(VideoLibraryAdd, ChosenDuplicatesAreSkippedWithoutAProgressStep)
{
    TempFolder temp;
    FakeLoad services;
    VVideoLoadServices::Install(&services);
    const std::string fresh = temp.path + "/New Clip.mp4";
    const std::string missing = temp.path + "/gone.mp4";
    std::ofstream(fresh) << "x";
    LPlayList library;
    // Matches the chosen old.mp4 apart from case. Neither spelling exists on disk, so the
    // duplicate has to be found from the list and not by opening the file.
    LPlayItem known((temp.path + "/OLD.MP4").c_str());
    library.AddItem(known);
    VAddMultipleVideoFiles data;
    data.paths = { temp.path + "/old.mp4", fresh, missing };
    data.list = &library;
    ProgressJob job;
    EXPECT_EQ(Process(job, data), kProcessDone);
    // Taken out before the checks, because services is a local object and a failed ASSERT below
    // would return with the hook still pointing to it.
    VVideoLoadServices::Install(nullptr);
    EXPECT_TRUE(data.bDuplicatesSkipped);
    EXPECT_TRUE(data.bNotAdded);
    EXPECT_FALSE(data.bCorruptFound);
    // Each fraction is the file's index over the three chosen. The duplicate at index 0 reports
    // nothing, so the values start at 1/3, and the missing file still reports 2/3.
    EXPECT_EQ(job.progress, (std::vector<double> { 1.0 / 3.0, 2.0 / 3.0 }));
    ASSERT_EQ(library.GetCount(), 2u);
    const LPlayItem* added = library.GetLast();
    EXPECT_EQ(added->Path(), fresh);
    // The new item follows the known one, so its order is its position, 1.
    EXPECT_EQ(added->GetOrder(), 1);
    EXPECT_STREQ(added->Attributes().GetParm("title", ""), "New Clip");
    EXPECT_STREQ(added->Attributes().GetParm("length", ""), "5000");
    EXPECT_STREQ(added->Attributes().GetParm("playtimes", ""), "0");
    EXPECT_STREQ(added->Attributes().GetParm("version", ""), "1");
    EXPECT_STREQ(added->Attributes().GetParm("filepathvalid", ""), "1");
}

} // namespace
