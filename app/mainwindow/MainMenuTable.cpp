/*
 * Holds the menus as flat rows, and the map from command ids to the role that owns them. Nesting
 * is written in the rows themselves, with an opening and a closing row around each menu.
 * BuildTable appends the window's menus through a TableBuilder, while the application and edit
 * menus are constant arrays. FindMainCommand searches kOwners, whose order is checked at compile
 * time, and CheckMenuTable uses that search to tell whether the commands in a table are
 * dispatched. A new command in the window's menus therefore needs both a row and an owner range.
 */
#include "MainMenuTable.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "VBeatLoopLength.h"

#include "LWindowCommands.h"

namespace {

// Id -1 with a caption opens a menu, or a submenu when another is still open; the rows up to the
// matching kClose lie inside it. The caption must not be null, or the row would read as a close.
constexpr LMenuItem kOpen(const char* caption)
{
    return { -1, caption };
}
// Shares id -1 with the opening row, so only the null text tells the two apart.
constexpr LMenuItem kClose = { -1, nullptr };
// Id 0 is taken by separators, so no command in a table can have the id 0.
constexpr LMenuItem kSeparator = { 0, nullptr };

// One deck's submenu of "Deck Controls"; ids of deck B follow deck A's in
// the same order.
struct DeckIds {
    // The fields starting with "first" are the first ids of runs: AddDeck adds an index to them,
    // so the ids of a run must be consecutive. The others are single commands.
    int playPause, jumpToStart, editBpm, freestyle, vinyl, firstCue, cueLock, firstCueLoop, firstLength, loopTrack,
        increaseLoop, decreaseLoop, saveLoop, sync, headphones, volumeUp, volumeDown, pan, editPan, reset, clear,
        resetEq;
};
// Filled by position, and each field is an int, so two swapped entries would compile and put a
// command under the wrong caption. Keep the order of DeckIds here and in kDeckB.
constexpr DeckIds kDeckA = {
    MainCommand::kCmdPlayPauseA, MainCommand::kCmdJumpToStartA, MainCommand::kCmdEditDeckBpmA,
    MainCommand::kCmdFreeStyleA, MainCommand::kCmdVinylA, MainCommand::kFirstDeckCueA, MainCommand::kCmdCueLockA,
    MainCommand::kFirstCueBeatLoopA, MainCommand::kFirstLoopLengthA, MainCommand::kCmdLoopTrackA,
    MainCommand::kCmdIncreaseBeatLoopA, MainCommand::kCmdDecreaseBeatLoopA, MainCommand::kCmdSaveLoopA,
    MainCommand::kSyncToA, MainCommand::kCmdHeadphonesA, MainCommand::kCmdVolumeUpA, MainCommand::kCmdVolumeDownA,
    MainCommand::kCmdStereoPanA, MainCommand::kCmdEditStereoPanA, MainCommand::kCmdResetDeckA,
    MainCommand::kCmdClearDeckA, MainCommand::kCmdResetEqA
};
constexpr DeckIds kDeckB = {
    MainCommand::kCmdPlayPauseB, MainCommand::kCmdJumpToStartB, MainCommand::kCmdEditDeckBpmB,
    MainCommand::kCmdFreeStyleB, MainCommand::kCmdVinylB, MainCommand::kFirstDeckCueB, MainCommand::kCmdCueLockB,
    MainCommand::kFirstCueBeatLoopB, MainCommand::kFirstLoopLengthB, MainCommand::kCmdLoopTrackB,
    MainCommand::kCmdIncreaseBeatLoopB, MainCommand::kCmdDecreaseBeatLoopB, MainCommand::kCmdSaveLoopB,
    MainCommand::kSyncToB, MainCommand::kCmdHeadphonesB, MainCommand::kCmdVolumeUpB, MainCommand::kCmdVolumeDownB,
    MainCommand::kCmdStereoPanB, MainCommand::kCmdEditStereoPanB, MainCommand::kCmdResetDeckB,
    MainCommand::kCmdClearDeckB, MainCommand::kCmdResetEqB
};

// Indexed from 0 while the captions count from 1. AddDeck reads kCuePoints entries from this array
// and from kCueLoopTexts, so kCuePoints must not exceed 8 without more texts in both.
const char* const kCueTexts[8] = {
    "Set Cue Point 1 with current position", "Set Cue Point 2 with current position",
    "Set Cue Point 3 with current position", "Set Cue Point 4 with current position",
    "Set Cue Point 5 with current position", "Set Cue Point 6 with current position",
    "Set Cue Point 7 with current position", "Set Cue Point 8 with current position",
};
const char* const kCueLoopTexts[8] = {
    "Apply Beat Loop to Cue Point 1", "Apply Beat Loop to Cue Point 2", "Apply Beat Loop to Cue Point 3",
    "Apply Beat Loop to Cue Point 4", "Apply Beat Loop to Cue Point 5", "Apply Beat Loop to Cue Point 6",
    "Apply Beat Loop to Cue Point 7", "Apply Beat Loop to Cue Point 8",
};

// Appends rows in menu order to an array of fixed size. Nothing here checks that menus are closed
// again; that is left to CheckMenuTable.
class TableBuilder {
public:
    void Add(LMenuItem row)
    {
        // Rows beyond the array are dropped rather than written past its end.
        if (count < rows.size())
            rows[count] = row;
        // Counts dropped rows too, so the count shows by how much a table is too long. If
        // kMainMenuRows were 300 and 303 rows were added, the 301st would fill the spare slot, the
        // last two would be dropped and count would be 303.
        ++count;
    }
    void Add(int id, const char* text) { Add(LMenuItem{ id, text }); }
    // Appends one complete submenu, from its opening to its closing row, so it must be called
    // while a menu is open. It runs once per deck: a row added here makes the table two rows
    // longer, and kMainMenuRows has to grow by two.
    void AddDeck(const char* caption, const DeckIds& d)
    {
        Add(kOpen(caption));
        Add(d.playPause, "Play/Pause");
        Add(d.jumpToStart, "Jump to Start");
        Add(d.editBpm, "Edit BPM...");
        Add(d.freestyle, "Set FreeStyle Mode");
        Add(d.vinyl, "Set Scratch Mode Vinyl");
        Add(kSeparator);
        Add(kOpen("Cue Points"));
        // Id and caption advance together: i = 2 gives firstCue + 2 with the text for cue point 3.
        for (int i = 0; i < MainCommand::kCuePoints; ++i)
            Add(d.firstCue + i, kCueTexts[i]);
        Add(kClose);
        Add(d.cueLock, "Set Cue Point Lock");
        Add(kSeparator);
        Add(kOpen("Beat Loops"));
        for (int i = 0; i < MainCommand::kCuePoints; ++i)
            Add(d.firstCueLoop + i, kCueLoopTexts[i]);
        Add(kClose);
        Add(kOpen("Beat Loop Length"));
        // The captions come from the shared arBeatLoopLengths, so its order decides which length
        // each id stands for in the menu; it needs at least kLoopLengths entries.
        for (int i = 0; i < MainCommand::kLoopLengths; ++i)
            Add(d.firstLength + i, arBeatLoopLengths[i]);
        Add(kClose);
        Add(d.loopTrack, "Loop Track");
        Add(d.increaseLoop, "Increase Currently Applied Beat Loop");
        Add(d.decreaseLoop, "Decrease Currently Applied Beat Loop");
        Add(d.saveLoop, "Save Loop To Sample");
        Add(kSeparator);
        Add(d.sync, "Sync to");
        Add(kSeparator);
        Add(d.headphones, "Headphones On/Off");
        Add(d.volumeUp, "Increase Volume");
        Add(d.volumeDown, "Decrease Volume");
        Add(kSeparator);
        Add(d.pan, "Stereo Pan On/Off");
        Add(d.editPan, "Edit Stereo Pan...");
        Add(kSeparator);
        Add(d.reset, "Reset Deck to Defaults");
        Add(d.clear, "Clear Deck");
        Add(d.resetEq, "Reset Equalizer");
        // Closes the deck's own submenu; the three inside it were closed above.
        Add(kClose);
    }

