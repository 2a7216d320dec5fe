/*
 * Runs a modal sequence of pages kept in one table, with currentPage as the index that the methods
 * share. Open sizes the window from the largest page added, and InitDialog then puts up the frame
 * and an empty stack before the first page is shown. Next and Back arrive through Command, which
 * leaves the current page, looks for the nearest valid one and hands over to ShowCurrentPage;
 * other commands go to the current page. DestroyDialog takes the built pages down again, so a
 * later Open builds them afresh.
 */
#include "LWizard.h"

#include "LFixedView.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kTitleX = 20;
constexpr int kTitleY = 14;
constexpr int kSubtitleX = 40;
constexpr int kSubtitleY = 34;
constexpr int kTopLineY = 58;
constexpr int kBottomLineBelowPageAreaPixels = 59;
constexpr int kButtonRowFromBottomPixels = 36;
constexpr int kButtonHeightPixels = 20;
constexpr int kHelpButtonPixels = 20;
constexpr int kButtonRowMarginPixels = 16;
constexpr int kButtonGapPixels = 10;
constexpr int kMinimumButtonWidthPixels = 100;
constexpr int kParkedButtonWidthPixels = 100;

} // namespace

LWizardPage* LWizard::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages[size_t(index)].page : nullptr;
}

bool LWizard::AddPage(LWizardPage& page, const LWizardGenData& generator, const char* title, const char* subtitle,
                      bool showHelp)
{
    // The table holds kMaxPages; a page shares the window once.
    if (GetPageCount() >= kMaxPages || HasWindow())
        return false;
    // A page object has a single pane and a single bCreated flag, so it can't stand in the table
    // twice.
    for (const LWizardPageInternal& entry : pages)
        if (entry.page == &page)
            return false;
    LWizardPageInternal entry;
    entry.page = &page;
    entry.title = title != nullptr ? title : "";
    entry.subtitle = subtitle != nullptr ? subtitle : "";
    entry.generator = generator;
    entry.showHelp = showHelp;
    pages.push_back(std::move(entry));
    page.iWidth = generator.width;
    page.iHeight = generator.height;
    largestPageWidth = std::max(largestPageWidth, generator.width);
    largestPageHeight = std::max(largestPageHeight, generator.height);
    return true;
}

bool LWizard::AddPage(LWizardPage& page, const char* title, const char* subtitle, int widthUnits, int heightUnits,
                      bool showHelp)
{
    LWizardGenData generator;
    generator.width = widthUnits * kPixelsPerUnit;
    generator.height = heightUnits * kPixelsPerUnit;
    return AddPage(page, generator, title, subtitle, showHelp);
}

bool LWizard::Open(LWindow* parent, const char* caption)
{
    if (HasWindow()) {
        ShowWindow(true);
        return false;
    }
    // The page area and the window's height.
    pageAreaWidth = largestPageWidth + kPageAreaPaddingPixels;
    // With a largest page of 400 by 300 the area is 420 by 320 and the window 439 high. The bottom
    // line then lies at 379 and the button row at 403.
    pageAreaHeight = largestPageHeight + kPageAreaPaddingPixels;
    windowHeight = pageAreaHeight + kWindowExtraHeightPixels;
    // Each run starts over, so a bFinishOnNext set before Open has no effect.
    currentPage = 0;
    bFinishOnNext = false;
    // The caption, then the modal run (InitDialog adds the controls and
    // shows the first page).
    if (caption != nullptr && caption[0] != '\0')
        SetCaption(caption);
    return OpenModal(parent, pageAreaWidth, windowHeight);
}

void LWizard::InitDialog()
{
    // The controls come first: ShowCurrentPage writes into the titles and buttons and needs the
    // stack.
    AddWizardControls();
    CenterDialog();
    ShowCurrentPage();
}

// Title, subtitle, the two lines, the buttons and the stack the panes go in.
void LWizard::AddWizardControls()
{
    const int width = pageAreaWidth;
    AddStaticBold(kIdTitle, "", kTitleX, kTitleY, width - kTitleX);
    AddStaticSmall(kIdSubtitle, "", kSubtitleX, kSubtitleY, width - kSubtitleX);
    AddHLine(kIdTopLine, 0, kTopLineY, width);
    AddHLine(kIdBottomLine, 0, pageAreaHeight + kBottomLineBelowPageAreaPixels, width);
    AddHelpButton(0, 0);
    AddCancelButton("Cancel", 0, 0, kParkedButtonWidthPixels);
    AddButton(kIdBack, "Back", LButtonFlags{}, 0, 0, kParkedButtonWidthPixels, kButtonHeightPixels);
    AddCustomOkButton(kIdNext, "Next", 0, 0, kParkedButtonWidthPixels);
    pageStack = gtk_stack_new();
    gtk_stack_set_transition_type(GTK_STACK(pageStack), GTK_STACK_TRANSITION_TYPE_NONE);
    LFixedViewPut(GetRootView(), pageStack, 0, LWizardPage::kPaneTopPixels, width, pageAreaHeight);
    gtk_widget_show(pageStack);
    LayoutHelpCancelBackNext();
}

int LWizard::FindValidPage(int from, int step) const
{
    // The page at from is tested too, so callers pass the neighbour of the current page. With page
    // 1 invalid among 0, 1 and 2, a search from 1 by step 1 gives 2; a start outside the table
    // gives -1.
    for (int index = from; index >= 0 && index < GetPageCount(); index += step)
        if (pages[size_t(index)].page->IsPageValid())
            return index;
    return -1;
}

