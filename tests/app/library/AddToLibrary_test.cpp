// The add-to-library jobs over fixture trees made at test time: which files
// a folder walk offers, the unsupported flag, stops, dropped files and
// playlists, and walks that meet link loops or unreadable folders.
#include "DJAddToLibrary.h"
#include "LDragDropHandler.h"
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"
#include "support/LibraryTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Records what the jobs hand to the library.
class FakeLibrary : public DJLibraryAdder {
public:
    LProcessResult LoadSingleFile(LProcessInterface&, const char* path) override
    {
        // Every path is accepted, so a count or result that differs in a test comes from the job
        // and not from the library.
        files.push_back(path);
        return kProcessDone;
    }
    bool LoadPlayList(LProcessInterface& job, const char* path, bool alert) override
    {
        // Noted before loading, so a playlist that fails to load or holds nothing still shows up
        // in the record.
        playlists.push_back(path);
        EXPECT_TRUE(alert);
        LPlayList list;
        std::string error;
        if (!list.Load(job, path, error) || list.IsEmpty())
            return false;
        // The entries go through a nested job with this library as owner and the caller's progress
        // object. Each supported entry therefore comes back through LoadSingleFile and lands in
        // files beside the tracks added directly.
        DJAddPlayList add;
        add.owner = this;
        add.playlist = &list;
        return Process(job, add) == kProcessDone;
    }
    LProcessResult LoadPlayListItem(LProcessInterface&, LPlayItem& item) override
    {
        items.push_back(item.Path());
        return kProcessDone;
    }
    // Paths relative to root, sorted because a folder walk promises no order. root must come
    // without a trailing slash, since one more character is cut after it: with root "/t",
    // "/t/sub/c.wav" becomes "sub/c.wav". A path outside root stays whole, and duplicates are
    // kept, so a file added twice fails the comparison.
    std::vector<std::string> Names(const std::string& root) const
    {
        std::vector<std::string> names;
        for (const std::string& f : files)
            names.push_back(f.substr(0, root.size()) == root ? f.substr(root.size() + 1) : f);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> files, playlists, items;
};

// A job that asks to stop once the counting pass has begun.
class StopWhileCounting : public LProcessInterfaceVoid {
public:
    // Answers no until the job switches the progress to indeterminate, which is taken as the start
    // of counting; from then on every query asks for a stop.
    bool IsToStop() override { return counting; }
    void SetProgressIndeterminateOn() override { counting = true; }
    bool counting = false;
};

// Makes the missing parent folders first, so a nested name works in one call. The content is a
// single letter and no real audio, so files made this way can only be accepted by their names.
void Touch(const LibraryTestFolder& folder, const std::string& name)
{
    std::filesystem::create_directories(std::filesystem::path(folder.File(name)).parent_path());
    folder.Write(name, "x");
}

struct FolderCase {
    const char* title;
    std::vector<const char*> files;
    LProcessResult result;
    std::vector<std::string> added;
    bool unsupported;
};

TEST(AddToLibrary, FolderWalkAddsSupportedFilesSkippingHiddenOnes)
{
    // An unknown file raises the flag only when it lies directly in the chosen folder: "notes.txt"
    // does, "sub/notes.txt" does not, though both walks fail for want of a track. In the last case
    // "list.m3u" raises it even though two tracks are added.
    const FolderCase cases[] = {
        { "hidden and archive folders", { "a.mp3", ".hidden.mp3", "__MACOSX/b.mp3", "sub/c.wav" }, kProcessDone,
          { "a.mp3", "sub/c.wav" }, false },
        { "an unknown file in the folder itself", { "notes.txt" }, kProcessFailed, {}, true },
        { "an unknown file in a subfolder only", { "sub/notes.txt" }, kProcessFailed, {}, false },
        { "letter case of extensions", { "LOUD.MP3", "x.Wav", "list.m3u" }, kProcessDone, { "LOUD.MP3", "x.Wav" },
          true },
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.title);
        LibraryTestFolder folder;
        for (const char* name : c.files)
            Touch(folder, name);
        FakeLibrary library;
        DJAddFolder job;
        job.owner = &library;
        job.folder = folder.Path();
        LProcessInterfaceVoid progress;
        EXPECT_EQ(Process(progress, job), c.result);
        EXPECT_EQ(library.Names(folder.Path()), c.added);
        // total comes from the counting pass and added from the adding pass; both must agree with
        // what the library received.
        EXPECT_EQ(job.total, int(c.added.size()));
        EXPECT_EQ(job.added, int(c.added.size()));
        EXPECT_EQ(job.unsupported, c.unsupported);
        EXPECT_TRUE(library.playlists.empty()) << "a playlist in a folder is not expanded";
    }
}

TEST(AddToLibrary, StopWhileCountingAddsNothing)
{
    LibraryTestFolder folder;
    for (const char* name : { "a.mp3", "sub/b.mp3", "sub/deeper/c.wav" })
        Touch(folder, name);
    FakeLibrary library;
    DJAddFolder job;
    job.owner = &library;
    job.folder = folder.Path();
    StopWhileCounting progress;
    EXPECT_EQ(Process(progress, job), kProcessStopped);
    EXPECT_TRUE(library.files.empty());
    // An interrupted count must not pass for a finished one.
    EXPECT_FALSE(job.counted);
}