    // One more row than the table holds is caught by the validator's count.
    std::array<LMenuItem, kMainMenuRows + 1> rows{};
    // Number of Add calls, which may be larger than the number of rows stored.
    unsigned long count = 0;
};

// Lists the window's menus from left to right, each one opened and closed at the outermost level.
// The order of the calls is the order of the rows, and each kOpen needs its own kClose: a
// forgotten one would put the menus that follow inside the unfinished one. Adding or removing a
// row changes the count that kMainMenuRows has to match.
TableBuilder BuildTable()
{
    TableBuilder t;
    t.Add(kOpen("Audio Library"));
    t.Add(MainCommand::kCmdAddMusicFiles, "Add Music File(s)...");
    t.Add(MainCommand::kCmdAddMusicFolder, "Add Music Folder...");
    t.Add(MainCommand::kCmdImportCD, "Import Audio CD...");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdAddPlaylist, "Add Files from Audio Playlist...");
    t.Add(MainCommand::kCmdImportITunes, "Import iTunes Playlist...");
    // Opened before the library menu is closed, so this becomes a submenu; its kClose returns to
    // the library menu, not to the top level.
    t.Add(kOpen("Add Selected Track to Deck"));
    t.Add(MainCommand::kAddToDeckA, "Deck A");
    t.Add(MainCommand::kAddToDeckB, "Deck B");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdScanTracksBpm, "Scan selected tracks for BPM");
    t.Add(MainCommand::kCmdResetTracksBpm, "Reset BPM for selected tracks to their calculated value");
    t.Add(kOpen("Set \"Feed To Deck\" for selected tracks"));
    t.Add(MainCommand::kCmdFeedToNone, "None");
    t.Add(MainCommand::kCmdFeedToDeckA, "Deck A");
    t.Add(MainCommand::kCmdFeedToDeckB, "Deck B");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdEditPlayCount, "Edit Play Count...");
    t.Add(MainCommand::kCmdEditComment, "Edit Comment...");
    t.Add(MainCommand::kCmdEditWithTovik, "Edit Track with Tovik...");
    t.Add(MainCommand::kCmdEditSelectedTrackBpm, "Edit BPM...");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdOpenTrackLocation, "Open track location...");
    t.Add(MainCommand::kCmdSetTrackFilePaths, "Set file paths for selected tracks...");
    t.Add(MainCommand::kCmdCacheTracks, "Cache selected tracks");
    t.Add(MainCommand::kCmdValidatePlaylist, "Validate Playlist");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdRemoveFiles, "Remove File(s)");
    t.Add(MainCommand::kCmdClearFiles, "Clear All Files");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdExportLibrary, "Export Audio Library to an Audio playlist");
    t.Add(kClose);

    t.Add(kOpen("Console Controls"));
    t.Add(MainCommand::kCmdMasterEffects, "Toggle Master Effects window");
    t.Add(MainCommand::kSafeLiveMode, "Toggle Safe Live Mode");
    t.Add(MainCommand::kAutoPlay, "Auto Play Mode On/Off");
    t.Add(MainCommand::kSkipPlayingTrack, "Skip Playing Track");
    t.Add(MainCommand::kShuffle, "Toggle Shuffle Mode");
    t.Add(MainCommand::kCmdRecord, "Start Recording/Streaming");
    t.Add(MainCommand::kCmdMicrophone, "Toggle Microphone Mode");
    t.Add(MainCommand::kCmdMasterVolumeUp, "Increase Master Volume");
    t.Add(MainCommand::kCmdMasterVolumeDown, "Decrease Master Volume");
    t.Add(MainCommand::kCmdHeadphoneVolumeUp, "Increase HeadPhone Volume");
    t.Add(MainCommand::kCmdHeadphoneVolumeDown, "Decrease HeadPhone Volume");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdCrossfadeLeftFull, "Crossfade Left Full");
    t.Add(MainCommand::kCmdCrossfadeRightFull, "Crossfade Right Full");
    t.Add(MainCommand::kCmdCrossfadeCentre, "Crossfade Center");
    t.Add(MainCommand::kCmdCrossfadeLeftAuto, "Crossfade Left Auto");
    t.Add(MainCommand::kCmdCrossfadeRightAuto, "Crossfade Right Auto");
    t.Add(MainCommand::kCmdCrossfadeLeftStep, "Crossfade Left(Decrement)");
    t.Add(MainCommand::kCmdCrossfadeRightStep, "Crossfade Right(Increment)");
    t.Add(kClose);

    t.Add(kOpen("Deck Controls"));
    // Both decks share one list of captions and differ only in their ids, so the two submenus
    // cannot drift apart.
    t.AddDeck("Deck A", kDeckA);
    t.AddDeck("Deck B", kDeckB);
    t.Add(kClose);

    t.Add(kOpen("Loops and Samples"));
    t.Add(MainCommand::kCmdAddSamples, "Add Sample(s)...");
    t.Add(MainCommand::kCmdAddSampleFolder, "Add Sample Folder...");
    t.Add(MainCommand::kCmdDownloadSamples, "Download Samples from ORV Sound Library...");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdRemoveSamples, "Remove Sample(s)");
    t.Add(MainCommand::kCmdClearSamples, "Clear all Samples");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdEditSampleBpm, "Edit selected Sample's BPM...");
    t.Add(MainCommand::kCmdEditSampleWithTovik, "Edit with Tovik...");
    t.Add(MainCommand::kCmdMoveSampleToTop, "Move Selected Sample To Top");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdImportSampleList, "Import Samplelist...");
    t.Add(MainCommand::kCmdExportSampleList, "Export Samplelist...");
    t.Add(kClose);

    t.Add(kOpen("Deck Effects"));
    t.Add(MainCommand::kCmdAddDeckEffect, "Add Selected Effect");
    t.Add(MainCommand::kCmdImportEffectChain, "Import Effectlist...");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdRemoveDeckEffect, "Delete Selected Effect");
    t.Add(MainCommand::kCmdClearDeckEffects, "Clear Added Effects");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdExportEffectChain, "Export Effectlist...");
    t.Add(kClose);

    t.Add(kOpen("Video Controls"));
    t.Add(MainCommand::kCmdEnableVideo, "Enable Video Display");
    t.Add(MainCommand::kCmdToggleVideoFullscreen, "Toggle Video Fullscreen Mode");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdAddVideos, "Add Video(s)");
    t.Add(MainCommand::kCmdDeleteVideos, "Delete Video(s)");
    t.Add(MainCommand::kCmdClearVideos, "Clear Videos");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdPlaySelectedVideo, "Play Selected Video");
    t.Add(MainCommand::kCmdPauseVideo, "Pause Video");
    t.Add(MainCommand::kCmdStopVideo, "Stop Video");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdRefreshVideoLocations, "Refresh video locations");
    t.Add(MainCommand::kCmdSetVideoFilePath, "Set file path for selected video");
    t.Add(kSeparator);
    t.Add(MainCommand::kCmdImportVideoPlaylist, "Import Video Playlist");
    t.Add(MainCommand::kCmdExportVideoPlaylist, "Export Video Playlist");
    t.Add(kClose);

    t.Add(kOpen("View"));
    t.Add(kOpen("Audio Library"));
    // The undock commands are the ones MainTabs::UndockCommand gives for the tab context menu, so
    // both ways send the same id. The captions are kept separately and differ for the samples.
    t.Add(MainCommand::kCmdUndockLibrary, "Undock Audio Library");
    t.Add(MainCommand::kCmdDockLibrary, "Dock Audio Library");
    t.Add(kClose);
    t.Add(kOpen("Loops and Samples"));
    t.Add(MainCommand::kCmdUndockSamples, "Undock Samplelist");
    t.Add(MainCommand::kCmdDockSamples, "Dock Samplelist");
    t.Add(kClose);
    t.Add(kOpen("Deck Effects"));
    t.Add(MainCommand::kCmdUndockEffects, "Undock Effects Window");
    t.Add(MainCommand::kCmdDockEffects, "Dock Effects Window");
    t.Add(kClose);
    t.Add(kOpen("Video Controls"));
    t.Add(MainCommand::kCmdUndockVideo, "Undock Video Controls");
    t.Add(MainCommand::kCmdDockVideo, "Dock Video Controls");
    t.Add(kClose);
    t.Add(kOpen("Select Tab"));
    t.Add(MainCommand::kCmdSelectLibraryTab, "Select Audio Library");
    t.Add(MainCommand::kCmdSelectSamplesTab, "Select Loops and Samples");
    t.Add(MainCommand::kCmdSelectEffectsTab, "Select Deck Effects");
    t.Add(MainCommand::kCmdSelectVideoTab, "Select Video Controls");
    t.Add(kClose);
    t.Add(kSeparator);
    t.Add(MainCommand::kOpenRecordingFolder, "Open Recording Folder");
    t.Add(kClose);
    return t;
}

