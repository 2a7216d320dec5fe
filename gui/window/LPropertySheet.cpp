#include "LPropertySheet.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The window is this much wider and taller than the widest and tallest page.
constexpr int kExtraWidthPixels = 28;
constexpr int kExtraHeightPixels = 99;
constexpr int kTabControlX = 14;
constexpr int kTabControlY = 14;
constexpr int kTabsHeightPixels = 39; // from the tab control's top to a page's
constexpr int kButtonRowX = 20;
constexpr int kButtonRowFromPageBottomPixels = 63;
// Panes of pages that are not shown wait here, out of the way of embedding.
constexpr int kParkedPaneTop = -3000;

} // namespace

void LPropertySheet::AddPage(LPropertyPage& page, const OpenGenData& data, const char* title)
{
    if (count >= kMaxPages)
        return;
    pages[count].page = &page;
    pages[count].title = title != nullptr ? title : data.title;
    pages[count].data = &data;
    page.width = data.width;
    page.height = data.height;
    maxWidth = std::max(maxWidth, data.width);
    ++count;
}

LPropertyPage* LPropertySheet::SelectedPage() const
{
    if (currentTab < 1 || currentTab > count)
        return nullptr;
    return pages[currentTab - 1].page;
}

bool LPropertySheet::Open(LWindow* parent, const char* caption)
{
    if (HasWindow() || GetRootView() != nullptr) {
        ShowWindow(true);
        return false;
    }
    maxHeight = 0;
    for (unsigned i = 0; i < count; ++i)
        maxHeight = std::max(maxHeight, pages[i].page->height);
    if (!CreateModalWindow(maxWidth + kExtraWidthPixels, maxHeight + kExtraHeightPixels, false, true))
        return false;
    SetCaption(caption);
    SetParentWindow(parent);
    CenterDialog();
    const char* titles[kMaxPages] = {};
    for (unsigned i = 0; i < count; ++i)
        titles[i] = pages[i].data != nullptr ? pages[i].title : nullptr;
    _AddTabControl(kTabControlX, kTabControlY, maxWidth, maxHeight + kTabsHeightPixels, count, titles);
    AddOkCancelHelp(kButtonRowX, maxHeight + kButtonRowFromPageBottomPixels, maxWidth);
    for (unsigned i = 0; i < count; ++i)
        if (pages[i].title != nullptr && pages[i].data != nullptr)
            BuildPage(i);
    return _Run();
}

// A page's pane at the pages' place, its controls added by the page's
// layout (the innermost container that holds each is the new pane), then the
// pane parked so that the next page's controls do not fall into it.
void LPropertySheet::BuildPage(unsigned index)
{
    Page& p = pages[index];
    GtkWidget* pane = _AddUserPane(kFirstPaneId + int(index), kPageX, kPageY, maxWidth, maxHeight);
    p.page->pane = pane;
    p.page->_AttachToSheet(this);
    if (p.data->builder != nullptr)
        p.data->builder(*p.page, kPageX, kPageY, false);
    MoveControlPixels(kFirstPaneId + int(index), kPageX, kParkedPaneTop, maxWidth, maxHeight);
    ShowControl(kFirstPaneId + int(index), false);
}

void LPropertySheet::InitDialog()
{
    for (unsigned i = 0; i < count; ++i) {
        LPropertyPage& page = *pages[i].page;
        page._AttachToSheet(this);
        page.EnableWindow(true);
        if (!page.bInitialised) {
            page.InitDialog();
            page.bInitialised = true;
        }
        page.EnableControls();
    }
    currentTab = 0;
    InitTabView(initialPage + 1);
    CenterToParent();
}

void LPropertySheet::_SwitchFromTab()
{
    if (LPropertyPage* page = SelectedPage())
        page->Deactivate();
}

void LPropertySheet::_SwitchToTab(unsigned long tab)
{
    if (tab < 1 || tab > count)
        return;
    for (unsigned i = 0; i < count; ++i) {
        const int pane = kFirstPaneId + int(i);
        if (i + 1 == tab) {
            MoveControlPixels(pane, kPageX, kPageY, maxWidth, pages[i].page->height);
            ShowControl(pane, true);
        } else {
            ShowControl(pane, false);
            MoveControlPixels(pane, kPageX, kParkedPaneTop, maxWidth, maxHeight);
        }
    }
    currentTab = tab;
    const int h = pages[tab - 1].page->height;
    _MoveTabControlPixels(kTabControlX, kTabControlY, maxWidth, h + kTabsHeightPixels);
    const int clientWidth = maxWidth + kExtraWidthPixels;
    LayoutOkCancelHelp(0, 0, clientWidth, h + kExtraHeightPixels);
    // A plain resize that keeps the top edge.
    SetClientSizePixels(clientWidth, h + kExtraHeightPixels);
    if (GtkWidget* w = GetGtkWindow())
        if (gtk_window_get_focus(GTK_WINDOW(w)) == nullptr)
            SetFocusOnFirstControl();
    EnableControls();
    pages[tab - 1].page->Activate();
}

bool LPropertySheet::CmOk()
{
    for (unsigned i = 0; i < count; ++i) {
        LPropertyPage& page = *pages[i].page;
        if (page.CmOk())
            continue;
        // The refusing page is shown (the page left is not deactivated).
        SwitchToTab(i + 1);
        return false;
    }
    return true;
}

void LPropertySheet::CmHelp()
{
    if (LPropertyPage* page = SelectedPage())
        page->CmHelp();
}

void LPropertySheet::EnableControls()
{
    if (LPropertyPage* page = SelectedPage())
        page->EnableControls();
}

void LPropertySheet::Command(int id, int)
{
    if (LPropertyPage* page = SelectedPage())
        page->Command(id, 0);
}

void LPropertySheet::DestroyDialog()
{
    for (unsigned i = 0; i < count; ++i) {
        pages[i].page->DestroyDialog();
        pages[i].page->_AttachToSheet(nullptr);
        pages[i].page->pane = nullptr;
    }
}
