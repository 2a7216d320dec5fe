/*
 * Builds the addresses behind every help request here and hands them to LMakerOpenPage. Init fills
 * the Help menu from the caller's link table and _HandleCommand later maps a chosen command back
 * to its row, so both depend on the id being kFirstLinkId plus the row index. Help pages are
 * looked for on disk first and online second, while knowledge-base articles and web pages have
 * only a server address. When no address can be built, nothing opens.
 */
#include "LHelpLinks.h"

#include "LFileURL.h"
#include "LFile.h"
#include "LHelpPageHook.h"
#include "LMenu.h"
#include "LTrackingParameters.h"
#include "LUserSetting.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kHelpMenuCaption = "Help";
constexpr const char* kSoftwareSection = "Software";
constexpr const char* kHelpOpensSetting = "HelpOpens";
constexpr const char* kLocalPageExtension = ".html";
constexpr const char* kOnlineHelpPathFormat = "help/en/%s/%s%s/%s.html";
constexpr const char* kBetaFolder = "/beta";
constexpr const char* kKnowledgeBasePathFormat = "kb/%d.html";
constexpr const char* kWebPagePathFormat = "%s.html";
constexpr char kSecondSiteMark = '+';
constexpr size_t kWebPageURLBytes = 260;

// The count is stored as decimal text, so a stored 41 is written back as 42. At INT_MAX it stays
// put, because adding one would overflow the int.
void CountHelpOpening()
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSoftwareSection, kHelpOpensSetting, "", value);
    const int opened = LTrackingParseCount(value);
    char next[16];
    snprintf(next, sizeof next, "%d", opened == INT_MAX ? INT_MAX : opened + 1);
    LUserSettingSetString(kSoftwareSection, kHelpOpensSetting, next);
}

// The path part of a help address: a page name is ours, but escaping keeps
// any name from changing the address.
std::string PagePath(const char* page)
{
    return LFileURL::Encode(page);
}

void OpenHelpPageFromWindow(const LWindow* window, const char* page)
{
    LOpenHelpPage(window, page);
}

} // namespace

std::vector<LHelpLinks::MenuEntry> LHelpLinks::MenuEntries(const LHelpLinksData* table, bool menuHasItems)
{
    std::vector<MenuEntry> entries;
    if (!menuHasItems)
        entries.push_back({kCmdHelpIndex, kHelpItemText});
    // Leaving before the separator is added keeps a missing or empty table from ending the menu
    // with a bare line.
    if (table == nullptr || table[0].text == nullptr)
        return entries;
    entries.push_back({0, nullptr});
    // Ids follow the row index, not the number of items shown: rows "A", "" and "C" give 9021 and
    // 9023. Ids 9021 to 9039 leave room for 19 rows.
    for (int i = 0; table[i].text != nullptr && kFirstLinkId + i <= kLastLinkId; ++i)
        if (table[i].text[0] != 0)
            entries.push_back({kFirstLinkId + i, table[i].text});
    return entries;
}

void LHelpLinks::SetTable(const LHelpLinksData* links)
{
    // Only the pointer is kept, so the table must outlive this object. Rows with an empty text are
    // counted too, which keeps index and id in step.
    table = links;
    count = 0;
    while (links != nullptr && links[count].text != nullptr)
        ++count;
}

void LHelpLinks::Init(LWindow&, const LHelpLinksData* links)
{
    // Without a Help menu the method returns with count at 0, and _HandleCommand then claims no
    // command.
    count = 0;
    table = links;
    _GtkWidget* menu = LMainMenu::GetMenuByCaption(kHelpMenuCaption);
    if (menu == nullptr)
        return;
    for (const MenuEntry& entry : MenuEntries(links, LMenu::GetNumberOfItems(menu) > 0)) {
        if (entry.command == 0) {
            LMenu::AddSeparator(menu);
        } else if (entry.command == kCmdHelpIndex) {
            LMenu::AddItem(menu, entry.command, entry.text, LKey::Char(u'/', LKey::kModCtrl | LKey::kModShift));
        } else {
            LMenu::AddItem(menu, entry.command, entry.text);
            // Subtracting kFirstLinkId gives the row back: 9023 is row 2.
            LMainMenu::EnableMenuItem(entry.command,
                                      LIsORVWebPageAvailable(links[entry.command - kFirstLinkId].page));
        }
    }
    SetTable(links);
}

