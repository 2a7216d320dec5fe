#pragma once
// The parts of the main window that the dispatch, the start-up and the tab
// area reach through their interfaces and that the window carries out
// itself: its tab bar, info bar and tutorial, the files loaded after it
// shows and the Deck Effects tab.

#include <vector>

#include "MainDialogRoles.h"
#include "MainDialogServices.h"

class MainDialog;

class MainWindowHandlers : public MainDialogHandlers {
public:
    explicit MainWindowHandlers(MainDialog& main) : m_main(main) { }

    bool Provides(MainRole role) const override;

    bool SelectTabWithDataTag(int tag) override;
    void EvTabChanged() override;
    void EvTabRightClicked() override;
    void CmHideCurrentlyVisibleMessage() override;
    void EvTutorialEvents(long step) override;

    // The library list's own messages.
    void CmSetTrackComment(long row, const char* text) override;
    void CmSetTrackPlaycount(long row, const char* text) override;
    void MoveAudioPlaylistItems(long from, long to) override;
    void RefreshAudioLibrary() override;
    void CmAudioSortCompleted() override;

    // ---- autoplay (MainDialogAutoplay.cpp)
    void CmAutoPlay() override;
    void CmAutoplaySkipPlayingDeck(bool loadNext) override;
    void UpdateShuffleArrays() override;
    void CmUpdateTracksFeedTo(long id, long deck) override;
    void CmSetFeedToForSelectedRows(int deck) override;
    // ---- end of autoplay
    // ---- loading tracks, track cache, BPM front end and drag and drop
    void CmAddTrackToDeck(int deck, long itemId) override;
    int FindFreestDeck() override;
    void StopConverting(int deck) override;
    void EvTrackDragging(long x, long y) override;
    void EvTrackDragFinish(long x, long y) override;
    void EditBPM(long itemId, LWindow* parent) override;
    void RemoveClipsFromBPMQueue(const void* ids) override;
    void CmEditBPM() override;
    void CmScanSelectedTracksBPM() override;
    void CmResetBPMValue() override;
    void CmCacheSelectedFiles() override;
    bool CanAnySelectedTracksBeCached() override;
    // ---- end of loading tracks, track cache, BPM front end and drag and drop
    // ---- deck transport, cue points, pitch and crossfade (MainWindowHandlersDeck.cpp)
    void CmPlayDeck(int deck) override;
    void CmPauseDeck(int deck) override;
    void CmClearDeck(int deck) override;
    void CmSetDeckStereoPan(int deck) override;
    void EvDisplayDeckPan(int deck) override;
    void DeckUpdateEQRack(int deck) override;
    void CmRecord() override;
    void ToggleMicrophoneMode() override;
    void CmDeckCue(int deck, long cue) override;
    void CmDeckCueClear(int deck, long cue) override;
    void CmDeckCueBeatLoop(int deck, long cue) override;
    void CmDeckCueBeatLoopClear(int deck, long cue) override;
    void CmDeckCueBeatSetToggleLock(int deck) override;
    void CmDeckWholeTrackLoopToggle(int deck) override;
    void CmDeckIncreaseBeatLoop(int deck) override;
    void CmDeckDecreaseBeatLoop(int deck) override;
    void CmSaveDeckLoop(int deck) override;
    void CmUpdateDeckCueBeatLoop(int deck) override;
    void SaveCuePoint(long itemId, int deck, long cue) override;
    void UpdateAllCuePoints(long itemId) override;
    void CmSetCrossfadePosition(int position) override;
    void SetCrossfadePosition(int position) override;
    void CmAutoCrossFade(int deck) override;
    void CmDeckSyncToggle(int deck) override;
    void CmDeckSync(int deck) override;
    void CmDeckUnsync(int deck) override;
    void CmDeckPitchLock(int deck, bool on) override;
    void CmDeckPitch(int deck, long pitch) override;
    void CmDeckPitchNudge(int deck, long pitch) override;
    void CmDeckBeginScratch(int deck, long position) override;
    void CmDeckScratch(int deck, long position) override;
    void CmDeckEndScratch(int deck) override;
    // ---- end of deck transport, cue points, pitch and crossfade
    // ---- library commands
    void CmBrowseLoadFiles() override;
    void CmBrowseLoadFolder() override;
    void CmBrowseLoadPlaylist() override;
    void CmBrowseItunesPlaylists() override;
    void CmRemoveSelectedPlaylistFiles() override;
    void CmClearFiles() override;
    void CmExportAudioPlaylist() override;
    void CmLVEditCommentWithDialog(long row) override;
    void CmLVEditPlaycountWithDialog(long row) override;
    void CmOpenTrackLocation() override;
    void CmValidatePlaylist() override;
    void CmResolveSelectedFilePaths() override;
    void EvFilesDroppedOnPlaylist(const void* files) override;
    void IncreasePlayCount(long itemId) override;
    void CmAddCD() override;
    // ---- end of library commands
    // ---- sound clips and the companion editor (MainDialogClips.cpp, MainAudioEditor.cpp)
    void FillMenuSnapshot(MenuSnapshot& s) override;
    void CmBrowseAddClip() override;
    void CmLoadSoundClipFolder() override;
    void DownloadStockDialog() override;
    bool RemoveSelectedClips() override;
    void EvClipGUIUpdate() override;
    void CmSCClear() override;
    void CmEditClipBPM() override;
    void CmEditClip() override;
    void CmEditWithTovik() override;
    // The editor item runs the companion editor; the other items each start
    // one of the maker's programs, installing it first when it is missing.
    void LaunchProgram(int command) override;
    void MoveSelectedClipToTop() override;
    void CmSCImport() override;
    void CmSCExport() override;
    void CmSCPlay(long clip) override;
    void CmSCStop(long clip) override;
    void CmToggleSCPlay(long clip) override;
    void CmSCVolume(long clip, long volume) override;
    void CmSCLoop(long clip, bool on) override;
    void CmSCSync(long clip, bool on) override;
    void CmSCPitch(long clip, bool on) override;
    void EvClipBottomPanelGUIUpdate() override;
    void EvClipSearchTextChange() override;
    void EvFilesDroppedOnSoundCliplist(const void* files) override;
    void RemoveSoundClips(const void* ids) override;
    // ---- end of sound clips
    // ---- video (MainDialogVideo.cpp)
    void CmEnableVideo(bool on) override;
    void CmHideVideoDisplay() override;
    bool IsVideoDisplayVisible() override;
    void OpenVideoDisplay() override;
    bool ToggleVideoFullscreen() override;
    void CmVideo(int command) override;
    bool IsVideoControlsVisible() override;
    void CmOpenVideoControlsWindow() override;
    void CmHideVideoControlsWindow() override;
    void CmSetVideoComment(long row, const char* text) override;
    void CmSetVideoPlaycount(long row, const char* text) override;
    void EvFilesDroppedOnVideoList(const void* files) override;
    void EvVideoMessage(int id, long a, long b) override;
    // ---- end of video
    // ---- MIDI scratch mode and mapped controller events
    void CmMidiDisableScratchMode(int deck) override;
    void CmDeckMidiBeginScratch(int deck) override;
    void ProcessMidiCommand(int command, const MainMidiEvent& event) override;
    // ---- end of MIDI
    // ---- preferences
    // Message 13 opens the preferences at the Audio page.
    void CmSettingsAtPage(int page) override;
    // ---- end of preferences

private:
    MainDialog& m_main;
};

