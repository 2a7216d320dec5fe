#include "LSurvey.h"

#include "LDateTime.h"
#include "LDialogMenu.h"
#include "LHTTP.h"
#include "LMakerConsent.h"
#include "LMakerServices.h"
#include "LProcessInterfaceVoid.h"
#include "LScheduler.h"
#include "LTrackingParameters.h"
#include "LUnixAppInit.h"
#include "LApplication.h"
#include "LUserSetting.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kSoftware = "Software";
constexpr const char* kThanksPage = "software/thanks.html";
constexpr const char* kLongTermPage = "software/thanksforusing.html";
constexpr const char* kLikePage = "software/likeit.html";
constexpr const char* kReportPath = "cgi-bin/report.exe";
constexpr unsigned kReportLimitMs = 17085;
constexpr int64_t kRecentBuildSeconds = 1814400; // 21 days
constexpr int64_t kLaterSeconds = 172800;         // two days
constexpr int64_t kSoonSeconds = 45;
constexpr std::size_t kMaxHostBytes = 260;

int64_t SystemNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

bool SchedulerAdd(const char* name, const char* program, const char* argument, int64_t when)
{
    return LScheduler().Add(name, program, argument, when);
}

void DefaultRatingPrompt()
{
    LRateItDialogOpen(nullptr);
}

LSurveyHooks gHooks;

int64_t Now()
{
    return (gHooks.now ? gHooks.now : SystemNow)();
}

std::string Get(const char* section, const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, "", value);
    return value;
}

bool IsSet(const std::string& flag)
{
    return !flag.empty() && flag != "0";
}

void OpenMakerPage(const char* path, int longTermDays)
{
    char url[kMakerURLBytes];
    LFixedLengthStringWriterTemplate<char> out(url, kMakerURLChars);
    if (!LMakerServiceAppendURL(out, LMakerService::WebSite, path))
        return;
    LTrackingParametersAppendCommon(out);
    LTrackingParametersAppendUsage(out);
    if (longTermDays >= 0)
        LTrackingParametersAppendLongTerm(out, longTermDays);
    out.Terminate();
    LMakerOpenPage(url);
}

std::string ProgramPath()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        return path;
    }
    return gargc > 0 && gargv[0] ? gargv[0] : "";
}

// Now and then the first close also plans the survey for a later run: soon
// (that run then only marks it for its own close) or two days on.
void SurveyLottery()
{
    const int64_t now = Now();
    const int64_t divisor = now - static_cast<int64_t>(LDateTime::GetBuildDate()) < kRecentBuildSeconds ? 2 : 10;
    if (now % divisor != 0)
        return;
    const int64_t q = now / divisor;
    int64_t when = now + kLaterSeconds;
    if (q % 2 == 0) {
        when = now + kSoonSeconds;
        LUserSettingSetString(kSoftware, "ShowSurveyNow", "1");
    }
    (gHooks.schedule ? gHooks.schedule : SchedulerAdd)(kSurveyJobName, ProgramPath().c_str(), kSurveyArgument, when);
}

void ThankYouPages()
{
    // With the maker's site switched off there is no page to thank from and
    // no survey to plan.
    char host[kMaxHostBytes];
    if (!LMakerServiceGetHost(LMakerService::WebSite, host))
        return;
    int days = 0;
    const bool known = LAppGetDaysSinceFirstInstalledAt(days, static_cast<std::time_t>(Now()));
    const bool longTermOpened = LTrackingParseCount(Get(kSettings, "LongTermDays").c_str()) > 0;
    if (longTermOpened || !known || days < kSurveyLongTermDays) {
        if (IsSet(Get(kSettings, "Thanks")))
            return;
        LUserSettingSetString(kSettings, "Thanks", "1");
        OpenMakerPage(kThanksPage, -1);
        SurveyLottery();
        return;
    }
    OpenMakerPage(kLongTermPage, days);
    char text[16];
    std::snprintf(text, sizeof text, "%d", days);
    LUserSettingSetString(kSettings, "LongTermDays", text);
}

} // namespace

LSurveyHooks LSurveySetHooks(const LSurveyHooks& hooks)
{
    const LSurveyHooks previous = gHooks;
    gHooks = hooks;
    return previous;
}

void LSurveyCloseTimeSequence(bool sessionEnding)
{
    if (sessionEnding)
        return;
    // Without the user's yes no page opens, no survey is planned or asked
    // and no prompt appears; the runs are still counted, at home.
    const bool allowed = LMakerContactAllowed();
    if (allowed)
        ThankYouPages();
    if (allowed && IsSet(Get(kSoftware, "ShowSurvey"))) {
        LUserSettingDeleteItem(kSoftware, "ShowSurvey");
        LUserSettingSetString(kSoftware, "ShowSurveyNow", "1");
        (gHooks.runSurvey ? gHooks.runSurvey : LApplicationLikeSurvey)();
        return;
    }
    const long runs = static_cast<long>(LTrackingParseCount(Get(kSettings, "Runs").c_str())) + 1;
    char text[24];
    std::snprintf(text, sizeof text, "%ld", runs);
    LUserSettingSetString(kSettings, "Runs", text);
    if (allowed && runs == kSurveyRatingRuns)
        (gHooks.ratingPrompt ? gHooks.ratingPrompt : DefaultRatingPrompt)();
}