// A run of ids with one owner; first and last both belong to it. An id added between them gets
// this owner without a new entry, so check the surrounding range when numbering a command.
struct OwnerRange {
    int first, last;
    MainRole owner;
};

using R = MainRole;
using M = MainCommand;
// Last id of deck B's cue loops. The range that ends here starts at deck A's first cue point, so
// one entry covers the cue points and cue loops of both decks. The -1 is there because last is
// inclusive: a run of 8 starting at 100 ends at 107.
constexpr int kDeckCuesLast = M::kFirstCueBeatLoopB + M::kCuePoints - 1;
constexpr int kLoopLengthsLast = M::kFirstLoopLengthB + M::kLoopLengths - 1;
// Ends with the stop commands although its range starts at kFirstPlaySample, so playing and
// stopping a pad have the same owner.
constexpr int kSamplePadsLast = M::kFirstStopSample + M::kSamplePads - 1;
constexpr int kToggleSamplesLast = M::kFirstTogglePlaySample + M::kSamplePads - 1;
// Sorted by first id; ranges never overlap.
constexpr OwnerRange kOwners[] = {
    { M::kCmdResetEqA, M::kCmdResetEqB, R::kTransport },
    { M::kCmdLoopTrackA, M::kCmdDecreaseBeatLoopA, R::kCuePoints },
    { M::kCmdLoopTrackB, M::kCmdDecreaseBeatLoopB, R::kCuePoints },
    { M::kCmdMasterEffects, M::kCmdMasterEffects, R::kMasterEffects },
    { M::kAutoPlay, M::kAutoPlay, R::kAutoplay },
    { M::kShuffle, M::kShuffle, R::kNone },
    { M::kCmdRecord, M::kCmdMicrophone, R::kTransport },
    { M::kSafeLiveMode, M::kSafeLiveMode, R::kNone },
    { M::kCmdAddMusicFiles, M::kCmdAddMusicFiles, R::kLibrary },
    { M::kCmdAddSamples, M::kCmdClearSamples, R::kSamples },
    { M::kCmdAddMusicFolder, M::kCmdAddMusicFolder, R::kLibrary },
    { M::kCmdAddSampleFolder, M::kCmdAddSampleFolder, R::kSamples },
    { M::kCmdImportCD, M::kCmdImportCD, R::kCD },
    { M::kCmdAddPlaylist, M::kCmdAddPlaylist, R::kLibrary },
    { M::kCmdImportSampleList, M::kCmdDownloadSamples, R::kSamples },
    { M::kCmdRemoveFiles, M::kCmdExportLibrary, R::kLibrary },
    { M::kCmdExportSampleList, M::kCmdExportSampleList, R::kSamples },
    { M::kOpenRecordingFolder, M::kOpenRecordingFolder, R::kNone },
    { M::kAddToDeckA, M::kAddToDeckB, R::kLoading },
    { M::kCmdEditSelectedTrackBpm, M::kCmdEditSelectedTrackBpm, R::kLibraryTools },
    { M::kCmdEditComment, M::kCmdEditPlayCount, R::kLibrary },
    { M::kContextMenu, M::kContextMenu, R::kNone },
    { M::kAddToFreestDeck, M::kAddToFreestDeck, R::kLoading },
    { M::kCmdTabChanged, M::kCmdTabContextMenu, R::kLayout },
    { M::kRunTovik, M::kRunTovik, R::kPrograms },
    { M::kCmdEditWithTovik, M::kCmdEditWithTovik, R::kLibraryTools },
    { M::kCmdRunMarrow, M::kCmdRunQuillet, R::kPrograms },
    { M::kPreferences, M::kPreferences, R::kNone },
    { M::kCmdOpenTrackLocation, M::kCmdOpenTrackLocation, R::kLibrary },
    { M::kCmdPlayPauseA, M::kCmdPlayPauseB, R::kTransport },
    { M::kFirstDeckCueA, kDeckCuesLast, R::kCuePoints },
    { M::kFirstLoopLengthA, kLoopLengthsLast, R::kNone },
    { M::kCmdCueLockA, M::kCmdCueLockB, R::kCuePoints },
    { M::kSyncToA, M::kSyncToB, R::kPitch },
    { M::kCmdHeadphonesA, M::kCmdHeadphonesB, R::kNone },
    { M::kCmdJumpToStartA, M::kCmdJumpToStartB, R::kNone },
    { M::kCmdEditDeckBpmA, M::kCmdEditDeckBpmB, R::kBPM },
    { M::kCmdResetDeckA, M::kCmdResetDeckB, R::kTransport },
    { M::kCmdClearDeckA, M::kCmdClearDeckB, R::kTransport },
    { M::kCmdFreeStyleA, M::kCmdFreeStyleB, R::kNone },
    { M::kCmdVinylA, M::kCmdVinylB, R::kNone },
    { M::kCmdStereoPanA, M::kCmdStereoPanB, R::kTransport },
    { M::kCmdEditStereoPanA, M::kCmdEditStereoPanB, R::kTransport },
    { M::kCmdSaveLoopA, M::kCmdSaveLoopB, R::kCuePoints },
    { M::kCmdCrossfadeLeftStep, M::kCmdCrossfadeCentre, R::kPitch },
    { M::kCmdVolumeUpA, M::kCmdVolumeUpB, R::kNone },
    { M::kCmdVolumeDownA, M::kCmdVolumeDownB, R::kNone },
    { M::kCmdMasterVolumeUp, M::kCmdHeadphoneVolumeDown, R::kNone },
    { M::kCmdPitchLockA, M::kCmdPitchLockB, R::kPitch },
    { M::kCmdScratchModeA, M::kCmdScratchModeB, R::kMidi },
    { M::kFirstPlaySample, kSamplePadsLast, R::kSamples },
    { M::kCmdUndockLibrary, M::kCmdDockEffects, R::kNone },
    { M::kCmdRemoveSamples, M::kCmdRemoveSamples, R::kSamples },
    { M::kCmdImportITunes, M::kCmdImportITunes, R::kLibrary },
    { M::kCmdAddDeckEffect, M::kCmdAddDeckEffect, R::kEffects },
    { M::kCmdRemoveDeckEffect, M::kCmdRemoveDeckEffect, R::kEffects },
    { M::kCmdRefreshAvailableEffects, M::kCmdRefreshAvailableEffects, R::kEffects },
    { M::kCmdClearDeckEffects, M::kCmdClearDeckEffects, R::kEffects },
    { M::kCmdExportEffectChain, M::kCmdExportEffectChain, R::kEffects },
    { M::kCmdImportEffectChain, M::kCmdImportEffectChain, R::kEffects },
    { M::kCmdHideInfoBarMessage, M::kCmdHideInfoBarMessage, R::kLayout },
    { M::kCmdScanTracksBpm, M::kCmdResetTracksBpm, R::kLibraryTools },
    { M::kCmdAutoplayTip, M::kCmdAutoplayTip, R::kNone },
    { M::kCmdEnableVideo, M::kCmdCloseVideoDisplay, R::kVideo },
    { M::kCmdAddVideos, M::kCmdPlaySelectedVideo, R::kVideo },
    { M::kCmdPauseVideo, M::kCmdPauseVideo, R::kVideo },
    { M::kCmdStopVideo, M::kCmdStopVideo, R::kVideo },
    { M::kCmdImportVideoPlaylist, M::kCmdVideoFullscreenChanged, R::kVideo },
    { M::kCmdRunBrannock, M::kCmdRunFerrule, R::kPrograms },
    { M::kCmdEditSampleBpm, M::kCmdMoveSampleToTop, R::kSamples },
    { M::kCmdCloseMasterEffects, M::kCmdClearMasterEffects, R::kMasterEffects },
    { M::kCmdSelectLibraryTab, M::kCmdSelectVideoTab, R::kLayout },
    { M::kFirstTogglePlaySample, kToggleSamplesLast, R::kSamples },
    { M::kCmdValidatePlaylist, M::kCmdSetTrackFilePaths, R::kLibrary },
    { M::kCmdRefreshVideoLocations, M::kCmdSetVideoFilePath, R::kVideo },
    { M::kCmdCacheTracks, M::kCmdCacheTracks, R::kLibraryTools },
    { M::kCmdFeedToDeckA, M::kCmdFeedToNone, R::kLibrary },
    { M::kCmdStartBackgroundUpdate, M::kCmdEffectsChanged, R::kNone },
    { M::kSkipPlayingTrack, M::kSkipPlayingTrack, R::kAutoplay },
    { M::kFirstHelpLink, M::kLastHelpLink, R::kNone },
};

