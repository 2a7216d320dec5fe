/*
 * Turns a snapshot of the window into menu states, context menu rows and item texts, without
 * touching the window or a menu. Compute first enables each id whose owner is provided and clears
 * the check marks, then runs through rules for the library, samples, decks, panels and video that
 * can only switch items off, and sets the marks last or beside the deck rules. The context menu
 * applies the same ownership test to its own rows, so both views of a command depend on the same
 * snapshot.
 */
#include "MenuState.h"

#include <cstdio>

#include "MainMenuTable.h"

#include "LSoundTime.h"

namespace {

// Enabled states by deck: the id of deck A, deck B's is given beside it.
struct DeckPair {
    int a, b;
};
constexpr DeckPair kPlayPause = { MainCommand::kCmdPlayPauseA, MainCommand::kCmdPlayPauseB };
constexpr DeckPair kJumpToStart = { MainCommand::kCmdJumpToStartA, MainCommand::kCmdJumpToStartB };
constexpr DeckPair kEditBpm = { MainCommand::kCmdEditDeckBpmA, MainCommand::kCmdEditDeckBpmB };
constexpr DeckPair kSync = { MainCommand::kSyncToA, MainCommand::kSyncToB };
constexpr DeckPair kLoopTrack = { MainCommand::kCmdLoopTrackA, MainCommand::kCmdLoopTrackB };
constexpr DeckPair kSaveLoop = { MainCommand::kCmdSaveLoopA, MainCommand::kCmdSaveLoopB };
constexpr DeckPair kIncreaseLoop = { MainCommand::kCmdIncreaseBeatLoopA, MainCommand::kCmdIncreaseBeatLoopB };
constexpr DeckPair kDecreaseLoop = { MainCommand::kCmdDecreaseBeatLoopA, MainCommand::kCmdDecreaseBeatLoopB };
constexpr DeckPair kEditPan = { MainCommand::kCmdEditStereoPanA, MainCommand::kCmdEditStereoPanB };
constexpr DeckPair kClearDeck = { MainCommand::kCmdClearDeckA, MainCommand::kCmdClearDeckB };
constexpr DeckPair kFreestyle = { MainCommand::kCmdFreeStyleA, MainCommand::kCmdFreeStyleB };
constexpr DeckPair kVinyl = { MainCommand::kCmdVinylA, MainCommand::kCmdVinylB };
constexpr DeckPair kHeadphones = { MainCommand::kCmdHeadphonesA, MainCommand::kCmdHeadphonesB };
constexpr DeckPair kPan = { MainCommand::kCmdStereoPanA, MainCommand::kCmdStereoPanB };
constexpr DeckPair kCueLock = { MainCommand::kCmdCueLockA, MainCommand::kCmdCueLockB };
// This pair, the cue loop pair and the loop length pair hold the first id of a run: entry i of a
// deck is the first id plus i, so the ids in a run must stay consecutive.
constexpr DeckPair kFirstCue = { MainCommand::kFirstDeckCueA, MainCommand::kFirstDeckCueB };
constexpr DeckPair kFirstCueLoop = { MainCommand::kFirstCueBeatLoopA, MainCommand::kFirstCueBeatLoopB };
constexpr DeckPair kVolumeUp = { MainCommand::kCmdVolumeUpA, MainCommand::kCmdVolumeUpB };
constexpr DeckPair kVolumeDown = { MainCommand::kCmdVolumeDownA, MainCommand::kCmdVolumeDownB };
constexpr DeckPair kFirstLength = { MainCommand::kFirstLoopLengthA, MainCommand::kFirstLoopLengthB };

// Any deck but 0 gives deck B's id; there is no range check, so callers pass 0 or 1.
int Of(DeckPair pair, int deck)
{
    return deck == 0 ? pair.a : pair.b;
}

constexpr double kLongestLoopBeats = 32, kShortestLoopBeats = 0.125;

} // namespace

