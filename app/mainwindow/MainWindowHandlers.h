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
    void EvTutorialEvents(long step) override;

    // ---- loading tracks, track cache, BPM front end and drag and drop
    void RemoveClipsFromBPMQueue(const void* ids) override;
    // ---- end of loading tracks, track cache, BPM front end and drag and drop
    // ---- deck transport, cue points, pitch and crossfade (MainWindowHandlersDeck.cpp)
    void CmPlayDeck(int deck) override;
    void CmPauseDeck(int deck) override;
    void CmClearDeck(int deck) override;
    void CmDeckPitch(int deck, long pitch) override;
    // ---- end of deck transport, cue points, pitch and crossfade
    // ---- sound clips and the companion editor (MainDialogClips.cpp, MainAudioEditor.cpp)
    void FillMenuSnapshot(MenuSnapshot& s) override;
    void EvClipGUIUpdate() override;
    void EvClipBottomPanelGUIUpdate() override;
    // ---- end of sound clips
    // ---- video (MainDialogVideo.cpp)
    bool IsVideoDisplayVisible() override;
    bool IsVideoControlsVisible() override;
    // ---- end of video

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
