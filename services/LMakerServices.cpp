#include "LMakerServices.h"

#include "LAlert.h"
#include "LComponentServer.h"
#include "LDesktopOpen.h"
#include "LGuiInit.h"
#include "LUserSetting.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

struct ServiceRow {
    LMakerService service;
    const char* setting;
    const char* defaultHost;
};

// One copy of each host: the defaults are the component server's.
constexpr ServiceRow kServices[] = {
    {LMakerService::WebSite, "WebSite", kComponentDefaultPrimary},
    {LMakerService::SecondWebSite, "SecondWebSite", kComponentDefaultSecondary},
    {LMakerService::Help, "Help", kComponentDefaultPrimary},
    {LMakerService::VersionFile, "VersionFile", kComponentDefaultVersions},
    {LMakerService::Report, "Report", kComponentDefaultPrimary},
    {LMakerService::Download, "Download", kComponentDefaultPrimary},
    {LMakerService::Search, "Search", kComponentDefaultPrimary},
    {LMakerService::Shop, "Shop", kComponentDefaultPrimary},
    {LMakerService::StockLibrary, "StockLibrary", kComponentDefaultPrimary},
};

struct FollowRow {
    LMakerFollowPage page;
    const char* setting;
    const char* defaultPath; // on the default web site
};

constexpr FollowRow kFollowPages[] = {
    {LMakerFollowPage::News, "FollowNews", "software/news.html"},
    {LMakerFollowPage::Feed, "FollowFeed", "software/releases.xml"},
    {LMakerFollowPage::Community, "FollowCommunity", "software/community.html"},
};

const ServiceRow& RowOf(LMakerService service)
{
    for (const ServiceRow& row : kServices)
        if (row.service == service)
            return row;
    return kServices[0];
}

// Said in a window, since nothing else would show that the page did not open.
constexpr const char* kNoOpenerFormat =
    "No program to open web pages and help pages was found (%s is missing; it comes with the "
    "\"xdg-utils\" package). Open this address in a web browser:\n\n%s";

void OpenInBrowser(const char* address)
{
    if (LDesktopOpenerAvailable()) {
        LOpenWebPage(address);
        return;
    }
    std::string text(strlen(kNoOpenerFormat) + strlen(LDesktopOpenerPath()) + strlen(address), '\0');
    snprintf(text.data(), text.size(), kNoOpenerFormat, LDesktopOpenerPath(), address);
    if (LGuiIsInitialised())
        PopupBoxError(nullptr, text.c_str(), true); // the address must be copied by hand
    else
        fprintf(stderr, "%s\n", text.c_str());
}

LMakerPageOpener gOpener = OpenInBrowser;

} // namespace

const char* LMakerServiceSettingName(LMakerService service)
{
    return RowOf(service).setting;
}

bool LMakerServiceGetHost(LMakerService service, char* out)
{
    const ServiceRow& row = RowOf(service);
    _LUserSettingGetString(kMakerServicesSection, row.setting, row.defaultHost, out);
    // Blanks around a typed host are no part of it; blanks only switch off.
    size_t start = strspn(out, " \t");
    size_t length = strlen(out + start);
    while (length > 0 && (out[start + length - 1] == ' ' || out[start + length - 1] == '\t'))
        --length;
    memmove(out, out + start, length);
    out[length] = 0;
    if (length == 0)
        return false;
    if (out[length - 1] != '/') {
        if (length + 1 >= kSettingValueBytes) { // no room for the '/': a cut host names another
            out[0] = 0;
            return false;
        }
        out[length] = '/';
        out[length + 1] = 0;
    }
    return true;
}

bool LMakerServiceAppendURL(LFixedLengthStringWriterTemplate<char>& out, LMakerService service, const char* path)
{
    char host[kSettingValueBytes];
    if (!LMakerServiceGetHost(service, host))
        return false;
    if (path[0] == '/')
        ++path;
    tplwprintf(out, "%s%s", host, path);
    return true;
}

bool LMakerServiceGetURL(LMakerService service, const char* path, char* out, std::size_t size)
{
    if (size == 0)
        return false;
    out[0] = 0;
    char host[kSettingValueBytes];
    if (!LMakerServiceGetHost(service, host))
        return false;
    if (path[0] == '/')
        ++path;
    const int n = snprintf(out, size, "%s%s", host, path);
    if (n < 0 || size_t(n) >= size) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool LMakerGetFollowPage(LMakerFollowPage page, char* out)
{
    for (const FollowRow& row : kFollowPages) {
        if (row.page != page)
            continue;
        const std::string fallback = std::string(kComponentDefaultPrimary) + row.defaultPath;
        _LUserSettingGetString(kMakerServicesSection, row.setting, fallback.c_str(), out);
        return out[0] != 0;
    }
    out[0] = 0;
    return false;
}

bool LMakerIsWebAddress(const char* address)
{
    if (address == nullptr)
        return false;
    size_t schemeChars = 0;
    if (strncasecmp(address, "http://", 7) == 0)
        schemeChars = 7;
    else if (strncasecmp(address, "https://", 8) == 0)
        schemeChars = 8;
    else
        return false;
    const char* host = address + schemeChars;
    if (*host == 0 || *host == '/' || *host == '?' || *host == '#')
        return false;
    // Nothing that could end the browser's argument or smuggle a second one.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(address); *c; ++c)
        if (*c <= ' ' || *c == 0x7F)
            return false;
    return true;
}

void LMakerOpenPage(const char* address)
{
    if (address != nullptr && *address)
        gOpener(address);
}

LMakerPageOpener LMakerSetPageOpener(LMakerPageOpener opener)
{
    LMakerPageOpener previous = gOpener;
    gOpener = opener != nullptr ? opener : OpenInBrowser;
    return previous;
}
