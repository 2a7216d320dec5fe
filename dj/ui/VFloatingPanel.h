#pragma once
// The panels of the floating list windows as those windows see them. The
// panel classes themselves (the audio library's list, the deck effects) sit
// above this folder; whoever builds a floating window gives it its panel.
// A panel is a pane of the window: its commands and messages go to the
// window as to any parent, and the window passes them on to the main window.

class LWindow;
class LPlayList;
class VSoundProcessChain;
class VSoundProcessChainNotify;

class VFloatingPanel {
public:
    VFloatingPanel() = default;
    virtual ~VFloatingPanel() = default;
    VFloatingPanel(const VFloatingPanel&) = delete;
    VFloatingPanel& operator=(const VFloatingPanel&) = delete;

    // Embeds the panel in host; false when it cannot.
    virtual bool InitPanel(LWindow& host) = 0;
    virtual void DestroyPanel() = 0;
    // Pixels of the host's layout area.
    virtual void MovePanel(int x, int y, int width, int height) = 0;
    // The tips of the panel's button strip, with their keys.
    virtual void UpdateToolTips() { }
};

// The audio library: its list (control kListId, columns kept under
// kColumnSettings) and its button strip.
class VFloatingLibraryPanel : public VFloatingPanel {
public:
    static constexpr int kListId = 1395;
    static constexpr const char* kColumnSettings = "LVFloatingAudioPlaylist";

    // The list shows playlist and reports to window (the main window).
    virtual void BindPlaylist(LWindow& window, LPlayList& playlist) = 0;
};

// The deck effects and their button strip.
class VFloatingEffectsPanel : public VFloatingPanel {
public:
    // The commands whose keys the strip's add, remove and clear tips name.
    virtual void SetTipCommands(int add, int remove, int clear) = 0;
    // notify: the chain's listener, or null when there is none.
    virtual void BindChain(VSoundProcessChain& chain, VSoundProcessChainNotify* notify) = 0;
};