// The files the window keeps between runs. A kind whose owner is not built
// yet loads as "nothing there" and is never written.
class MainWindowLibraryStore : public MainLibraryStore {
public:
    explicit MainWindowLibraryStore(MainDialog& main) : m_main(main) { }
    bool Load(Kind kind, LProcessInterface* job) override;
    bool Save(Kind kind) override;
    bool LoadEffectChainFile(const char* path, LProcessInterface* job) override;

private:
    MainDialog& m_main;
};

// The Deck Effects tab in the main window's tab area.
class MainDeckEffectsTab : public MainDockedPanel {
public:
    explicit MainDeckEffectsTab(MainDialog& main) : m_main(main) { }
    bool InitPanel(LWindow& host) override;
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override;
    void ShowPanel(bool show) override;

private:
    MainDialog& m_main;
};

// The menus' shortcuts: the user's keyboard command list.
class MainWindowKeyMap : public MainKeyMap {
public:
    const LKeyToCommandMap* Map(unsigned long& count) override;

private:
    std::vector<LKeyToCommandMap> m_keys;
};

// The "Audio Library" tab in the main window's tab area.
class MainAudioLibraryTab : public MainDockedPanel {
public:
    explicit MainAudioLibraryTab(MainDialog& main) : m_main(main) { }
    bool InitPanel(LWindow& host) override;
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override;
    void ShowPanel(bool show) override;

private:
    MainDialog& m_main;
};
