#pragma once
// A painted strip of tabs (caption, optional second text, tool tip, data tag,
// optional close button) side by side from the left, scrolling behind
// buttons at the ends when they do not fit. Every size follows from the
// bar's height. Selection, close and context clicks reach the notify window
// as commands (0: not sent). Main thread only.

#include "LGraphicsPath.h"
#include "LPaintControl.h"

#include <cstdint>
#include <memory>
#include <vector>

struct LTabRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct LTab {
    static constexpr int kTextBytes = 260;
    char szCaption[kTextBytes] = "";
    char szToolTip[kTextBytes] = "";  // empty: none
    char szSecondText[kTextBytes] = ""; // empty: none; drawn after the caption
    uint32_t dataTag = 0;
    bool bClosable = true;
    LTabRect box, captionBox, secondBox, closeBox;
    int fullWidth = 0;
};

// The sizes a bar of height h derives.
struct LTabBarMeasures {
    int pad, gap, edge, tabHeight, top, selectedTop, inner, closeGap, closeSize, margin, scrollButton;
    static LTabBarMeasures ForHeight(int h);
};

class LTabBar : public LPaintControlPrePaint {
public:
    static constexpr const char* kFontFace = "DejaVu Sans";
    static constexpr int kFontSize = 13;
    static constexpr unsigned kNoTab = 0xFFFFFFFFu;

    LTabBar();
    ~LTabBar() override;

    LTab* AddTab(const char* caption, uint32_t dataTag);
    void RemoveAllTabs();
    LTab* GetTabAtIndex(unsigned index) const;
    unsigned GetSelectedTabIndex() const;
    LTab* GetTabWithDataTag(uint32_t tag) const;
    unsigned GetTabCount() const { return unsigned(mTabs.size()); }
    LTab* GetSelectedTab() const { return pSelected; }
    LTab* GetHoveredTab() const { return pHovered; }
    LTab* GetPressedTab() const { return pPressed; }
    LTab* GetHoveredCloseButton() const { return pHoveredClose; }
    void SelectTab(LTab* tab);
    void SelectTabWithDataTag(uint32_t tag);
    void SelectTabAtIndex(unsigned index);
    void ShowCloseButtons(bool show);
    bool AreCloseButtonsShown() const { return bShowCloseButtons; }

    void LayoutTabs();
    void ScrollToShowTab(LTab* tab);
    void ScrollLeft();
    void ScrollRight();
    int GetScrollOffset() const { return iScrollOffset; }
    int GetMinimumOffset() const;
    int GetTotalWidth() const;
    int GetAvailableWidth() const { return iWidth - 2 * (iHeight / 2); }

    bool IsTabScrolledOffscreenCompletely(const LTab* tab) const;
    bool IsTabScrolledOffscreenPartially(const LTab* tab) const;
    bool IsScrollButtonLeftActive() const;
    bool IsScrollButtonRightActive() const;
    bool IsPointOverScrollButtonLeft(int x, int y) const;
    bool IsPointOverScrollButtonRight(int x, int y) const;
    LTab* MapPointToTab(int x, int y) const;
    LTab* MapPointToTabCloseButton(int x, int y) const;
    int GetTabWidth(const LTab* tab) const;
    static int GetTextWidth(const char* text, const char* face, int size);

    void EvSize() override;
    void Prepaint(LPaintContext& context) override;
    void EvMouseMove(int x, int y) override;
    void EvMouseOut() override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    void EvRButtonDown(int, int) override { }
    void EvRButtonUp(int x, int y) override;

    // Set by the owner after construction.
    LWindow* pNotifyWindow = nullptr;
    uint16_t cmdSelectionChanging = 0, cmdSelectionChanged = 0, cmdCloseTab = 0, cmdTabContext = 0;
    char szCloseToolTip[LTab::kTextBytes] = "Close this tab";
    // Read by the owner in its close and context commands.
    LTab* pTabToClose = nullptr;
    LTab* pContextTab = nullptr;
    bool bHoverScrollLeft = false, bHoverScrollRight = false;

protected:
    virtual void Repaint() { Update(); }
    void SendCommand(uint16_t id);
    // Within [minimum offset, 0], laying out after each correction.
    void KeepOffsetInRange();
    void SetToolTip(const char* text);
    bool IsBarEnabled() const;

    // Painting (LTabBarPainting.cpp).
    void GetTabOutline(LGraphicsPath& path, const LTab& tab, bool inset) const;
    void FillTabBackground(LPaintContext& context, const LTab& tab) const;
    LGuiColor GetTabTopColor(const LTab& tab) const;
    LGuiColor GetTabBottomColor(const LTab& tab) const;
    void DrawTab(LPaintContext& context, const LTab& tab) const;
    void DrawSelectedTab(LPaintContext& context) const;
    void DrawTabTexts(LPaintContext& context, const LTab& tab) const;
    void DrawTabCloseButton(LPaintContext& context, const LTab& tab) const;
    void DrawScrollButtons(LPaintContext& context) const;
    void GetScrollButtonPathLeft(LGraphicsPath& path, bool filled) const;
    void GetScrollButtonPathRight(LGraphicsPath& path, bool filled) const;
    void GetScrollArrowPath(LGraphicsPath& path, float size, float x, float y, bool mirrored) const;

    std::vector<std::unique_ptr<LTab>> mTabs;
    LTab* pSelected = nullptr;
    LTab* pHovered = nullptr;
    LTab* pPressed = nullptr;
    LTab* pHoveredClose = nullptr;
    LTab* pPressedClose = nullptr;
    bool bSelectedVisible = true;
    bool bShowCloseButtons = false;
    int iScrollOffset = 0;
};
