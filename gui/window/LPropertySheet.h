#pragma once
// A modal tabbed dialog: a tab control at the top, one page per tab and one
// row of OK, Cancel and Help. Each page is an LPropertyPage built from its
// own generated layout into a pane of the sheet's window, shown only while
// its tab is selected; the window takes the widest page's width and the
// selected page's height. Commands, EnableControls and Help go to the
// selected page; OK asks every page in turn.

#include "LTabView.h"

class LPropertyPage : public LDialog {
public:
    virtual void Activate() { }   // after the page became the selected one
    virtual void Deactivate() { } // before another page is selected

    // The page's controls live in sheet's window (null: the page lets go of
    // it); the window's own tag never names the page, so its events reach
    // the sheet, which forwards them.
    void _AttachToSheet(LWindow* sheet)
    {
        window = sheet != nullptr ? sheet->GetGtkWindow() : nullptr;
        rootView = sheet != nullptr ? sheet->GetRootView() : nullptr;
    }
    ~LPropertyPage() override { _AttachToSheet(nullptr); }

    int width = 0;
    int height = 0;
    _GtkWidget* pane = nullptr;
    bool bInitialised = false;
};

class LPropertySheet : public LTabView {
public:
    static constexpr unsigned kMaxPages = 32;
    static constexpr int kFirstPaneId = 81;
    // Pages are laid out from here in the window (below the tabs).
    static constexpr int kPageX = 14;
    static constexpr int kPageY = 39;

    LPropertySheet() = default;

    // Appends page with the tab title (the record's title when null); a page
    // beyond the 32nd is ignored. The record and title are not copied.
    void AddPage(LPropertyPage& page, const OpenGenData& data, const char* title);
    // Builds the window and every page over parent and runs it; true when it
    // closed with OK. Shows the window and returns false when it is open.
    bool Open(LWindow* parent, const char* caption);

    void _SwitchFromTab() override;
    void _SwitchToTab(unsigned long tab) override;

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void CmHelp() override;
    void EnableControls() override;
    void Command(int id, int value) override;

    LPropertyPage* SelectedPage() const;

    unsigned initialPage = 0; // 0-based, set before Open
    unsigned count = 0;
    int maxWidth = 0;

    struct Page {
        LPropertyPage* page = nullptr;
        const char* title = nullptr;
        const OpenGenData* data = nullptr;
    };
    Page pages[kMaxPages];

private:
    void BuildPage(unsigned index);
    int maxHeight = 0;
};