// SetEnabled combines its condition with the state already stored, so several rules for one id
// must all hold and their order does not matter. Both arrays are rewritten at the start, which
// makes repeated calls independent of the previous snapshot.
void MenuState::Compute(const MenuSnapshot& s)
{
    // Every id its owner can carry out starts enabled; the rules below only
    // take items away.
    for (int id = kFirstId; id <= kLastId; ++id) {
        // owner is filled in by FindMainCommand and is read only after the id was found, so the
        // lookup must stay on the left of the &&.
        MainRole owner;
        enabled[id - kFirstId] = FindMainCommand(id, owner) && s.Provides(owner) ? 1 : 0;
        // -1 means that the item's mark is left alone; it stays so for ids that no Check call
        // below reaches.
        checked[id - kFirstId] = -1;
    }
    const long n = s.libraryCount, selected = s.selectedCount;
    SetEnabled(MainCommand::kAutoPlay, n > 0);
    // Mode 1, autoplay still starting, is not enough: skipping needs it fully on.
    SetEnabled(MainCommand::kSkipPlayingTrack, s.autoplayMode == 2);
    for (int id : { MainCommand::kAddToDeckA, MainCommand::kAddToDeckB, MainCommand::kCmdScanTracksBpm,
                    MainCommand::kCmdResetTracksBpm, MainCommand::kCmdSetTrackFilePaths, MainCommand::kCmdEditComment,
                    MainCommand::kCmdEditPlayCount, MainCommand::kCmdRemoveFiles })
        SetEnabled(id, selected > 0);
    for (int id : { MainCommand::kCmdFeedToNone, MainCommand::kCmdFeedToDeckA, MainCommand::kCmdFeedToDeckB })
        SetEnabled(id, selected > 0 && s.feedTo);
    SetEnabled(MainCommand::kCmdOpenTrackLocation, selected == 1);
    SetEnabled(MainCommand::kCmdEditWithTovik, selected == 1);
    SetEnabled(MainCommand::kCmdCacheTracks, selected > 0 && s.selectedCacheable);
    SetEnabled(MainCommand::kCmdEditSelectedTrackBpm, selected == 1 && s.selectedFileExists);
    SetEnabled(MainCommand::kCmdExportLibrary, n > 0);
    SetEnabled(MainCommand::kCmdClearFiles, n > 0);
    SetEnabled(MainCommand::kCmdRemoveSamples, s.selectedPads > 0);
    SetEnabled(MainCommand::kCmdExportSampleList, s.clipCount > 0);
    SetEnabled(MainCommand::kCmdClearSamples, s.clipCount > 0);
    // The sample list is full at 32 clips: with 31 the item is still enabled, with 32 it is not.
    SetEnabled(MainCommand::kCmdAddSamples, s.clipCount < 32);
    SetEnabled(MainCommand::kCmdEditSampleBpm, s.selectedClipFileExists);
    SetEnabled(MainCommand::kCmdMoveSampleToTop, s.selectedClipFileExists);
    SetEnabled(MainCommand::kCmdEditSampleWithTovik, s.selectedClipFileExists && !s.selectedClipPlaying);

    for (int d = 0; d < 2; ++d) {
        const MenuSnapshot::Deck& deck = s.deck[d];
        // True for modes 0 and 1, so looping the track, editing the pan and clearing the deck stay
        // possible until autoplay is fully on.
        const bool manual = s.autoplayMode != 2;
        // What the window does on the panel or the engine deck itself.
        for (DeckPair pair : { kFreestyle, kVinyl, kHeadphones, kJumpToStart, kVolumeUp, kVolumeDown })
            SetEnabled(Of(pair, d), deck.attached);
        for (int i = 0; i < MainCommand::kLoopLengths; ++i)
            SetEnabled(Of(kFirstLength, d) + i, deck.attached);
        // Jump to Start was already limited to an attached deck above. Since rules only narrow, it
        // ends up needing both an attached and a loaded deck.
        for (DeckPair pair : { kPlayPause, kJumpToStart, kEditBpm, kSync })
            SetEnabled(Of(pair, d), DeckTrackItemEnabled(s, d));
        for (int i = 0; i < MainCommand::kCuePoints; ++i) {
            // Bit i stands for cue point i. A value of 5, binary 101, leaves the items of cue
            // points 0 and 2 enabled on a loaded deck and disables that of cue point 1.
            const bool shown = (deck.shownCueColumns >> i & 1u) != 0;
            SetEnabled(Of(kFirstCue, d) + i, deck.loaded && shown);
            SetEnabled(Of(kFirstCueLoop, d) + i, deck.loaded && shown);
        }
        SetEnabled(Of(kLoopTrack, d), deck.loaded && manual);
        SetEnabled(Of(kSaveLoop, d), deck.loaded && deck.panelLooping);
        // The limits themselves are excluded, so a step is offered only while there is room for
        // it. An applied loop of 16 beats allows both directions, one of 32 only the decrease and
        // one of 0.125 only the increase.
        SetEnabled(Of(kIncreaseLoop, d),
                   deck.loaded && deck.loopApplied && deck.loopBeats > 0 && deck.loopBeats < kLongestLoopBeats);
        SetEnabled(Of(kDecreaseLoop, d), deck.loaded && deck.loopApplied && deck.loopBeats > kShortestLoopBeats);
        SetEnabled(Of(kEditPan, d), deck.loaded && manual && s.panEditor);
        SetEnabled(Of(kClearDeck, d), deck.loaded && manual);

        // The mark is the inverse of the flag: Freestyle is checked when strict beat is off.
        Check(Of(kFreestyle, d), !deck.strictBeat);
        Check(Of(kVinyl, d), deck.vinyl);
        Check(Of(kHeadphones, d), deck.headphones);
        Check(Of(kPan, d), deck.hasDeck && deck.pan);
        Check(Of(kLoopTrack, d), deck.wholeTrackLoop);
        Check(Of(kSync, d), deck.syncRole == 2);
        Check(Of(kCueLock, d), deck.hasDeck && deck.cueLock);
        // At most one cue loop of the deck is marked. An appliedCueLoop of -1 matches no index and
        // so clears the marks of the whole run.
        for (int i = 0; i < MainCommand::kCuePoints; ++i)
            Check(Of(kFirstCueLoop, d) + i, i == deck.appliedCueLoop);
    }

    for (int id : { MainCommand::kCmdMasterVolumeUp, MainCommand::kCmdMasterVolumeDown,
                    MainCommand::kCmdHeadphoneVolumeUp, MainCommand::kCmdHeadphoneVolumeDown })
        SetEnabled(id, s.stripAttached);
    // For these panels Undock and Select Tab go together and Dock is their opposite, so a floating
    // panel can be docked but not selected as a tab.
    SetEnabled(MainCommand::kCmdUndockLibrary, !s.libraryFloating);
    SetEnabled(MainCommand::kCmdSelectLibraryTab, !s.libraryFloating);
    SetEnabled(MainCommand::kCmdDockLibrary, s.libraryFloating);
    SetEnabled(MainCommand::kCmdUndockSamples, !s.samplesFloating);
    SetEnabled(MainCommand::kCmdSelectSamplesTab, !s.samplesFloating);
    SetEnabled(MainCommand::kCmdDockSamples, s.samplesFloating);
    SetEnabled(MainCommand::kCmdUndockEffects, !s.effectsFloating);
    SetEnabled(MainCommand::kCmdSelectEffectsTab, !s.effectsFloating);
    SetEnabled(MainCommand::kCmdDockEffects, s.effectsFloating);
    SetEnabled(MainCommand::kCmdAddDeckEffect, s.effectSelected);
    SetEnabled(MainCommand::kCmdRemoveDeckEffect, s.chainHasCurrent);
    SetEnabled(MainCommand::kCmdClearDeckEffects, s.chainRows > 0);
    SetEnabled(MainCommand::kCmdExportEffectChain, s.chainRows > 0);

    const bool video = s.videoEnabled;
    for (int id : { MainCommand::kCmdAddVideos, MainCommand::kCmdAddVideosAlt, MainCommand::kCmdImportVideoPlaylist,
                    MainCommand::kCmdImportVideoPlaylistAlt, MainCommand::kCmdRefreshVideoLocations })
        SetEnabled(id, video);
    SetEnabled(MainCommand::kCmdDeleteVideos, video && s.videoSelected > 0);
    SetEnabled(MainCommand::kCmdClearVideos, video && s.videoRows > 0);
    SetEnabled(MainCommand::kCmdExportVideoPlaylist, video && s.videoRows > 0);
    SetEnabled(MainCommand::kCmdToggleVideoFullscreen, video && s.videoDisplayVisible);
    SetEnabled(MainCommand::kCmdPauseVideo, video && s.videoDisplayVisible && s.videoPlayState == 1);
    SetEnabled(MainCommand::kCmdPlaySelectedVideo, video && s.videoSelected > 0 && !s.selectedVideoPlaying);
    // Stop depends on its own flag alone, unlike the neighbouring items, which also require video
    // to be enabled.
    SetEnabled(MainCommand::kCmdStopVideo, s.videoStopAllowed);
    SetEnabled(MainCommand::kCmdUndockVideo, video && !s.videoControlsFloating);
    SetEnabled(MainCommand::kCmdDockVideo, video && s.videoControlsFloating);
    SetEnabled(MainCommand::kCmdSetVideoFilePath, video && s.videoSelected == 1);
    SetEnabled(MainCommand::kCmdSelectVideoTab, video && !s.videoControlsFloating);

    // Marks are written whether or not an item is enabled, so a greyed item can still show a
    // check.
    Check(MainCommand::kCmdRecord, s.recording);
    Check(MainCommand::kCmdMicrophone, s.microphone);
    Check(MainCommand::kShuffle, s.shuffle);
    Check(MainCommand::kAutoPlay, s.autoplayMode == 2);
    Check(MainCommand::kCmdMasterEffects, s.masterEffectsVisible);
    Check(MainCommand::kSafeLiveMode, s.safeLive);
    Check(MainCommand::kCmdEnableVideo, video);
    Check(MainCommand::kCmdToggleVideoFullscreen, video && s.videoFullscreen);
}