// The page's pane joins the stack; the generator and the page's InitDialog
// fill it.
void LWizard::CreatePage(int index)
{
    LWizardPageInternal& entry = pages[size_t(index)];
    LWizardPage& page = *entry.page;
    // On failure bCreated stays false, so the next visit to this page tries again.
    if (!page.CreateEmbeddedWindow(*this, kIdFirstPagePane + index))
        return;
    GtkWidget* pane = page.GetRootView();
    // Removing the pane drops the container's reference, which may be the last one; this extra
    // reference keeps the pane alive until the stack holds it.
    g_object_ref(pane);
    gtk_container_remove(GTK_CONTAINER(GetRootView()), pane);
    gtk_container_add(GTK_CONTAINER(pageStack), pane);
    g_object_unref(pane);
    // Set before the generator and InitDialog run, so both can already reach the wizard through
    // GetWizard.
    page.pWizard = this;
    if (entry.generator.generate)
        entry.generator.generate(page);
    page.InitDialog();
    page.bCreated = true;
}

void LWizard::ShowPageTexts(const LWizardPageInternal& entry)
{
    SetStaticText(kIdTitle, entry.title.c_str());
    SetStaticText(kIdSubtitle, entry.subtitle.c_str());
    ShowControl(kIdHelp, entry.showHelp);
}

void LWizard::ShowCurrentPage()
{
    // The current page or the next valid one; none left finishes.
    const int valid = FindValidPage(currentPage, 1);
    if (valid < 0) {
        Close(kCmdOk);
        return;
    }
    currentPage = valid;
    LWizardPageInternal& entry = pages[size_t(currentPage)];
    LWizardPage& page = *entry.page;
    if (!page.bCreated)
        CreatePage(currentPage);
    if (page.GetRootView() != nullptr)
        gtk_stack_set_visible_child(GTK_STACK(pageStack), page.GetRootView());
    ShowPageTexts(entry);
    // Only the index counts here. When every earlier page is invalid, Back stays enabled and
    // Command keeps the user on this page.
    LWizardPage::EnableControlById(*this, kIdBack, currentPage > 0);
    SetButtonText(kIdBack, "Back");
    LWizardPage::EnableControlById(*this, kIdNext, true);
    SetButtonText(kIdNext, currentPage + 1 >= GetPageCount() ? "Finish" : "Next");
    if (HasWindow() && gtk_window_get_focus(GTK_WINDOW(GetGtkWindow())) == nullptr)
        SetFocusOnFirstControl();
    page.Activate();
    page.EnableControls();
    page.ShowWindow(true);
    LayoutHelpCancelBackNext();
}

void LWizard::NextOrFinish()
{
    LWizardPage* page = Current();
    if (page == nullptr || !page->CmOk())
        return;
    // CmOk and Deactivate both run before the search, so a page can still set bFinishOnNext or
    // change which pages are valid in either of them.
    page->Deactivate();
    const int next = bFinishOnNext ? -1 : FindValidPage(currentPage + 1, 1);
    if (next < 0) {
        Close(kCmdOk);
        return;
    }
    currentPage = next;
    ShowCurrentPage();
}

void LWizard::Finish()
{
    LWizardPage* page = Current();
    if (page == nullptr || !page->CmOk())
        return;
    page->Deactivate();
    Close(kCmdOk);
}

void LWizard::Command(int id, int)
{
    LWizardPage* page = Current();
    if (page == nullptr)
        return;
    if (id == kIdNext) {
        NextOrFinish();
    } else if (id == kIdBack) {
        page->Deactivate();
        // Back doesn't ask CmOk, so unfinished input can't hold the user here. The page has
        // already been deactivated, which Activate makes up for when no earlier page is valid.
        const int previous = FindValidPage(currentPage - 1, -1);
        if (previous < 0) {
            page->Activate();
            return;
        }
        currentPage = previous;
        ShowCurrentPage();
    } else {
        page->Command(id, 0);
        page->EnableControls();
    }
}

bool LWizard::CmCancel()
{
    LWizardPage* page = Current();
    return page == nullptr || page->CmCancel();
}

void LWizard::CmHelp()
{
    if (LWizardPage* page = Current())
        page->CmHelp();
}

void LWizard::DestroyDialog()
{
    for (LWizardPageInternal& entry : pages) {
        LWizardPage& page = *entry.page;
        if (page.bCreated && page.HasWindow()) {
            page.DestroyDialog();
            page.DestroyEmbeddedWindow();
        }
        page.bCreated = false;
    }
    pageStack = nullptr;
}

void LWizard::LayoutHelpCancelBackNext()
{
    LayoutHelpCancelBackNext(0, 0, pageAreaWidth, windowHeight);
}

void LWizard::LayoutHelpCancelBackNext(int x, int y, int width, int height)
{
    const int row = y + height - kButtonRowFromBottomPixels;
    if (IsControlValid(kIdHelp))
        MoveControlPixels(kIdHelp, x + kButtonRowMarginPixels, row, kHelpButtonPixels, kHelpButtonPixels);
    int right = x + width - kButtonRowMarginPixels;
    for (int id : { kIdNext, kIdBack }) {
        // Placed from the right edge inwards. At width 420 with both buttons at the minimum of
        // 100, Next starts at 304 and Back at 194, and Cancel ends at 184.
        const int buttonWidth = std::max(MeasureButtonWidthPixels(id), kMinimumButtonWidthPixels);
        MoveControlPixels(id, right - buttonWidth, row, buttonWidth, kButtonHeightPixels);
        right -= buttonWidth + kButtonGapPixels;
    }
    const int cancelWidth = MeasureCancelButtonWidthPixels();
    MoveControlPixels(kIdCancel, right - cancelWidth, row, cancelWidth, kButtonHeightPixels);
}
