/*
 * Builds the query part of a web address from stored settings, in pieces appended to one writer.
 * The common piece must come first because it alone brings the '?'; the usage and long-term pieces
 * start with '&'. Each piece checks the maker consent itself, and the latter two also need the
 * usage setting. Counts and dates are stored as text and pass through parsers that turn bad input
 * into 0.
 */
#include "LTrackingParameters.h"

#include "CmdCounts.h"
#include "LFileURL.h"
#include "LMakerConsent.h"
#include "LMakerServices.h"
#include "LString.h"
#include "LUserSetting.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSoftwareSection = "Software";
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kCommonFormat =
    "?software=Vorn&appname=%s&version=%s&base=dj&domain=orv&buyoffer=vorn&pclass=plus";
// Already percent-encoded, and passed as an argument rather than as part of the format, so its %
// signs are not taken for conversions.
constexpr const char* kApplicationName = "Vorn%20DJ%20Software";
constexpr const char* kDefaultInstalledBy = "dl";
constexpr double kSecondsPerDay = 86400.0;
constexpr int kUsageCountMax = 0xFF;

// A stored value as it may stand in a query.
std::string QueryValue(const char* section, const char* name, const char* def)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, def, value);
    return LFileURL::Encode(value);
}

// The user's choice: "0" keeps the usage sample and the long-term counts at
// home.
bool SendsUsage()
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kMakerServicesSection, kSendUsageSetting, "1", value);
    // Only the first character counts, so an empty value still means yes.
    return value[0] != '0';
}

int StoredCount(const char* section, const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, "", value);
    return LTrackingParseCount(value);
}

} // namespace

int LTrackingParseCount(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    long long value = 0;
    const char* c = text;
    // Once past INT_MAX the value stops growing, so a long run of digits cannot overflow:
    // "99999999999" stays at 9999999999 and is clamped at the end.
    for (; *c >= '0' && *c <= '9'; ++c)
        value = value > INT_MAX ? value : value * 10 + (*c - '0');
    const char* digitsEnd = c;
    while (*c == ' ' || *c == '\t')
        ++c;
    // No digits at all, or anything but blanks after them, gives 0: "12 " is 12, while "-5" and
    // "12x" are 0.
    if (digitsEnd == text || *c != 0)
        return 0;
    return value > INT_MAX ? INT_MAX : int(value);
}

void LTrackingParametersAppendCommon(LFixedLengthStringWriterTemplate<char>& out)
{
    if (!LMakerContactAllowed())
        return;
    tplwprintf(out, kCommonFormat, kApplicationName, kMakerProductQueryVersion);
    const std::string ref = QueryValue(kSoftwareSection, "Ref", "");
    if (!ref.empty())
        tplwprintf(out, "&ref=%s", ref.c_str());
    const std::string variants = QueryValue(kSoftwareSection, "SVar", "");
    if (!variants.empty())
        tplwprintf(out, "&svar=%s", variants.c_str());
    const std::string installedBy = QueryValue(kSoftwareSection, "InstalledBy", kDefaultInstalledBy);
    tplwprintf(out, "&instby=%s&help=%d", installedBy.c_str(), StoredCount(kSoftwareSection, "HelpOpens"));
}

void LTrackingParametersAppendUsage(LFixedLengthStringWriterTemplate<char>& out, const CmdCounts& counts)
{
    const int used = counts.UsedSlots();
    // Testing for no used slots here also keeps the modulo below from dividing by zero.
    if (used <= 0 || !SendsUsage() || !LMakerContactAllowed())
        return;
    randomize();
    const CmdCounts::Slot& slot = counts.Slots()[size_t(std::rand() % used)];
    const int count = slot.count < 0 ? 0 : slot.count > kUsageCountMax ? kUsageCountMax : slot.count;
    // The mask and the clamp keep the field at six digits: command 5001 with count 300 gives
    // "1389FF".
    tplwprintf(out, "&usage=%04X%02X", unsigned(slot.command) & 0xFFFFu, unsigned(count));
}

void LTrackingParametersAppendUsage(LFixedLengthStringWriterTemplate<char>& out)
{
    LTrackingParametersAppendUsage(out, CmdCounts::Table());
}

void LTrackingParametersAppendLongTerm(LFixedLengthStringWriterTemplate<char>& out, int days)
{
    if (SendsUsage() && LMakerContactAllowed())
        tplwprintf(out, "&days=%d&runs=%d", days, StoredCount(kSettingsSection, "Runs"));
}

bool LAppGetDaysSinceFirstInstalledAt(int& days, std::time_t now)
{
    days = 0;
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSettingsSection, "InstallDateFirst", "", value);
    // Missing text, text without a leading number and a stored "0" all read as 0, which means no
    // date.
    const long long installed = std::strtoll(value, nullptr, 10);
    if (installed == 0)
        return false;
    // Adding a half before the cut to int rounds: 129600 seconds are 1.5 days and give 2.
    const double elapsed = difftime(now, std::time_t(installed)) / kSecondsPerDay + 0.5;
    // A clock set back (or a wild value) must not turn into a wild count.
    days = elapsed <= 0 ? 0 : elapsed >= double(INT_MAX) ? INT_MAX : int(elapsed);
    return true;
}

bool LAppGetDaysSinceFirstInstalled(int& days)
{
    return LAppGetDaysSinceFirstInstalledAt(days, std::time(nullptr));
}