// Rows are built in display order. An item whose owner is not provided stays in the list but is
// disabled, so the layout depends on the selection and the docking state and not on the roles.
// With nothing selected and the library docked there are 9 rows, two of them separators.
std::vector<ContextMenuRow> LibraryContextMenu(const MenuSnapshot& s)
{
    auto owned = [&](int id) {
        MainRole owner;
        return FindMainCommand(id, owner) && s.Provides(owner);
    };
    std::vector<ContextMenuRow> rows;
    auto item = [&](int id, const char* text, bool enabled = true) { rows.push_back({ id, text, enabled && owned(id) }); };
    auto separator = [&] { rows.push_back({ 0, nullptr, true }); };
    const long selected = s.selectedCount;

    item(MainCommand::kCmdAddMusicFiles, "Add Music File(s)...");
    item(MainCommand::kCmdAddMusicFolder, "Add Music Folder...");
    item(MainCommand::kCmdAddPlaylist, "Add Playlist...");
    const bool one = selected == 1;
    if (one) {
        separator();
        item(MainCommand::kAddToDeckA, "Add to Deck A");
        item(MainCommand::kAddToDeckB, "Add to Deck B");
        separator();
        item(MainCommand::kCmdEditSelectedTrackBpm, "Edit BPM...", s.selectedFileExists);
        item(MainCommand::kCmdEditWithTovik, "Edit with Tovik...");
        item(MainCommand::kCmdOpenTrackLocation, "Open track location...");
    }
    // For a single track these two items continue the block above, which already began with a
    // separator; for several tracks the block starts here and needs its own.
    if (selected > 0) {
        if (!one)
            separator();
        item(MainCommand::kCmdEditComment, "Edit Comment...");
        item(MainCommand::kCmdEditPlayCount, "Edit Play Count...");
    }
    separator();
    const bool filled = s.libraryCount > 0;
    if (selected > 0) {
        item(MainCommand::kCmdScanTracksBpm, "Scan selected tracks for BPM");
        item(MainCommand::kCmdResetTracksBpm, "Reset BPM to calculated value");
        // Opens the submenu that the -1 row without text closes again. The two must stay paired,
        // or the rows after them would land inside the submenu.
        rows.push_back({ -1, "Set Feed To Deck for selected tracks", true });
        item(MainCommand::kCmdFeedToNone, "None", s.feedTo);
        item(MainCommand::kCmdFeedToDeckA, "Deck A", s.feedTo);
        item(MainCommand::kCmdFeedToDeckB, "Deck B", s.feedTo);
        rows.push_back({ -1, nullptr, true });
        separator();
        item(MainCommand::kCmdClearFiles, "Clear All Files", filled);
        item(MainCommand::kCmdRemoveFiles, "Remove File(s)");
        separator();
        item(MainCommand::kCmdSetTrackFilePaths, "Set file paths for selected tracks");
        item(MainCommand::kCmdCacheTracks, "Cache selected tracks", s.selectedCacheable);
    }
    item(MainCommand::kCmdValidatePlaylist, "Validate Playlist");
    // With a selection, Clear All Files was already added next to Remove File(s); this covers the
    // other case, so it appears once either way.
    if (selected == 0)
        item(MainCommand::kCmdClearFiles, "Clear All Files", filled);
    separator();
    item(MainCommand::kSkipPlayingTrack, "Skip Playing Track", s.autoplayMode == 2);
    if (s.libraryFloating)
        item(MainCommand::kCmdDockLibrary, "Dock Audio Library");
    else
        item(MainCommand::kCmdUndockLibrary, "Undock Audio Library");
    return rows;
}

