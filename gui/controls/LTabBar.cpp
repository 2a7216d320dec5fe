/*
 * Places tabs in a row by their measured text widths, shifts the row by a scroll offset, and turns
 * mouse events into selection, hover, press and close states. LayoutTabs writes the boxes that hit
 * testing, scrolling and painting read, so a change of offset, selection or widths needs a layout
 * before those boxes are used again. The vector owns the tabs, while selection, hover and press
 * are plain pointers to them. A click changes the selection between two commands to the notify
 * window; the select methods send none.
 */
#include "LTabBar.h"

#include "LPaintSurface.h"
#include "LTextCopy.h"
#include "LWindow.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v)
{
    return int(std::lround(v));
}

// At least one pixel.
int RoundAtLeastOne(double v)
{
    return v <= 1.0 ? 1 : RoundHalfAway(v);
}

} // namespace

// Height 40 gives pad 8, gap 4, edge 4, tabHeight 31, top 6 and selectedTop 1. inner is then 31 -
// 2 * 4 = 23, from which closeGap 5 and closeSize 16 follow, so these have to be computed in this
// order.
LTabBarMeasures LTabBarMeasures::ForHeight(int h)
{
    LTabBarMeasures m {};
    m.pad = RoundAtLeastOne(0.2 * h);
    m.gap = RoundAtLeastOne(0.1 * h);
    // Unlike gap, edge may come out as 0, as it does for height 4.
    m.edge = RoundHalfAway(0.1 * h);
    m.tabHeight = RoundAtLeastOne(0.78 * h);
    m.top = RoundAtLeastOne(0.15 * h);
    m.selectedTop = RoundAtLeastOne(0.03 * h);
    m.inner = m.tabHeight - 2 * RoundAtLeastOne(0.1 * h);
    m.closeGap = RoundAtLeastOne(0.2 * m.inner);
    m.closeSize = RoundAtLeastOne(0.7 * m.inner);
    m.margin = h / 2;
    m.scrollButton = RoundHalfAway(0.9 * h);
    return m;
}

LTabBar::LTabBar()
{
    bTakesKeyboardFocus = true;
}

// Called from this destructor, the teardown runs while the tabs and this class's overrides still
// exist.
LTabBar::~LTabBar()
{
    DestroyPaintControl();
}

// The returned pointer stays valid while more tabs are added, because the vector moves only the
// owning pointers; RemoveAllTabs ends it. The new tab is not selected, and a repeated data tag is
// accepted. A longer row only lowers the minimum offset, so no clamping is needed here.
LTab* LTabBar::AddTab(const char* caption, uint32_t dataTag)
{
    auto tab = std::make_unique<LTab>();
    CopyOnCharacterBoundary(tab->szCaption, sizeof tab->szCaption, caption);
    tab->dataTag = dataTag;
    LTab* added = tab.get();
    mTabs.push_back(std::move(tab));
    LayoutTabs();
    return added;
}

void LTabBar::RemoveAllTabs()
{
    if (mTabs.empty())
        return;
    // None of these own their tab, so they are cleared before the tabs are freed.
    pSelected = pHovered = pPressed = pTabToClose = pContextTab = pHoveredClose = pPressedClose = nullptr;
    mTabs.clear();
    iScrollOffset = 0;
    Repaint();
}

LTab* LTabBar::GetTabAtIndex(unsigned index) const
{
    return index < mTabs.size() ? mTabs[index].get() : nullptr;
}

unsigned LTabBar::GetSelectedTabIndex() const
{
    for (size_t i = 0; i < mTabs.size(); ++i)
        if (mTabs[i].get() == pSelected)
            return unsigned(i);
    return kNoTab;
}

// Among tabs with the same tag the one added first is found.
LTab* LTabBar::GetTabWithDataTag(uint32_t tag) const
{
    for (const auto& tab : mTabs)
        if (tab->dataTag == tag)
            return tab.get();
    return nullptr;
}

// Null leaves the selection alone, so a failed lookup by tag or index changes nothing.
void LTabBar::SelectTab(LTab* tab)
{
    if (tab == nullptr || tab == pSelected)
        return;
    pSelected = tab;
    // The layout comes first because ScrollToShowTab judges by the tab's box.
    LayoutTabs();
    ScrollToShowTab(tab);
}

void LTabBar::SelectTabWithDataTag(uint32_t tag)
{
    SelectTab(GetTabWithDataTag(tag));
}

void LTabBar::SelectTabAtIndex(unsigned index)
{
    SelectTab(GetTabAtIndex(index));
}

