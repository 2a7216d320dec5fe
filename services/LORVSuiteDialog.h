#pragma once
// The product-suite window: the maker's programs by category. Tabs name the
// categories; for the selected one the product list shows each program with
// a run button and the "Featured Tasks" strip up to three of its tasks,
// picked at random. A search field searches the maker's web site; three
// links lead to its software, newsletter and discount pages.

#include "LDialog.h"
#include "LSuiteLists.h"
#include "LSuitePictures.h"

#include <random>

class LORVSuiteDialog : public LDialog, public LSuiteListOwner {
public:
    static constexpr const char* szDefaultTabName = kSuiteDefaultTabName;
    static constexpr int kIdTabs = 101, kIdProducts = 102, kIdFeatured = 103, kIdSearchText = 105,
                         kIdSearch = 106, kIdMoreSoftware = 108, kIdNewsletter = 110, kIdDiscounts = 112,
                         kIdLaunch = 1001, kIdTabChanged = 5012, kIdSoftwarePicture = 107,
                         kIdNewsletterPicture = 109, kIdDiscountsPicture = 111, kIdMarkPicture = 113;
    static constexpr int kWidth = 680, kHeight = 538;

    // tabName: the tab to select; null or empty selects the one stored when
    // the window last closed.
    explicit LORVSuiteDialog(const char* tabName = szDefaultTabName);

    // Runs the window modally over parent (may be null).
    bool Open(LWindow* parent);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void CmHelp() override;
    void Command(int id, int value) override;

    void InitTabs();
    // The link pictures, the links' help tags and the maker's mark.
    void InitPictures();
    void InitCurrentTab();
    // Runs the program, installing it first when it is missing.
    bool LaunchProgram(const LSuiteProgram& program);

    void SuiteRunProgram(const LSuiteProgram& program) override;
    void SuiteOpenProgramPage(const LSuiteProgram& program) override;
    void SuiteContextMenu() override;

    // The seed of the featured tasks' pick (the clock unless a test sets it).
    void SeedFeatured(unsigned seed) { mRandom.seed(seed); }

    LProductsWindow mProducts;
    LPopularTopicsWindow mFeatured;
    LSuitePicture mPictures[4];

private:
    char szTabName[260] = {};
    std::mt19937 mRandom;
};

// Opens the window over parent with the "Audio" tab selected.
void LORVSuiteDialogOpen(LWindow* parent);

// Starting a program of the suite, installing it first when missing. The
// related-programs service installs the real one; tests record the calls.
using LSuiteProgramLauncher = bool (*)(LWindow& window, const char* buildKey);
LSuiteProgramLauncher LSuiteSetProgramLauncher(LSuiteProgramLauncher launcher);