bool RunApplicationSurveyThenQuit()
{
    if (gargc != 2 || std::strcmp(gargv[1], kSurveyArgument) != 0)
        return false;
    LApplication::SetLaunchedFromScheduler();
    // A run scheduled before the user said no: its job goes, nothing shows.
    if (!LMakerContactAllowed()) {
        LScheduler::Delete(kSurveyJobName);
        return true;
    }
    if (IsSet(Get(kSoftware, "ShowSurveyNow"))) {
        LUserSettingSetString(kSoftware, "ShowSurvey", "1");
        return true;
    }
    if ((gHooks.runSurvey ? gHooks.runSurvey : LApplicationLikeSurvey)()) {
        LRemoveCommandLineArgument(1);
        return false;
    }
    LUserSettingSetString(kSoftware, "ShowSurvey", "0");
    return true;
}

std::string LSurveyEscape(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '!' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string LSurveyLikePageURL()
{
    char url[kMakerURLBytes];
    LFixedLengthStringWriterTemplate<char> out(url, kMakerURLChars);
    if (!LMakerServiceAppendURL(out, LMakerService::WebSite, kLikePage))
        return "";
    // No mail address goes with the answer: the user was never asked for one.
    const std::string query = std::string("?software=Vorn&version=") + kMakerProductQueryVersion +
                              "&appname=Vorn%20DJ%20Software&domain=orv&base=dj";
    tplwprintf(out, "%s", query.c_str());
    const std::string tags = Get(kSoftware, "SVar");
    if (!tags.empty() && LMakerContactAllowed())
        tplwprintf(out, "&svar=%s", LSurveyEscape(tags).c_str());
    LTrackingParametersAppendUsage(out);
    out.Terminate();
    return url;
}

bool LSurveySendComment(const std::string& comment)
{
    if (comment.size() <= kSurveyMinCommentBytes)
        return false;
    char url[kMakerURLBytes];
    if (!LMakerServiceGetURL(LMakerService::Report, kReportPath, url, sizeof url))
        return false;
    char usage[kMakerURLBytes];
    LFixedLengthStringWriterTemplate<char> usageOut(usage, kMakerURLChars);
    LTrackingParametersAppendUsage(usageOut);
    usageOut.Terminate();
    const std::string form = std::string("software=Vorn&version=") + kMakerProductVersion +
                             "&report=COMMENT&text=COMMENT-" + LSurveyEscape(comment) + "&language=en&platform=Linux" +
                             usage;
    LProcessInterfaceVoid job;
    ProcessHTTPPostForm(job, url, form.c_str(), kReportLimitMs);
    return true;
}

std::string LRateItPageURL(int rating)
{
    char url[kMakerURLBytes];
    LFixedLengthStringWriterTemplate<char> out(url, kMakerURLChars);
    if (!LMakerServiceAppendURL(out, LMakerService::WebSite, "software/rateit.html"))
        return "";
    tplwprintf(out, "?software=Vorn&appname=Vorn%%20DJ%%20Software&version=%s&rating=%d&os=Linux&lang=en&base=dj"
                    "&domain=orv",
               kMakerProductQueryVersion, rating);
    const std::string tags = Get(kSoftware, "SVar");
    if (!tags.empty() && LMakerContactAllowed())
        tplwprintf(out, "&svar=%s", LSurveyEscape(tags).c_str());
    std::string installedBy = Get(kSoftware, "InstalledBy");
    if (installedBy.empty())
        installedBy = "dl";
    if (LMakerContactAllowed())
        tplwprintf(out, "&instby=%s", LSurveyEscape(installedBy).c_str());
    LTrackingParametersAppendUsage(out);
    out.Terminate();
    return url;
}

int LRateItDialogOpen(LWindow* parent)
{
    static const LDialogMenuItem kChoices[] = {
        { 5000, "I Love It", "This is a really good program" },
        { 5001, "It's OK", "This is an acceptable program" },
        { 5002, "It Needs Work", "It is usable but could be improved" },
        { 5003, "I Hate It", "If you don't like this program" },
        { 5004, "I don't want to tell you", nullptr },
        { 0, nullptr, nullptr },
    };
    LDialogMenu dialog(parent, "Vorn DJ - Rate This Program", "Vorn DJ - Rate This Program",
                       "Please let us know what you think of this program. This feedback is sent to the "
                       "programmers and helps us improve our products.",
                       kChoices, 5000, true);
    const int chosen = dialog.Run();
    if (chosen < 5000 || chosen > 5003)
        return 0;
    const int rating = chosen - 4999;
    const std::string url = LRateItPageURL(rating);
    if (!url.empty())
        LMakerOpenPage(url.c_str());
    return rating;
}