void LTabBar::ShowCloseButtons(bool show)
{
    if (show == bShowCloseButtons)
        return;
    bShowCloseButtons = show;
    LayoutTabs();
    // Hiding the buttons narrows the row and can raise the minimum offset, say from -140 to -90;
    // an offset left at -140 would open a gap at the right end.
    KeepOffsetInRange();
}

int LTabBar::GetTotalWidth() const
{
    int total = 0;
    for (const auto& tab : mTabs)
        total += GetTabWidth(tab.get());
    return total;
}

// At width 400 and height 40 the tabs have 360 pixels. A row of 500 gives -140, which puts the
// last tab's right edge at 20 - 140 + 500 = 380, half a height from the bar's end.
int LTabBar::GetMinimumOffset() const
{
    const int avail = GetAvailableWidth();
    const int total = GetTotalWidth();
    return avail < total ? avail - total : 0;
}

int LTabBar::GetTextWidth(const char* text, const char* face, int size)
{
    if (text == nullptr || *text == '\0')
        return 0;
    // A scratch surface: measuring needs a context, not a view.
    static cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_t* cr = cairo_create(scratch);
    int width = 0, height = 0;
    {
        // The inner scope ends the context and the font before the cairo context under them is
        // destroyed.
        LPaintContext context(cr, nullptr, 0, 0, 2, 2);
        LGuiFont font(size, false, false, false, face);
        context.SelectFont(font);
        LPaintSurface::_MeasureText(context, text, 0, width, height);
    }
    cairo_destroy(cr);
    return width;
}

// Adds up the same parts that LayoutTabs places one by one. The two have to change together, or
// texts and close box no longer fit the tab's box.
int LTabBar::GetTabWidth(const LTab* tab) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    int width = m.pad + GetTextWidth(tab->szCaption, kFontFace, kFontSize);
    if (tab->szSecondText[0] != '\0')
        width += m.gap + GetTextWidth(tab->szSecondText, kFontFace, kFontSize);
    if (bShowCloseButtons && tab->bClosable)
        width += m.closeGap + m.closeSize;
    return width + m.pad;
}

void LTabBar::LayoutTabs()
{
    const int h = iHeight;
    // Without a size the boxes keep their old values; EvSize lays out again.
    if (iWidth <= 0 || h <= 0)
        return;
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(h);
    int x = h / 2 + iScrollOffset;
    for (const auto& owned : mTabs) {
        LTab& tab = *owned;
        const bool selected = &tab == pSelected;
        const int u = selected ? m.selectedTop : m.top;
        const int bottom = u + m.tabHeight;
        // At height 40 a normal tab has u = 6 and v = 6 + 4 = 10. The selected one has u = 1 and v
        // = 1 + 4 + 5 / 2 = 7 in whole numbers, so its text rises by 3 pixels while its top rises
        // by 5.
        const int v = u + m.gap + (selected ? (m.top - m.selectedTop) / 2 : 0);
        const int captionWidth = GetTextWidth(tab.szCaption, kFontFace, kFontSize);
        tab.captionBox = { x + m.pad, v, x + m.pad + captionWidth, bottom - m.gap };
        int textEnd = tab.captionBox.right;
        if (tab.szSecondText[0] != '\0') {
            const int secondWidth = GetTextWidth(tab.szSecondText, kFontFace, kFontSize);
            tab.secondBox = { tab.captionBox.right + m.gap, v, tab.captionBox.right + m.gap + secondWidth, v + 13 };
            textEnd = tab.secondBox.right;
        } else {
            tab.secondBox = {};
        }
        if (bShowCloseButtons && tab.bClosable)
            tab.closeBox = { textEnd + m.closeGap, v, textEnd + m.closeGap + m.closeSize, bottom - m.gap };
        else
            tab.closeBox = {};
        tab.fullWidth = GetTabWidth(&tab);
        tab.box = { x, u, x + tab.fullWidth, u + m.tabHeight };
        x += tab.fullWidth;
    }
    Repaint();
    // Kept for EvSize, which has to know whether the selected tab was in view before the new size.
    bSelectedVisible = pSelected != nullptr && !IsTabScrolledOffscreenCompletely(pSelected);
}

void LTabBar::ScrollLeft()
{
    // Offsets grow towards 0 on the way left: at height 40, -140 goes to -60 and then to 0, not
    // 20.
    const int offset = std::min(iScrollOffset + 2 * iHeight, 0);
    if (offset == iScrollOffset)
        return;
    iScrollOffset = offset;
    LayoutTabs();
    // At offset 0 the button goes away under a resting pointer, and no mouse move need follow to
    // clear its hover state.
    if (!IsScrollButtonLeftActive())
        bHoverScrollLeft = false;
    Repaint();
}

