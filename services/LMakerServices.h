#pragma once
// The maker's web services: where each one lives, as user settings in the
// section "MakerServices". Each value is a base address ("https://host/"),
// defaulting to the maker's hosts of the "ComponentServer" section; an empty
// value switches the service off (its menu items grey, no request is made).
//   "WebSite"        pages opened in the browser ("kb/", "dj/index", ...)
//   "SecondWebSite"  pages named with a leading '+', the newsletter
//   "Help"           online help pages
//   "VersionFile"    the version file of the update check
//   "Report"         survey comments (a posted form)
//   "Download"       archives of the maker's programs
//   "Search", "Shop" search and purchase pages
//   "StockLibrary"   the stock sound library
// The release pages offered after an update check are whole addresses in
// the same section: "FollowNews", "FollowFeed", "FollowCommunity"; and
// "SendUsage" "0" keeps the usage counts out of the pages' addresses, and
// nothing of the kind is sent at all without the user's yes (LMakerConsent).

#include "LFormat.h"

#include <cstddef>

constexpr const char* kMakerServicesSection = "MakerServices";

enum class LMakerService {
    WebSite,
    SecondWebSite,
    Help,
    VersionFile,
    Report,
    Download,
    Search,
    Shop,
    StockLibrary,
};

enum class LMakerFollowPage { News, Feed, Community };

// The product as the maker's servers know it.
constexpr const char* kMakerProductVersion = "3.70";
constexpr const char* kMakerProductQueryVersion = "3.70LINUX";
constexpr const char* kMakerProductKey = "vorn";
constexpr const char* kMakerPlatformKey = "linux";

// Every web address built by the maker services fits this many characters.
constexpr std::size_t kMakerURLChars = 2084;
constexpr std::size_t kMakerURLBytes = kMakerURLChars + 1;

// The setting name of a service ("WebSite", ...).
const char* LMakerServiceSettingName(LMakerService service);

// The service's base address with a trailing '/' into out (260 bytes);
// false, and out empty, when the service is switched off.
bool LMakerServiceGetHost(LMakerService service, char* out);

// Appends the service's base address and path (a leading '/' of path is
// dropped: the base ends in one) to out; false, and nothing appended, when
// the service is switched off. What does not fit the writer is cut.
bool LMakerServiceAppendURL(LFixedLengthStringWriterTemplate<char>& out, LMakerService service, const char* path);

// The same into a buffer of size bytes: false when switched off or when the
// address would not fit (out is then empty).
bool LMakerServiceGetURL(LMakerService service, const char* path, char* out, std::size_t size);

// A release page's whole address into out (260 bytes); false when empty.
bool LMakerGetFollowPage(LMakerFollowPage page, char* out);

// Whether address is a web address the program may hand to the browser:
// "http://" or "https://" (in any case) followed by a host.
bool LMakerIsWebAddress(const char* address);

// Opens a page in the browser. Every page the maker services open goes
// through here; tests replace the opener to see the addresses.
void LMakerOpenPage(const char* address);
using LMakerPageOpener = void (*)(const char* address);
// Installs opener (null: the desktop's browser); returns the previous one.
LMakerPageOpener LMakerSetPageOpener(LMakerPageOpener opener);
