#include "LVersionUpdate.h"

#include "LAlert.h"
#include "LFileURL.h"
#include "LEmail.h"
#include "LFloatText.h"
#include "LHTTP.h"
#include "LMakerServices.h"
#include "LProgressDialog.h"
#include "LUserSetting.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kStatusChecking = "Checking for updated version...";
constexpr const char* kProgressCaption = "Checking for Updates";
constexpr const char* kNewsletterPathFormat = "software/newsletter.html?software=Vorn&version=%s%s%s";
constexpr size_t kNewsletterURLBytes = 260;

// Id of each release page in the choice dialog, in the order shown.
struct FollowRow {
    int id;
    LMakerFollowPage page;
    const char* text;
    const char* note;
};
constexpr FollowRow kFollowRows[] = {
    {5001, LMakerFollowPage::News, "Follow version updates on the news page", "Select to read release news on the web"},
    {5002, LMakerFollowPage::Feed, "Follow version updates in the release feed", "Select if you use a feed reader"},
    {5000, LMakerFollowPage::Community, "Follow version updates in the user community",
     "Select if you take part in the user forum"},
};

// Finds key from text on and copies its value (up to the next '&' or the
// end, cut to the buffer) into value; where the value ends, or nullptr when
// the key is missing or the text ends right after it.
const char* FindValue(const char* text, const char* key, char (&value)[kVersionValueBytes])
{
    const char* found = strstr(text, key);
    if (found == nullptr)
        return nullptr;
    const char* start = found + strlen(key);
    if (*start == 0)
        return nullptr;
    const char* end = strchr(start, '&');
    if (end == nullptr)
        end = start + strlen(start);
    const size_t length = std::min(size_t(end - start), kVersionValueBytes - 1);
    memcpy(value, start, length);
    value[length] = 0;
    return end;
}

void OpenNewsletter()
{
    char smtpHost[kSettingValueBytes];
    char account[kSettingValueBytes];
    LEmailGetDefaultSettings(smtpHost, account);
    // The account goes along only because the user asked to sign up.
    const std::string email = account[0] ? LFileURL::Encode(account) : "";
    char path[kNewsletterURLBytes];
    int n = snprintf(path, sizeof path, kNewsletterPathFormat, kMakerProductQueryVersion,
                     email.empty() ? "" : "&email=", email.c_str());
    if (n < 0 || size_t(n) >= sizeof path) // too long to carry the account: sign up without it
        snprintf(path, sizeof path, kNewsletterPathFormat, kMakerProductQueryVersion, "", "");
    char url[kNewsletterURLBytes];
    if (LMakerServiceGetURL(LMakerService::SecondWebSite, path, url, sizeof url))
        LMakerOpenPage(url);
}

void OfferReleasePages(LWindow& parent, LVersionUpdateUI& ui)
{
    LDialogMenuItem items[std::size(kFollowRows) + 1];
    size_t shown = 0;
    char pages[std::size(kFollowRows)][kSettingValueBytes];
    for (const FollowRow& row : kFollowRows) {
        if (!LMakerGetFollowPage(row.page, pages[&row - kFollowRows]))
            continue; // switched off
        items[shown++] = {row.id, row.text, row.note};
    }
    if (shown == 0)
        return;
    items[shown] = {};
    const int chosen = ui.Choose(parent, kFollowCaption, kFollowTitle, items);
    for (const FollowRow& row : kFollowRows)
        if (row.id == chosen && LMakerIsWebAddress(pages[&row - kFollowRows]))
            LMakerOpenPage(pages[&row - kFollowRows]);
}

} // namespace

LProcessResult LVersionFileParse(const char* body, LProcessCheckForVersionUpdates& data)
{
    char version[kVersionValueBytes];
    const char* end = FindValue(body, "version=", version);
    if (end == nullptr)
        return kProcessFailed;
    data.version = ttofl(version); // the same reading in every locale
    end = FindValue(end, "info=", data.info);
    if (end == nullptr)
        return kProcessFailed;
    end = FindValue(end, "download=", data.download);
    if (end == nullptr)
        return kProcessFailed;
    return kProcessDone;
}

int Process(LProcessInterface& job, LProcessCheckForVersionUpdates& data)
{
    job.SetStatus(kStatusChecking, 0);
    job.SetProgress(0);
    char url[kHTTPURLBytes];
    if (!LMakerServiceGetURL(LMakerService::VersionFile, kVersionFilePath, url, sizeof url))
        return kProcessFailed;
    char reply[kVersionFileBufferBytes];
    size_t bodyOffset = 0;
    const int result = ProcessHTTPGet(job, url, reply, sizeof reply, data.limitMs, &bodyOffset);
    if (result != kProcessDone)
        return result;
    // The keys are looked for in the body only: a header that
    // happened to hold "version=" must not count.
    const LProcessResult parsed = LVersionFileParse(reply + bodyOffset, data);
    if (parsed != kProcessDone)
        return parsed;
    job.SetProgress(1);
    return kProcessDone;
}

LProcessResult LVersionUpdateUI::RunCheck(LWindow& parent, LProcessCheckForVersionUpdates& data)
{
    LProcessDialog<LProcessCheckForVersionUpdates> dialog(kProgressCaption, data);
    dialog.result = kProcessFailed; // a dialog closed before the job ends is a failure
    dialog.Open(&parent);
    return dialog.result;
}

int LVersionUpdateUI::Alert(LWindow& parent, const char* text, const char* caption, const char* button1,
                            const char* button2)
{
    LAlert alert(&parent, text, caption);
    snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", button1);
    snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", button2 ? button2 : "");
    return alert._Run();
}

int LVersionUpdateUI::Choose(LWindow& parent, const char* caption, const char* title, const LDialogMenuItem* items)
{
    LDialogMenu menu(&parent, caption, title, "", items, 0, false);
    return menu.Run();
}

bool LIsVersionUpdateCheckAvailable()
{
    char host[kSettingValueBytes];
    return LMakerServiceGetHost(LMakerService::VersionFile, host);
}

void LAboutCheckForVersionUpdate(LWindow& parent, LVersionUpdateUI& ui)
{
    LProcessCheckForVersionUpdates data;
    const LProcessResult result = LIsVersionUpdateCheckAvailable() ? ui.RunCheck(parent, data) : kProcessFailed;
    if (result != kProcessDone) {
        ui.Alert(parent, kVersionNoInfoText, kVersionNoInfoCaption, "OK", nullptr);
        return;
    }
    if (data.version > ttofl(kMakerProductVersion)) {
        // The address came over plain HTTP: only a web page goes to the browser.
        if (ui.Alert(parent, kVersionNewerText, kVersionNewerCaption, "View", "Cancel") == 1 &&
            LMakerIsWebAddress(data.info))
            LMakerOpenPage(data.info);
        return;
    }
    char secondSite[kSettingValueBytes];
    if (LMakerServiceGetHost(LMakerService::SecondWebSite, secondSite)) {
        if (ui.Alert(parent, kVersionCurrentText, kVersionCurrentCaption, "Sign Up", "Maybe Later") == 1)
            OpenNewsletter();
    } else {
        ui.Alert(parent, kVersionCurrentText, kVersionCurrentCaption, "OK", nullptr);
    }
    OfferReleasePages(parent, ui);
}

void LAboutCheckForVersionUpdate(LWindow& parent)
{
    LVersionUpdateUI ui;
    LAboutCheckForVersionUpdate(parent, ui);
}
