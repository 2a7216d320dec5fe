#include "MainDebugQuestion.h"

#include "LDebugHangDetector.h"
#include "MainDialog.h"

namespace maindebugquestion {

bool ShowWaiting(MainDialog& main)
{
    LDebugQuestion question;
    if (!LDebugWaitingQuestion(question))
        return false;
    main.GetInfoBar().Show(question.text, question.button1, kCmdAnswer1, question.button2, kCmdAnswer2, kCmdPutAway);
    return true;
}

bool HandleCommand(MainDialog& main, int id)
{
    if (id != kCmdAnswer1 && id != kCmdAnswer2 && id != kCmdPutAway)
        return false;
    LDebugAnswerQuestion(id == kCmdAnswer1 ? 1 : id == kCmdAnswer2 ? 2 : 0);
    ShowWaiting(main);
    return true;
}

} // namespace maindebugquestion
