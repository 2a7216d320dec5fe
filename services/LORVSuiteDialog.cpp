#include "LORVSuiteDialog.h"

#include "LHelpLinks.h"

#include "LMakerServices.h"
#include "LMenu.h"
#include "LProgramInstalled.h"
#include "LRelatedPrograms.h"
#include "LUserSetting.h"

#include <chrono>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr const char* kSelectedTabName = "SelectedTab";
constexpr int kListWidth = 640, kListHeight = 220;
constexpr int kSearchButtonWidth = 90;
constexpr int kMarkPixels = 88;

LSuiteProgramLauncher gLauncher = LRelatedLaunchProgram;

bool InstalledCheck(const char* buildKey)
{
    return LIsProgramInstalled(buildKey);
}

void CopyName(char* out, const char* text)
{
    std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > 259)
        n = 259;
    if (n > 0)
        std::memcpy(out, text, n);
    out[n] = '\0';
}

void OpenSecondSitePage(const char* path)
{
    char url[kMakerURLBytes];
    if (LMakerServiceGetURL(LMakerService::SecondWebSite, path, url, sizeof url))
        LMakerOpenPage(url);
}

} // namespace

LSuiteProgramLauncher LSuiteSetProgramLauncher(LSuiteProgramLauncher launcher)
{
    LSuiteProgramLauncher old = gLauncher;
    gLauncher = launcher;
    return old;
}

LORVSuiteDialog::LORVSuiteDialog(const char* tabName)
    : mRandom(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()))
{
    CopyName(szTabName, tabName);
}

bool LORVSuiteDialog::Open(LWindow* parent)
{
    return OpenBlankNonResizable(parent, 100, 100);
}

void LORVSuiteDialog::InitDialog()
{
    SetCaption("Vorn Software Suite");
    SetClientSizePixels(kWidth, kHeight);
    // As tall as the toolkit's tab strip with its frame: a shorter one is squeezed.
    AddTabControl(kIdTabs, 10, 10, 660, 40);
    HandleTABSelChange(kIdTabs, kIdTabChanged);
    _AddPaintControl(kIdProducts, 20, 50, kListWidth, kListHeight, LPaintControlFlags{});
    mProducts.Init(*this, kIdProducts, *this, kListWidth, kListHeight);
    _AddPaintControl(kIdFeatured, 10, 300, 660, 80, LPaintControlFlags{});
    mFeatured.Init(*this, kIdFeatured, *this);
    // The button as wide as the toolkit draws "Search" with its padding, its
    // right edge 10 pixels in from the window's like the lists above.
    _AddInput(kIdSearchText, LInputFlags{}, 10, 398, kWidth - 20 - kSearchButtonWidth - 10);
    TextPromptSet(kIdSearchText, "Search for more software");
    AddButton(kIdSearch, "Search", false, kWidth - 10 - kSearchButtonWidth, 396, kSearchButtonWidth, 24);
    AddHyperLink(kIdMoreSoftware, "See more of our software", 52, 442, 518);
    AddHyperLink(kIdNewsletter, "Subscribe to our newsletter", 52, 472, 518);
    AddHyperLink(kIdDiscounts, "See the latest discounts for purchase", 52, 502, 518);
    InitPictures();
    // Above the visible area: it makes Escape close the window.
    AddCancelButton("Cancel", 0, -300, 500);
    InitTabs();
    if (FindControl(kIdSearchText) != nullptr)
        _SetFocus(FindControl(kIdSearchText));
}

void LORVSuiteDialog::InitPictures()
{
    const struct {
        int id;
        LSuitePicture::Kind kind;
        int y;
        int link;
        const char* tag;
    } pictures[] = {
        { kIdSoftwarePicture, LSuitePicture::kSoftware, 438, kIdMoreSoftware,
          "See the complete list of products made by ORV Software" },
        { kIdNewsletterPicture, LSuitePicture::kNewsletter, 468, kIdNewsletter,
          "Subscribe to our newsletter announcing new and updated products" },
        { kIdDiscountsPicture, LSuitePicture::kDiscounts, 498, kIdDiscounts,
          "See the list of products that are currently discounted" },
    };
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        _AddPaintControl(pictures[i].id, 10, pictures[i].y, 32, 32, LPaintControlFlags {});
        mPictures[i].Init(*this, pictures[i].id, pictures[i].kind);
        AddTool(FindControl(pictures[i].link), pictures[i].tag, nullptr, nullptr, 0);
    }
    // Square, with the margin the lists keep from the window's right edge
    // below it too.
    _AddPaintControl(kIdMarkPicture, kWidth - 10 - kMarkPixels, kHeight - 10 - kMarkPixels, kMarkPixels, kMarkPixels,
                     LPaintControlFlags {});
    mPictures[3].Init(*this, kIdMarkPicture, LSuitePicture::kMark, kIdMarkPicture);
    AddTool(FindControl(kIdMarkPicture), "Click to visit our website", nullptr, nullptr, 0);
}