void LTabBar::ScrollRight()
{
    const int offset = std::max(iScrollOffset - 2 * iHeight, GetMinimumOffset());
    if (offset == iScrollOffset)
        return;
    iScrollOffset = offset;
    LayoutTabs();
    if (!IsScrollButtonRightActive()) {
        bHoverScrollRight = false;
        Repaint();
    }
}

// With width 400 and height 40, a tab from 350 to 450 passes the limit of 380, so the offset drops
// by 70 and the tab lands on 280 to 380. The left edge is checked last and on the new box, so a
// tab wider than the view shows its beginning.
void LTabBar::ScrollToShowTab(LTab* tab)
{
    if (tab == nullptr)
        return;
    const int half = iHeight / 2;
    if (tab->box.right > iWidth - half) {
        iScrollOffset += (iWidth - half) - tab->box.right;
        LayoutTabs();
    }
    if (tab->box.left < half) {
        iScrollOffset += half - tab->box.left;
        LayoutTabs();
    }
}

void LTabBar::KeepOffsetInRange()
{
    if (iScrollOffset < GetMinimumOffset()) {
        iScrollOffset = GetMinimumOffset();
        LayoutTabs();
    }
    if (iScrollOffset > 0) {
        iScrollOffset = 0;
        LayoutTabs();
    }
}

void LTabBar::EvSize()
{
    KeepOffsetInRange();
    // Saved before the next layout overwrites it. A selected tab that was scrolled out of view
    // stays out, while one in view is followed.
    const bool wasVisible = bSelectedVisible;
    LayoutTabs();
    if (pSelected != nullptr && (wasVisible || IsTabScrolledOffscreenPartially(pSelected)))
        ScrollToShowTab(pSelected);
}

bool LTabBar::IsTabScrolledOffscreenCompletely(const LTab* tab) const
{
    const int half = iHeight / 2;
    return tab->box.right < half || tab->box.left > iWidth - half;
}

bool LTabBar::IsTabScrolledOffscreenPartially(const LTab* tab) const
{
    const int half = iHeight / 2;
    return !IsTabScrolledOffscreenCompletely(tab) && (tab->box.left < half || tab->box.right > iWidth - half);
}

// Active means that the row is too long and there is something left to scroll to on this side; at
// offset 0 only the right button can be active.
bool LTabBar::IsScrollButtonLeftActive() const
{
    return GetAvailableWidth() < GetTotalWidth() && iScrollOffset < 0;
}

bool LTabBar::IsScrollButtonRightActive() const
{
    return GetAvailableWidth() < GetTotalWidth() && iScrollOffset > GetMinimumOffset();
}

// At height 40 this covers x and y from 1 to 35, which reaches over the first tabs; the tab
// lookups therefore ask for the scroll buttons first.
bool LTabBar::IsPointOverScrollButtonLeft(int x, int y) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    return IsScrollButtonLeftActive() && x > 0 && x < m.scrollButton && y > 0 && y < iHeight - m.edge;
}

bool LTabBar::IsPointOverScrollButtonRight(int x, int y) const
{
    const LTabBarMeasures m = LTabBarMeasures::ForHeight(iHeight);
    return IsScrollButtonRightActive() && x > iWidth - m.scrollButton && x < iWidth && y > 0 &&
           y < iHeight - m.edge;
}

// Neighbours share an edge and boxes include both edges, so on the shared column the left tab
// wins.
LTab* LTabBar::MapPointToTab(int x, int y) const
{
    if (IsPointOverScrollButtonLeft(x, y) || IsPointOverScrollButtonRight(x, y))
        return nullptr;
    for (const auto& tab : mTabs)
        if (tab->box.Contains(x, y))
            return tab.get();
    return nullptr;
}

LTab* LTabBar::MapPointToTabCloseButton(int x, int y) const
{
    if (!bShowCloseButtons || IsPointOverScrollButtonLeft(x, y) || IsPointOverScrollButtonRight(x, y))
        return nullptr;
    for (const auto& tab : mTabs)
        if (tab->bClosable && tab->closeBox.Contains(x, y))
            return tab.get();
    return nullptr;
}

void LTabBar::SendCommand(uint16_t id)
{
    if (id != 0 && pNotifyWindow != nullptr)
        pNotifyWindow->Command(id, 0);
}

void LTabBar::SetToolTip(const char* text)
{
    if (pView == nullptr)
        return;
    // Setting a text also switches the tool tip on in GTK, so only the empty case has to switch it
    // off.
    if (text == nullptr || *text == '\0')
        gtk_widget_set_has_tooltip(pView, FALSE);
    else
        gtk_widget_set_tooltip_text(pView, text);
}