// Compares each range with the one before it, which is enough for the whole table: if every range
// starts after its predecessor ends, no two can overlap. After 10 to 12 a range may start at 13,
// but one starting at 12 fails, because the ends are inclusive. A range whose first lies above its
// last fails too.
constexpr bool OwnersSortedAndApart()
{
    for (size_t i = 0; i < std::size(kOwners); ++i)
        if (kOwners[i].first > kOwners[i].last || (i > 0 && kOwners[i].first <= kOwners[i - 1].last))
            return false;
    return true;
}
// A range entered in the wrong place stops the build here; otherwise the search could walk past it
// and report a valid command as unknown.
static_assert(OwnersSortedAndApart(), "FindMainCommand searches the ranges in order");

} // namespace

// The table is built on the first call and kept until the program ends, so the pointer stays valid
// and must not be freed. It carries no length: the array behind it has one slot more than
// kMainMenuRows, and that spare slot is not part of the menu.
const LMenuItem* MainMenuTable()
{
    static const TableBuilder table = BuildTable();
    return table.rows.data();
}

// Sets count to the number of rows, with opening rows, closing rows and separators included: 15
// for this menu, not its number of commands. The rows are constant and stay valid after the
// return.
const LMenuItem* MainApplicationMenu(unsigned long& count)
{
    static constexpr LMenuItem kMenu[] = {
        { -1, "Vorn DJ" },
        { LCommandCode("pref"), "&Preferences..." },
        { MainCommand::kCmdRawAudioFormat, "&Raw Audio Format..." },
        { MainCommand::kOpenRecordingFolder, "Open Recording Folder" },
        { -1, "Other ORV Programs" },
        { MainCommand::kCmdRunQuillet, "ORV Music Converter" },
        { MainCommand::kCmdRunSayleRecorder, "ORV Audio Recorder" },
        { MainCommand::kCmdRunMarrow, "ORV Sound Mixer" },
        { MainCommand::kRunTovik, "Tovik Sound Editor" },
        { -1, nullptr },
        { 0, nullptr },
        { MainCommand::kCmdEditTrackBPM, "Edit &BPM of a Track..." },
        { 0, nullptr },
        { kCmdQuit, "&Quit" },
        { -1, nullptr },
    };
    count = std::size(kMenu);
    return kMenu;
}