void LORVSuiteDialog::InitTabs()
{
    TABClear(kIdTabs);
    if (szTabName[0] == '\0') {
        char stored[kSettingValueBytes];
        _LUserSettingGetString("Settings", kSelectedTabName, szDefaultTabName, stored);
        CopyName(szTabName, stored);
    }
    int selected = 0;
    const std::vector<std::string> categories = LSuiteCategories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        TABInsertTab(kIdTabs, categories[i].c_str(), static_cast<int>(i));
        if (strcasecmp(categories[i].c_str(), szTabName) == 0)
            selected = static_cast<int>(i);
    }
    TABSetCurSel(kIdTabs, selected);
    InitCurrentTab();
}

void LORVSuiteDialog::InitCurrentTab()
{
    char caption[260] = {};
    const int selected = TABGetCurSel(kIdTabs);
    if (selected >= 0)
        TABGetText(kIdTabs, selected, caption);
    mProducts.list.Clear();
    mProducts.iHighlighted = -1;
    mFeatured.list.Clear();
    mFeatured.pHighlighted = nullptr;
    const std::vector<int> rows = LSuiteTopicsOfCategory(caption);
    for (int row : rows)
        mProducts.list.AddTopic(arTopicTable[row], arProgTable, InstalledCheck);
    for (int row : LSuitePickFeatured(rows, mRandom))
        mFeatured.list.AddTopic(arTopicTable[row], arProgTable, InstalledCheck);
    mProducts.UpdateContent();
    mFeatured.Update();
}

void LORVSuiteDialog::DestroyDialog()
{
    char caption[260] = {};
    const int selected = TABGetCurSel(kIdTabs);
    if (selected >= 0 && TABGetText(kIdTabs, selected, caption) != nullptr && caption[0] != '\0')
        LUserSettingSetString("Settings", kSelectedTabName, caption);
    mProducts.DestroyPaintControl();
    mFeatured.DestroyPaintControl();
}

bool LORVSuiteDialog::CmOk()
{
    // Return searches; the window never closes through OK.
    PostCommand(kIdSearch);
    return false;
}

void LORVSuiteDialog::CmHelp()
{
    DisplayHelpPage("lorvsuitedialoglxa");
}

void LORVSuiteDialog::Command(int id, int value)
{
    switch (id) {
    case kIdSearch: {
        char typed[260];
        GetTextAndTrim(kIdSearchText, typed);
        const std::string url = LSuiteSearchURL(typed);
        if (typed[0] == '\0') {
            _BubbleTipRun(FindControl(kIdSearch), "Please enter keywords to search for", 30, 0);
        } else if (!url.empty()) {
            LMakerOpenPage(url.c_str());
        }
        break;
    }
    case kIdMoreSoftware:
        OpenSecondSitePage("software/index.html");
        break;
    case kIdMarkPicture:
        LOpenORVWebPage("index");
        break;
    case kIdNewsletter:
        // No mail address is sent with the page: the user gives it there.
        OpenSecondSitePage("software/newsletter.html");
        break;
    case kIdDiscounts: {
        char url[kMakerURLBytes];
        if (LMakerServiceGetURL(LMakerService::Shop, "cgi-bin/register.exe", url, sizeof url))
            LMakerOpenPage(url);
        break;
    }
    case kIdLaunch:
        if (mFeatured.pHighlighted != nullptr)
            LaunchProgram(*mFeatured.pHighlighted->program);
        else if (mProducts.iHighlighted >= 0 &&
                 mProducts.iHighlighted < static_cast<int>(mProducts.list.Entries().size()))
            LaunchProgram(*mProducts.list.Entries()[static_cast<std::size_t>(mProducts.iHighlighted)].program);
        break;
    case kIdTabChanged:
        InitCurrentTab();
        break;
    default:
        LDialog::Command(id, value);
        break;
    }
}

bool LORVSuiteDialog::LaunchProgram(const LSuiteProgram& program)
{
    if (gLauncher == nullptr)
        return false;
    const bool started = gLauncher(*this, program.buildKey);
    // An install may have changed what is installed: the buttons say so. The
    // entries keep their places (this may run inside a list's mouse handler).
    for (LSuiteEntryList* list : {&mProducts.list, &mFeatured.list})
        for (LSuiteEntry& e : list->Entries())
            e.installed = LIsProgramInstalled(e.program->buildKey);
    mProducts.LPaintControl::Update();
    return started;
}

void LORVSuiteDialog::SuiteRunProgram(const LSuiteProgram& program)
{
    LaunchProgram(program);
}

void LORVSuiteDialog::SuiteOpenProgramPage(const LSuiteProgram& program)
{
    const std::string url = LSuiteProgramPageURL(program);
    if (!url.empty())
        LMakerOpenPage(url.c_str());
}

void LORVSuiteDialog::SuiteContextMenu()
{
    _GtkWidget* menu = LMenu::Create();
    LMenu::AddItem(menu, kIdLaunch, "Launch...");
    LMenu::Popup(*this, menu);
}

void LORVSuiteDialogOpen(LWindow* parent)
{
    LORVSuiteDialog dialog(LORVSuiteDialog::szDefaultTabName);
    dialog.Open(parent);
}