TEST(AddToLibrary, LinkLoopsAreWalkedOnceAndUnreadableFoldersSkipped)
{
    LibraryTestFolder folder;
    for (const char* name : { "a.wav", "sub/b.wav", "sub/inner/c.mp3", "locked/d.mp3" })
        Touch(folder, name);
    // A relative target is resolved from the link's own folder, so sub/up leads back to the top
    // folder. The next link leads from sub/inner to sub, a loop further down.
    ASSERT_EQ(symlink("..", folder.File("sub/up").c_str()), 0);
    ASSERT_EQ(symlink(folder.File("sub").c_str(), folder.File("sub/inner/back").c_str()), 0);
    ASSERT_EQ(symlink("loop", folder.File("loop").c_str()), 0); // a link to itself
    const bool asRoot = geteuid() == 0;                         // root reads any folder
    // Locked only now, because the file inside had to be created first.
    ASSERT_EQ(chmod(folder.File("locked").c_str(), 0), 0);
    FakeLibrary library;
    DJAddFolder job;
    job.owner = &library;
    job.folder = folder.Path();
    LProcessInterfaceVoid progress;
    EXPECT_EQ(Process(progress, job), kProcessDone);
    // Access is given back before the checks, so the folder's content can be reached again
    // whatever they find.
    chmod(folder.File("locked").c_str(), 0700);
    std::vector<std::string> expected = { "a.wav", "sub/b.wav", "sub/inner/c.mp3" };
    // Position 1 keeps the list sorted as Names returns it: "a.wav", "locked/d.mp3", "sub/b.wav".
    if (asRoot)
        expected.insert(expected.begin() + 1, "locked/d.mp3");
    EXPECT_EQ(library.Names(folder.Path()), expected);
    EXPECT_EQ(job.total, int(expected.size()));
}

TEST(AddToLibrary, ChosenFilesAddTheSupportedOnes)
{
    LibraryTestFolder folder;
    // None of these files is created: the job is expected to pick by extension without looking at
    // the disk.
    const std::vector<std::string> mixed = { folder.File("one.mp3"), folder.File("two.xyz"), folder.File("three.wav") };
    const std::vector<std::string> unknownOnly = { folder.File("two.xyz"), folder.File("readme") };
    struct Case {
        const std::vector<std::string>* paths;
        LProcessResult result;
        std::size_t added;
    } cases[] = { { &mixed, kProcessDone, 2 }, { &unknownOnly, kProcessFailed, 0 } };
    for (const Case& c : cases) {
        FakeLibrary library;
        DJAddMultiFiles job;
        job.owner = &library;
        job.paths = c.paths;
        LProcessInterfaceVoid progress;
        EXPECT_EQ(Process(progress, job), c.result);
        EXPECT_EQ(library.files.size(), c.added);
        // Both selections contain two.xyz, so the flag is raised whether or not something else was
        // added.
        EXPECT_TRUE(job.unsupported);
    }
}

TEST(AddToLibrary, DroppedPlaylistExpandsAndCdTracksRaiseTheFlag)
{
    LibraryTestFolder folder;
    Touch(folder, "music/x.mp3");
    Touch(folder, "music/y.wav");
    Touch(folder, "tree/z.mp3");
    // The entries are relative and must be resolved against the playlist's own folder.
    folder.Write("list.m3u", "#EXTM3U\nmusic/x.mp3\nmusic/y.wav\n");
    LDroppedFileData drop;
    // Only the playlist and the tree yield tracks. The CD track, which does not exist on disk,
    // just sets audioCD. The URI naming another host and the http one are ignored; were the former
    // taken as local, music/x.mp3 would appear twice below.
    drop.uris = { "file://" + folder.File("list.m3u"), "file://" + folder.File("Track01.CDA"),
                  "file://" + folder.File("tree"), "file://otherhost" + folder.File("music/x.mp3"),
                  "http://example.invalid/a.mp3" };
    FakeLibrary library;
    DJAddDroppedFileData job(drop, &library);
    LProcessInterfaceVoid progress;
    EXPECT_EQ(Process(progress, job), kProcessDone);
    EXPECT_TRUE(job.audioCD);
    EXPECT_EQ(library.playlists, std::vector<std::string>{ folder.File("list.m3u") });
    EXPECT_EQ(library.Names(folder.Path()), (std::vector<std::string>{ "music/x.mp3", "music/y.wav", "tree/z.mp3" }));
}

TEST(AddToLibrary, PlaylistEntriesKeepAttributesOnlyForLibraryFiles)
{
    LPlayList list;
    list.AddSingleTrack("/music/a.mp3").Attributes().SetString("playtimes", "7");
    list.AddSingleTrack("/music/b.txt");
    for (bool withAttributes : { true, false }) {
        FakeLibrary library;
        DJAddPlayList job;
        job.owner = &library;
        job.playlist = &list;
        job.withAttributes = withAttributes;
        LProcessInterfaceVoid progress;
        EXPECT_EQ(Process(progress, job), kProcessDone);
        if (withAttributes) {
            // With attributes, entries go to LoadPlayListItem unfiltered, so even b.txt arrives;
            // without them they go to LoadSingleFile as plain paths, and the extension decides.
            EXPECT_EQ(library.items, (std::vector<std::string>{ "/music/a.mp3", "/music/b.txt" }));
            EXPECT_TRUE(library.files.empty());
        } else {
            EXPECT_TRUE(library.items.empty());
            EXPECT_EQ(library.files, std::vector<std::string>{ "/music/a.mp3" }); // the unknown file is skipped
        }
    }
    // A list without entries counts as a failure, not as a job done with nothing to do.
    LPlayList empty;
    FakeLibrary library;
    DJAddPlayList job;
    job.owner = &library;
    job.playlist = &empty;
    LProcessInterfaceVoid progress;
    EXPECT_EQ(Process(progress, job), kProcessFailed);
}

} // namespace
