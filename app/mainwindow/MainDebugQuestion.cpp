#include "MainDebugQuestion.h"

#include "LDebugHangDetector.h"
#include "LMakerConsent.h"
#include "MainDialog.h"

namespace maindebugquestion {

bool ShowWaiting(MainDialog& main)
{
    LDebugQuestion question;
    if (LDebugWaitingQuestion(question)) {
        main.GetInfoBar().Show(question.text, question.button1, kCmdAnswer1, question.button2, kCmdAnswer2,
                               kCmdPutAway);
        return true;
    }
    if (!LMakerConsentWaitsForWindow())
        return false;
    main.GetInfoBar().Show(kMakerConsentLine, kMakerConsentAllow, kCmdAnswer1, kMakerConsentDeny, kCmdAnswer2,
                           kCmdPutAway);
    return true;
}

bool HandleCommand(MainDialog& main, int id)
{
    if (id != kCmdAnswer1 && id != kCmdAnswer2 && id != kCmdPutAway)
        return false;
    LDebugQuestion question;
    if (LDebugWaitingQuestion(question))
        LDebugAnswerQuestion(id == kCmdAnswer1 ? 1 : id == kCmdAnswer2 ? 2 : 0);
    else if (LMakerConsentWaitsForWindow())
        LMakerConsentSet(id == kCmdAnswer1); // every way out but "Allow" is a no, as in the alert
    ShowWaiting(main);
    return true;
}

} // namespace maindebugquestion