const LMenuItem* MainEditMenu(unsigned long& count)
{
    // LCommandCode is given four characters each time, which is why "cut " ends in a space. These
    // rows stand beside one with a MainCommand id, so ids in this menu come from two sources.
    static constexpr LMenuItem kMenu[] = {
        { -1, "&Edit" },
        { LCommandCode("undo"), "&Undo" },
        { LCommandCode("redo"), "&Redo" },
        { 0, nullptr },
        { LCommandCode("cut "), "Cu&t" },
        { LCommandCode("copy"), "&Copy" },
        { LCommandCode("past"), "&Paste" },
        { 0, nullptr },
        { LCommandCode("sall"), "Select &All" },
        { 0, nullptr },
        { MainCommand::kCmdShowWelcome, "&Welcome Message" },
        { -1, nullptr },
    };
    count = std::size(kMenu);
    return kMenu;
}

// Tells whether a command is dispatched and by whom. A range owned by MainRole::kNone still
// returns true, so that role is not the same answer as an unknown id. On false, owner is left
// untouched and must not be read.
bool FindMainCommand(int id, MainRole& owner)
{
    // Binary search over the sorted ranges.
    const OwnerRange* low = std::begin(kOwners);
    // One past the last range: what is still to be searched is low up to, but not including, high,
    // and the loop ends when that is empty.
    const OwnerRange* high = std::end(kOwners);
    while (low < high) {
        // With ranges 10-12, 20-20 and 30-35, id 31 first meets 20-20, moves low behind it and is
        // found in 30-35. Id 25 takes the same first step, then lies below 30, so high drops to
        // low and the search fails.
        const OwnerRange* mid = low + (high - low) / 2;
        if (id < mid->first)
            high = mid;
        else if (id > mid->last)
            low = mid + 1;
        else {
            owner = mid->owner;
            return true;
        }
    }
    return false;
}

