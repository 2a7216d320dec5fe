#pragma once
// A modal dialog that leads the user through pages with Back, Next (Finish
// on the last page), Cancel and an optional Help button. The pages sit in a
// stack below the title and subtitle; each is built once, the first time it
// is shown. Pages that report themselves invalid are skipped. The wizard
// and its pages belong to the caller; pages are added before Open.

#include "LDialog.h"
#include "LWizardPage.h"

#include <functional>
#include <string>
#include <vector>

// How large a page is (pixels) and what builds its controls: generate adds
// them to the page in pane pixels; a page without one builds them in its
// own InitDialog.
struct LWizardGenData {
    int width = 0;
    int height = 0;
    const char* caption = "Caption";
    bool closeBox = false;
    std::function<void(LWindow& page)> generate;
};

class LWizard : public LDialog {
public:
    static constexpr int kMaxPages = 32;
    static constexpr int kIdTopLine = 76;
    static constexpr int kIdBottomLine = 77;
    static constexpr int kIdTitle = 78;
    static constexpr int kIdSubtitle = 79;
    static constexpr int kIdFirstPagePane = 80;
    static constexpr int kIdBack = LCommandCode("Back");
    static constexpr int kIdNext = LCommandCode("Nexf");
    // The page area is the largest page plus this each way; the window adds
    // the title area and the button row below it.
    static constexpr int kPageAreaPaddingPixels = 20;
    static constexpr int kWindowExtraHeightPixels = 119;
    // AddPage in layout units: two pixels each.
    static constexpr int kPixelsPerUnit = 2;

    // Append a page; false (nothing added) when kMaxPages are there already,
    // the page is in the wizard already or the wizard is open.
    bool AddPage(LWizardPage& page, const LWizardGenData& generator, const char* title, const char* subtitle,
                 bool showHelp = true);
    bool AddPage(LWizardPage& page, const char* title, const char* subtitle, int widthUnits, int heightUnits,
                 bool showHelp = true);

    // Runs the wizard; true when it finished with OK. When its window exists
    // already it is only shown, and the answer is false.
    bool Open(LWindow* parent, const char* caption);

    // The current page's CmOk decides; then the wizard closes with OK.
    void Finish();
    void NextOrFinish();
    void ShowCurrentPage();
    void LayoutHelpCancelBackNext();
    void LayoutHelpCancelBackNext(int x, int y, int width, int height);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmCancel() override;
    void CmHelp() override;
    void Command(int id, int value) override;

    int GetPageCount() const { return int(pages.size()); }
    int GetCurrentPage() const { return currentPage; }
    LWizardPage* GetPage(int index) const;
    int GetPageAreaWidth() const { return pageAreaWidth; }
    int GetPageAreaHeight() const { return pageAreaHeight; }
    int GetWindowHeight() const { return windowHeight; }

    // Set by a page: the next Next finishes the wizard.
    bool bFinishOnNext = false;

private:
    struct LWizardPageInternal {
        LWizardPage* page = nullptr;
        std::string title;
        std::string subtitle;
        LWizardGenData generator;
        bool showHelp = true;
    };

    void AddWizardControls();
    void CreatePage(int index);
    void ShowPageTexts(const LWizardPageInternal& entry);
    // The nearest page after (step 1) or before (step -1) from that is
    // valid, or -1.
    int FindValidPage(int from, int step) const;
    LWizardPage* Current() const { return GetPage(currentPage); }

    std::vector<LWizardPageInternal> pages;
    int largestPageWidth = 0;
    int largestPageHeight = 0;
    int pageAreaWidth = 0;
    int pageAreaHeight = 0;
    int windowHeight = 0;
    int currentPage = 0;
    _GtkWidget* pageStack = nullptr;
};