// index counts from 0 and the text from 1, so index 2 reads as Cue Point 3. For an unset point the
// position is ignored.
std::string CuePointMenuText(unsigned long index, bool set, long position)
{
    char text[260];
    if (!set) {
        std::snprintf(text, sizeof text, "Set Cue Point %lu with current position", index + 1);
        return text;
    }
    // Output samples at 44.1 kHz to whole milliseconds, without overflow.
    const long p = position < 0 ? 0 : position;
    // Whole seconds and the remainder are scaled apart, because position times 1000 would overflow
    // a 32-bit long after about 48 seconds. For 100000 samples: 2 seconds give 2000, the remaining
    // 11800 samples give 267, together 2267 ms, with the fraction dropped.
    const long ms = (p / 44100) * 1000 + (p % 44100) * 1000 / 44100;
    char time[kSoundTimeTextBytes];
    LSoundTime(int(ms))._GetTextHMMSS(time);
    std::snprintf(text, sizeof text, "Play Deck from Cue Point %lu at position (%s)", index + 1, time);
    return text;
}

// Target 0 gives A and any other value gives B, so an invalid target is not reported.
std::string SyncMenuText(int target)
{
    char text[32];
    std::snprintf(text, sizeof text, "Sync to Deck %c", target == 0 ? 'A' : 'B');
    return text;
}