// Walks the rows once, keeping the number of open menus in depth, and returns the text of the
// first fault or an empty string when there is none. Row numbers in the texts count from 0. An
// empty table passes. Only structure, ids and the presence of captions are checked; two rows with
// the same command are accepted.
std::string CheckMenuTable(const LMenuItem* rows, unsigned long count)
{
    // Only a work buffer: returning it makes a std::string copy, and snprintf cuts a text that
    // would not fit.
    char fault[160];
    int depth = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const LMenuItem& row = rows[i];
        // Tested before the depth, because an opening row is the one kind allowed outside every
        // menu. An empty but non-null caption also opens.
        if (row.id == -1 && row.text != nullptr) {
            ++depth;
            continue;
        }
        // Catches commands, separators and surplus closing rows alike, so depth cannot drop below
        // 0. For open, command, close, close the depth goes 1, 1, 0, and the fourth row is
        // reported as row 3.
        if (depth == 0) {
            std::snprintf(fault, sizeof fault, "row %lu lies outside every menu", i);
            return fault;
        }
        // Opening rows have already been handled, so -1 can only mean a close here.
        if (row.id == -1) {
            --depth;
            continue;
        }
        if (row.id == 0)
            continue;
        // Needed only as the search's output; which role owns the command does not matter for this
        // check.
        MainRole owner;
        // Ids below -1 are refused without a search, whatever kOwners may hold.
        if (row.id < 0 || !FindMainCommand(row.id, owner)) {
            std::snprintf(fault, sizeof fault, "row %lu: command %d is not dispatched", i, row.id);
            return fault;
        }
        if (row.text == nullptr) {
            std::snprintf(fault, sizeof fault, "row %lu: command %d has no caption", i, row.id);
            return fault;
        }
    }
    // A missing close shows only at the end of the table, so the text gives the number of menus
    // still open and not the row where the close belongs.
    if (depth != 0) {
        std::snprintf(fault, sizeof fault, "%d menu(s) left open", depth);
        return fault;
    }
    return {};
}

// Tells how many rows BuildTable tried to add, dropped ones included. Comparing it with
// kMainMenuRows shows a table that is too long or too short, which the rows from MainMenuTable
// alone would not reveal.
unsigned long MainMenuTableRowsBuilt()
{
    // Builds a table of its own just for the count and keeps only the number, so later calls cost
    // nothing.
    static const unsigned long rows = BuildTable().count;
    return rows;
}
