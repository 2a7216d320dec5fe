// The like survey's two wizard pages.
#include "LScheduler.h"
#include "LSurvey.h"

#include "LMakerServices.h"
#include "LUserSetting.h"
#include "LWizard.h"

#include <string>

namespace {

constexpr const char* kIntroA =
    "We'd love to hear about your experience. Help us to improve our products by selecting one of the answers below.";
constexpr const char* kIntroB = "In order for us to improve the products we list on our site, can you please tell us "
                                "if it was the product you wanted and if you like it.";
constexpr const char* kCommentNote =
    "This is entirely optional but we appreciate all information that helps us to improve our products.";
constexpr int kLeft = 20;
constexpr int kWidth = 500;

class LRateProgram : public LWizardPage {
public:
    static constexpr int kIdIntro = 111;
    static constexpr int kIdLiked = 112;
    static constexpr int kIdDisliked = 113;
    static constexpr int kIdRunAgain = 114;
    static constexpr int kIdAskNextTime = 115;

    void InitDialog() override
    {
        runAgain = false;
        askAgain = true;
        const char* intro = LSVariantZEri(kVariantSurveyIntroOn, kVariantSurveyIntroOff) ? kIntroA : kIntroB;
        AddStatic(kIdIntro, intro, kLeft, 10, kWidth, 40);
        const int h = std::max(20, MeasureTextHeight(kIdIntro, kWidth));
        MoveControlPixels(kIdIntro, kLeft, 10, kWidth, h);
        Link(kIdLiked, "Yes, I liked Vorn DJ.", h + 20);
        Link(kIdDisliked, "No, I did not like it or had problems.", h + 80);
        char now[kSettingValueBytes];
        _LUserSettingGetString("Software", "ShowSurveyNow", "", now);
        LUserSettingDeleteItem("Software", "ShowSurveyNow");
        const bool soon = now[0] != '\0' && std::string(now) != "0";
        if (!soon)
            Link(kIdRunAgain, "I don't remember (run it for me again now).", h + 140);
        else
            Link(kIdAskNextTime, "Ask me next time.", h + 140);
    }
    void Activate() override
    {
        LWizard& wizard = *GetWizard();
        wizard.ShowControl(kIdCancel, false);
        EnableControlById(wizard, kIdCancel, false);
        wizard.SetText(LWizard::kIdNext, "Ask Me Later");
        wizard.ShowControl(LWizard::kIdNext, true);
        EnableControlById(wizard, LWizard::kIdNext, true);
        wizard.bFinishOnNext = true;
        EnableControlById(wizard, LWizard::kIdBack, false);
        ShowControlRange(kIdIntro, kIdAskNextTime, true);
    }
    void Deactivate() override { ShowControlRange(kIdIntro, kIdAskNextTime, false); }
    bool CmOk() override
    {
        if (askAgain)
            LUserSettingSetString("Software", "ShowSurvey", "1");
        return true;
    }
    void Command(int id, int) override
    {
        LWizard& wizard = *GetWizard();
        switch (id) {
        case kIdLiked: {
            askAgain = false;
            const std::string url = LSurveyLikePageURL();
            if (!url.empty())
                LMakerOpenPage(url.c_str());
            wizard.ShowControl(kIdCancel, true);
            EnableControlById(wizard, kIdCancel, true);
            wizard.Close(kIdCancel);
            break;
        }
        case kIdDisliked:
            askAgain = false;
            wizard.ShowControl(LWizard::kIdNext, true);
            wizard.bFinishOnNext = false;
            EnableControlById(wizard, LWizard::kIdNext, true);
            wizard.NextOrFinish();
            break;
        case kIdRunAgain:
            runAgain = true;
            wizard.Finish();
            break;
        case kIdAskNextTime:
            wizard.Finish();
            break;
        default:
            break;
        }
    }

    bool runAgain = false;
    bool askAgain = true;

private:
    void Link(int id, const char* title, int y)
    {
        AddCommandLink(id, title, "");
        MoveControlPixels(id, kLeft, y, kWidth, 50);
    }
};

class LRateDislikeComment : public LWizardPage {
public:
    static constexpr int kIdComment = 202;
    static constexpr int kIdNote = 203;

    void InitDialog() override
    {
        _AddEdit(kIdComment, LEditFlags{}, kLeft, 10, kWidth, 160);
        AddStatic(kIdNote, kCommentNote, kLeft, 180, kWidth, 40);
    }
    void Activate() override
    {
        LWizard& wizard = *GetWizard();
        wizard.SetText(LWizard::kIdNext, "Submit");
        wizard.ShowControl(LWizard::kIdNext, true);
        wizard.bFinishOnNext = true;
        wizard.SetText(kIdCancel, "I don't want to tell you");
        wizard.ShowControl(kIdCancel, true);
        EnableControlById(wizard, kIdCancel, true);
        EnableControlById(wizard, LWizard::kIdBack, true);
        ShowControl(kIdComment, true);
        ShowControl(kIdNote, true);
    }
    void Deactivate() override
    {
        ShowControl(kIdComment, false);
        ShowControl(kIdNote, false);
    }
    bool CmOk() override
    {
        char text[4096];
        GetText(kIdComment, text, sizeof text);
        LSurveySendComment(text);
        return true;
    }
};

} // namespace

bool LApplicationLikeSurvey()
{
    LScheduler::Delete(kSurveyJobName);
    LWizard wizard;
    LRateProgram first;
    LRateDislikeComment second;
    const char* title = LSVariantZEri(kVariantSurveyTitleOn, kVariantSurveyTitleOff)
                            ? "Thank you for downloading Vorn DJ!"
                            : "You recently downloaded the program Vorn DJ";
    wizard.AddPage(first, title, "", 280, 162, false);
    wizard.AddPage(second, "Please let us know what the problems with it were or why you didn't like it:", "", 280,
                   162, false);
    wizard.Open(nullptr, "Rate Vorn DJ");
    return first.runAgain;
}
