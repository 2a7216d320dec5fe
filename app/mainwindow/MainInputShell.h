#pragma once
// What keys reach in the window beyond the shell's ports: its panes, docked
// and floating, and a few questions only the window answers.

class LTabBar;
class VAudioLibraryGui;
class VFloatingEffectChainWindow;
class VFloatingPlaylistWindow;
class VFloatingSoundClipWindow;
class VMultiEffectGUI;
class VSoundClipBottomPanel;
class VSoundClipGUI;
class VVideoGUI;

// The window's panes keys act on, each made with the window.
struct MainKeyPanes {
    LTabBar& tabs;
    VAudioLibraryGui& library;
    VSoundClipGUI& pads;
    VSoundClipBottomPanel& sampleStrip;
    VFloatingPlaylistWindow& floatingLibrary;
    VFloatingSoundClipWindow& floatingSamples;
    VFloatingEffectChainWindow& floatingEffects;
};

// What keys ask the window beyond its panes.
class MainKeyShell {
public:
    // A tab's floating window is showing (tags: MainTabs).
    virtual bool IsFloatingShown(int tag) = 0;
    virtual int SelectedTag() const = 0;
    // The deck effects' panel in use: the floating one while it shows.
    virtual VMultiEffectGUI& GetDeckEffectsPanel() = 0;
    // The pads' selection changed: their strip follows.
    virtual void PadSelectionChanged() = 0;
    virtual bool IsVideoFullScreen() = 0;
    virtual void LeaveVideoFullScreen() = 0;
    // The video list shown, docked or floating.
    virtual VVideoGUI& VisibleVideoList() = 0;

protected:
    ~MainKeyShell() = default;
};
