#include "LMakerConsent.h"

#include "LAlert.h"
#include "LMakerServices.h"
#include "LScheduler.h"
#include "LSurvey.h"
#include "LUserSetting.h"

#include <cstdio>

LMakerConsentAnswer LMakerConsentGet()
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kMakerServicesSection, kMakerConsentSetting, "", value);
    if (value[0] == 0)
        return LMakerConsentAnswer::NotAsked;
    return value[0] == '1' && value[1] == 0 ? LMakerConsentAnswer::Yes : LMakerConsentAnswer::No;
}

bool LMakerContactAllowed()
{
    return LMakerConsentGet() == LMakerConsentAnswer::Yes;
}

bool LMakerConsentSet(bool allowed)
{
    const bool stored = LUserSettingSetString(kMakerServicesSection, kMakerConsentSetting, allowed ? "1" : "0");
    if (!allowed)
        LScheduler::Delete(kSurveyJobName);
    return stored;
}

namespace {
bool leftToWindow = false;
}

void LMakerConsentLeaveToWindow(bool leave)
{
    leftToWindow = leave;
}

bool LMakerConsentWaitsForWindow()
{
    return leftToWindow && LMakerConsentGet() == LMakerConsentAnswer::NotAsked;
}

bool LMakerConsentAtStart(const LWindow* parent)
{
    if (LMakerConsentGet() == LMakerConsentAnswer::NotAsked && !leftToWindow) {
        // A caution alert defaults to its second button, which Escape and
        // the close box give too: every way out but "Allow" is a no.
        LAlert alert(parent, kMakerConsentMessage, kMakerConsentCaption);
        alert.type = LAlert::kCaution;
        std::snprintf(alert.buttonText[0], LAlert::kTextBytes, "%s", kMakerConsentAllow);
        std::snprintf(alert.buttonText[1], LAlert::kTextBytes, "%s", kMakerConsentDeny);
        LMakerConsentSet(alert._Run() == 1);
    } else if (!LMakerContactAllowed()) {
        LScheduler::Delete(kSurveyJobName);
    }
    return LMakerContactAllowed();
}
