#pragma once
// The sampler's clip list ("Loops and Samples"): up to 32 rows in a vertically
// scrolling pane, selected by click, Ctrl-click (toggle) and Shift-click
// (range), filtered by a search text, reordered and removed. The list shows
// state and reports the user's actions to its parent as numbered messages;
// the parent acts on the engine's clips and sets the rows back. A row's clip
// id is its place in the list, renumbered after every removal or move.
// Main thread only.

#include "DJTheme.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LMouseHandler.h"
#include "LPaintBackground.h"
#include "SoundClipList.h"
#include "VSoundClipItem.h"

class SoundClip;
struct LKeyToCommandMap;

class VSoundClipGUI : public LEmbeddedWindow,
                      public LInterWinMessageHandler,
                      public LPaintBackgroundCustom,
                      public LMouseHandler,
                      public DJThemeUser {
public:
    static constexpr int kMaxClips = 32;
    static constexpr int kRowHeight = VSoundClipItem::kRowHeight;

    // Messages to the parent, sent at once (the floating window passes them
    // on unchanged).
    static constexpr int kMessagePlay = 19;         // (clip id, 0)
    static constexpr int kMessageStop = 20;         // (clip id, 0)
    static constexpr int kMessageVolume = 22;       // (clip id, level in dB)
    static constexpr int kMessageLoop = 23;         // (clip id, on)
    static constexpr int kMessageAdd = 24;          // (0, 0)
    static constexpr int kMessageRemove = 25;       // (0, 0)
    // (address of kMaxClips ints: the removed ids, then -1s; 0). Read it
    // before returning: the array lives only for the call.
    static constexpr int kMessageClipsRemoved = 26;
    static constexpr int kMessageClear = 27;        // (0, 0)
    static constexpr int kMessageSync = 28;         // (clip id, on)
    static constexpr int kMessageSelection = 29;    // (0, 0)
    static constexpr int kMessagePitch = 32;        // (clip id, on)
    static constexpr int kMessageSafeRefused = 36;  // (0, 0)
    // Messages the owner may send: 19 and 20 (clip id) set play and stop, 24
    // adds a row titled by a const char*, 31 one for a const SoundClip*.
    static constexpr int kMessageAddClip = 31;

    // Commands: 12 opens the context menu; the menu's items.
    static constexpr int kCmdContextMenu = 12;
    static constexpr int kCmdUndock = 1683;
    static constexpr int kCmdDock = 1684;
    static constexpr int kCmdAddSamples = 1689;
    static constexpr int kCmdAddSampleList = 1690;
    static constexpr int kCmdClearAll = 1691;
    static constexpr int kCmdRemoveSelected = 1692;
    static constexpr int kCmdEditBPM = 1804;
    static constexpr int kCmdEditWithTovik = 1805;
    static constexpr int kCmdMoveToTop = 1806;
    // Sent to the parent for "Add Sample List...".
    static constexpr int kCmdParentAddSampleList = 1404;
    // The commands whose keys the menu shows for add and clear.
    static constexpr int kCmdKeyAddSamples = 1398;
    static constexpr int kCmdKeyClear = 1399;

    // The content height for a count of visible rows; every owner of a
    // list pane sizes it by this one rule.
    static constexpr int ContentHeightFor(int visibleRows) { return kRowHeight * visibleRows + 2; }

    // True while the list is shown in the floating window (it chooses the
    // context menu's last item).
    static bool bIsFloating;
    static void SetFloating(bool floating) { bIsFloating = floating; }

    VSoundClipGUI();
    ~VSoundClipGUI() override;

    // Embeds the list in parent; the list, not the scroll view, takes the wheel.
    bool Init(LWindow& parent);

    // Each appends a row and is refused (false) when 32 rows exist.
    bool AddSoundClip(const char* title);
    bool AddSoundClip(const SoundClip* clip);
    bool AddSoundClip(const VSoundClipItem* other);
    // Every row goes, without a message (the engine's clips stay).
    void ClearAllClips();
    // Renumbers the rows in list order, repaints them, lays out.
    void RefreshSoundClipList();
    void EvUpdateLayout();
    // Shows the rows whose title contains text, letter case aside (an empty
    // text shows all); null is ignored.
    void EvRefreshSearch(const char* text);

    int GetRowCount() const;
    int GetVisibleClipAmount() const;
    int GetSelectedClipAmount() const;
    VSoundClipItem* GetSoundClip(unsigned id) const;
    bool IsAnyClipsSelected() const { return GetFirstSelectedClipID() >= 0; }
    int GetFirstSelectedClipID() const;
    bool IsClipPlaying(unsigned id) const;
    unsigned GetAnchor() const { return iAnchor; }

    void SetPlay(unsigned id);
    void SetStop(unsigned id);
    void StopClip(unsigned id);
    void StopAllPlayingClips();
    void ResetSync(unsigned id);
    void RevertClipSync(unsigned id);
    void RevertClipPitch(unsigned id);
    void RevertClipLoop(unsigned id);
    void EvSyncAlert(unsigned id, SoundClipList::SyncResult result);
    void CmSoundClipInvalidAlert(unsigned id);
    void SetSoundClipTitle(unsigned id, const char* title);
    void UpdateTooltips(unsigned id, const char* playTip, const char* stopTip);
    void MoveSelectedClipToTop();
    // Removes the selected rows (in Safe Live Mode a playing one stays and
    // message 36 says so) and reports the removed ids in message 26; false
    // when none was selected.
    bool RemoveSelectedClips();
    bool RemoveAllClips();
    void CmSelectAll();
    // Copies the other list's selection row by row.
    void CmUpdateSelection(const VSoundClipGUI& other);

    void EvSingleSelection(unsigned id);
    void EvTargetSelection(unsigned id);
    void EvRangeSelection(unsigned id);

    // The context menu as it would open now (a new menu the caller owns;
    // keys from the given table).
    _GtkWidget* CreateContextMenu(const LKeyToCommandMap* keys, unsigned long keyCount) const;
    void EvContextMenu();
    // Scrolls by a wheel amount when the rows do not fit.
    void ScrollByWheel(int delta);

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void PaintBackground(LPaintContext& context) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvLButtonDown(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;

    bool bSafeLiveMode = false;

private:
    // A new embedded row numbered after the last, or null at 32 rows.
    VSoundClipItem* NewRow();
    bool AppendRow(VSoundClipItem* row);
    VSoundClipItem* RowAt(int x, int y) const;
    void SetSelected(VSoundClipItem& row, bool selected);
    void DeleteRow(VSoundClipItem* row);
    // The width rows are laid out in: the page less a shown scroll bar.
    int LayoutWidth() const;

    VSoundClipItem* pFirst = nullptr;
    unsigned iAnchor = 0;
};