// Sensitivity in GTK takes in the parents, so a disabled parent greys the bar too. Before the view
// exists the bar counts as enabled.
bool LTabBar::IsBarEnabled() const
{
    return pView == nullptr || gtk_widget_is_sensitive(pView);
}

void LTabBar::EvLButtonDown(int x, int y)
{
    if (IsPointOverScrollButtonLeft(x, y)) {
        ScrollLeft();
        return;
    }
    if (IsPointOverScrollButtonRight(x, y)) {
        ScrollRight();
        return;
    }
    // Tested before the tab, since the close box lies inside the tab's box; a press on it does not
    // select the tab.
    if (LTab* close = MapPointToTabCloseButton(x, y)) {
        pPressedClose = close;
        SetCapture();
        Repaint();
        return;
    }
    LTab* tab = MapPointToTab(x, y);
    if (tab != nullptr) {
        if (tab == pSelected) {
            ScrollToShowTab(tab);
        } else {
            // Sent while GetSelectedTab still gives the old tab. The handler cannot refuse the
            // change, as no answer is read.
            SendCommand(cmdSelectionChanging);
            pSelected = tab;
            LayoutTabs();
            ScrollToShowTab(tab);
            SendCommand(cmdSelectionChanged);
            // The layout may have moved it from under the pointer.
            tab = MapPointToTab(x, y);
        }
    }
    if (tab == pPressed)
        return;
    pPressed = tab;
    if (tab != nullptr)
        SetCapture();
    Repaint();
}

// A close needs press and release on the same button; releasing elsewhere cancels it. The bar
// removes nothing itself and leaves that to the owner, who finds the tab in pTabToClose.
void LTabBar::EvLButtonUp(int x, int y)
{
    if (bShowCloseButtons && pPressedClose != nullptr && MapPointToTabCloseButton(x, y) == pPressedClose) {
        pTabToClose = pPressedClose;
        // The press state is cleared before the command goes out, and nothing is touched after it,
        // so the handler may remove the tabs.
        pPressedClose = nullptr;
        pPressed = nullptr;
        ReleaseCapture();
        Repaint();
        SendCommand(cmdCloseTab);
        return;
    }
    pPressedClose = nullptr;
    pPressed = nullptr;
    Repaint();
    ReleaseCapture();
}

void LTabBar::EvDoubleClick(int x, int y)
{
    if (IsPointOverScrollButtonLeft(x, y))
        ScrollLeft();
    else if (IsPointOverScrollButtonRight(x, y))
        ScrollRight();
}

void LTabBar::EvRButtonUp(int x, int y)
{
    if (cmdTabContext == 0)
        return;
    if (LTab* tab = MapPointToTab(x, y)) {
        // Set before the command so that the handler can read it; a click beside the tabs leaves
        // the earlier value.
        pContextTab = tab;
        SendCommand(cmdTabContext);
    }
}

void LTabBar::EvMouseMove(int x, int y)
{
    const bool overLeft = IsPointOverScrollButtonLeft(x, y);
    const bool overRight = IsPointOverScrollButtonRight(x, y);
    if (overLeft != bHoverScrollLeft || overRight != bHoverScrollRight) {
        bHoverScrollLeft = overLeft;
        bHoverScrollRight = overRight;
        Repaint();
    }
    // During a press on a close button no other one lights up, and the tabs lose their hover state
    // as well.
    LTab* close = pPressedClose == nullptr ? MapPointToTabCloseButton(x, y) : nullptr;
    if (close != nullptr) {
        if (close != pHoveredClose) {
            pHoveredClose = close;
            SetToolTip(szCloseToolTip);
            Repaint();
        }
        // Clearing this makes a move from the close button back onto its tab count as a change,
        // which restores the tab's own tool tip.
        if (pHovered != nullptr) {
            pHovered = nullptr;
            Repaint();
        }
        return;
    }
    if (pHoveredClose != nullptr) {
        pHoveredClose = nullptr;
        Repaint();
    }
    if (pPressedClose != nullptr) {
        if (pHovered != nullptr) {
            pHovered = nullptr;
            Repaint();
        }
        return;
    }
    LTab* tab = MapPointToTab(x, y);
    if (tab != pHovered) {
        pHovered = tab;
        SetToolTip(tab != nullptr ? tab->szToolTip : nullptr);
        Repaint();
    }
}

void LTabBar::EvMouseOut()
{
    // Read before the states are cleared, so that leaving an unlit bar causes no repaint.
    bool changed = bHoverScrollLeft || bHoverScrollRight || pHovered != nullptr || pHoveredClose != nullptr;
    bHoverScrollLeft = bHoverScrollRight = false;
    pHovered = nullptr;
    pHoveredClose = nullptr;
    SetToolTip(nullptr);
    if (changed)
        Repaint();
}
