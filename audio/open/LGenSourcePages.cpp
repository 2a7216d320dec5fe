/*
 * Looks up a page's address in the user settings, with a default built from the component server's
 * address.
 */
#include "LGenSourcePages.h"

#include "LComponentServer.h"
#include "LUserSetting.h"

#include <string>

namespace {

struct PageRow {
    const char* setting;
    const char* defaultPath; // below the maker's primary server
};

// Rows follow the order of LGenSourcePage, whose value is the index: Codecs is 1 and picks
// "codecs.html".
constexpr PageRow kPages[] = {
    {"SupportedFormats", "formats.html"},
    {"Codecs", "codecs.html"},
    {"Components", "components.html"},
    {"EncryptedFiles", "sorrel.html"},
};

} // namespace

void LGenSourceGetPage(LGenSourcePage page, char* out)
{
    const PageRow& row = kPages[int(page)];
    const std::string fallback = std::string(kComponentDefaultPrimary) + row.defaultPath;
    _LUserSettingGetString(kWebPagesSection, row.setting, fallback.c_str(), out);
}