// True means that the id belongs to a row, not that a page opened; LOpenORVWebPage reports nothing
// back.
bool LHelpLinks::_HandleCommand(int id) const
{
    if (count == 0)
        return false;
    for (int i = 0; i < count; ++i) {
        if (id == kFirstLinkId + i) {
            LOpenORVWebPage(table[i].page);
            return true;
        }
    }
    return false;
}

void LOpenHelpPage(const LWindow*, const char* page)
{
    // Counted before the address is known, so a request that finds no page counts as well.
    CountHelpOpening();
    char url[kMakerURLBytes];
    LHelpGetHelpPageFilePath(url, page);
    if (url[0])
        LMakerOpenPage(url);
}

void LHelpGetHelpPageFilePath(char* url, const char* page)
{
    url[0] = 0;
    char folder[kMaxPathBytes];
    LFile::GetHelpFolder(folder);
    // No separator is put between folder and page, so the folder text has to end with its own.
    const std::string path = std::string(folder) + page + kLocalPageExtension;
    // The address of a local page is escaped: a blank, '#' or '%' in the
    // folder's path would otherwise name another file.
    LFileURL local;
    if (LFile::IsRegularFile(path.c_str()) && local.CreateFromFullPath(path.c_str())) {
        // An address too long for the buffer is not cut; the online page is used instead.
        if (strlen(local.Get()) < kMakerURLBytes) {
            snprintf(url, kMakerURLBytes, "%s", local.Get());
            return;
        }
    }
    LHelpGetOnlineHelpPageURL(url, page, false);
}

void LHelpGetOnlineHelpPageURL(char* url, const char* page, bool beta)
{
    LFixedLengthStringWriterTemplate<char> out(url, kMakerURLChars);
    char path[kMakerURLBytes];
    // With beta set, page "mixer" ends in "/beta/mixer.html" after the platform key; otherwise the
    // folder part is empty and it ends in "/mixer.html".
    snprintf(path, sizeof path, kOnlineHelpPathFormat, kMakerProductKey, kMakerPlatformKey, beta ? kBetaFolder : "",
             PagePath(page).c_str());
    if (LMakerServiceAppendURL(out, LMakerService::Help, path) && !beta) {
        LTrackingParametersAppendCommon(out);
        LTrackingParametersAppendUsage(out);
        int days = 0;
        LAppGetDaysSinceFirstInstalled(days);
        LTrackingParametersAppendLongTerm(out, days);
    }
    // Done on both paths, so url is a proper string even when the server gave no address.
    out.Terminate();
}

void LOpenKBWebPage(int article)
{
    // The longest int takes 11 characters, so "kb/", the number, ".html" and the terminator need
    // at most 20 bytes.
    char path[32];
    snprintf(path, sizeof path, kKnowledgeBasePathFormat, article);
    char url[kWebPageURLBytes];
    if (LMakerServiceGetURL(LMakerService::WebSite, path, url, sizeof url))
        LMakerOpenPage(url);
}

void LOpenORVWebPage(const char* page)
{
    // The mark is dropped before escaping: "+news" becomes "news.html" on the second site.
    const bool second = page[0] == kSecondSiteMark;
    char path[kWebPageURLBytes];
    const int n = snprintf(path, sizeof path, kWebPagePathFormat, PagePath(second ? page + 1 : page).c_str());
    if (n < 0 || size_t(n) >= sizeof path)
        return; // a cut path names another page
    char url[kWebPageURLBytes];
    if (LMakerServiceGetURL(second ? LMakerService::SecondWebSite : LMakerService::WebSite, path, url, sizeof url))
        LMakerOpenPage(url);
}

bool LIsORVWebPageAvailable(const char* page)
{
    char host[kSettingValueBytes];
    return LMakerServiceGetHost(page[0] == kSecondSiteMark ? LMakerService::SecondWebSite : LMakerService::WebSite,
                                host);
}

void LHelpInstallWindowHook()
{
    LWindowSetHelpPageOpener(OpenHelpPageFromWindow);
    LWindowSetHelpArticleOpener(LOpenKBWebPage);
}
