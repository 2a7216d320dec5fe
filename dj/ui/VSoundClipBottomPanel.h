#pragma once
// The button strip under the sample list (in the main window and in the
// floating sample window): add, remove, clear, download, import and export,
// and the search box. It does no list work: each button sends a message or
// a command to the owner, which sets the enabling flags and calls
// EnableControls. Below a minimum width the export button goes and import
// moves next to the search box.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LPaintBackground.h"

struct LKeyToCommandMap;

class VSoundClipBottomPanel : public LEmbeddedWindow,
                              public LPaintBackground,
                              public LCoolButtonContainer,
                              public DJThemeUser {
public:
    enum Button : int { kAdd, kRemove, kClear, kDownload, kImport, kExport, kButtonCount };
    static constexpr int kIds[kButtonCount] = { 1344, 1345, 1346, 1361, 1358, 1347 };
    // Messages to the owner, (0, 0) each.
    static constexpr int kMessageAdd = 24;
    static constexpr int kMessageRemove = 25;
    static constexpr int kMessageClear = 27;
    static constexpr int kMessageSearchChanged = 30;
    static constexpr int kMessageDownload = 47;
    // Commands to the owner.
    static constexpr int kCommandImport = 1404;
    static constexpr int kCommandExport = 1409;
    // Left of the search label, and the extra width (beyond the label's
    // text) below which the strip is narrow.
    static constexpr int kSearchX = 350;
    static constexpr int kNarrowBeyondText = 765;

    VSoundClipBottomPanel();
    ~VSoundClipBottomPanel() override;

    void InitDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

    // The search text, cut on a character to 259 bytes, into buffer260.
    void GetSearchString(char* buffer260) const;
    void SetSearchString(const char* text);
    void ClearSearchString() { SetSearchString(""); }
    void SetFocusToSearchInput();
    // Add, remove and clear tips with their shortcut keys: from the
    // application's key table, or from keys.
    void UpdateToolTips();
    void UpdateToolTips(const LKeyToCommandMap* keys, unsigned long keyCount);

    bool IsNarrow() const { return bNarrow; }

    bool bPressed[kButtonCount] = {};
    bool bCanAdd = true;
    bool bHasSelection = false;
    bool bHasRows = false;

private:
    bool IsUsable(int button) const;
    void Usable(bool* usable) const;
    bool bNarrow = false;
};
