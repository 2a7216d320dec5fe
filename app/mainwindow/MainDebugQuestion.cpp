#include "MainDebugQuestion.h"

#include <string>
#include <utility>

#include "InfoBarNotes.h"
#include "LDebugHangDetector.h"
#include "LMakerConsent.h"

namespace maindebugquestion {

namespace {

// The questions take one place in the bar's turn: the next one asked takes
// the place of the one answered.
constexpr const char* kCause = "start question";

InfoBarNote Question(const char* text, const char* button1, const char* button2, std::function<bool()> answered)
{
    return { kCause, text, button1 != nullptr ? button1 : "", kCmdAnswer1, button2 != nullptr ? button2 : "",
             kCmdAnswer2, kCmdPutAway, std::move(answered) };
}

} // namespace

bool ShowWaiting(InfoBarNotes& notes)
{
    LDebugQuestion question;
    if (LDebugWaitingQuestion(question)) {
        notes.Post(
            Question(question.text, question.button1, question.button2, [text = std::string(question.text)] {
                LDebugQuestion waiting;
                return !LDebugWaitingQuestion(waiting) || text != waiting.text;
            }));
        return true;
    }
    if (!LMakerConsentWaitsForWindow()) {
        notes.Withdraw(kCause);
        return false;
    }
    notes.Post(Question(kMakerConsentLine, kMakerConsentAllow, kMakerConsentDeny,
                                         [] { return !LMakerConsentWaitsForWindow(); }));
    return true;
}

bool HandleCommand(InfoBarNotes& notes, int id)
{
    if (id != kCmdAnswer1 && id != kCmdAnswer2 && id != kCmdPutAway)
        return false;
    LDebugQuestion question;
    if (LDebugWaitingQuestion(question))
        LDebugAnswerQuestion(id == kCmdAnswer1 ? 1 : id == kCmdAnswer2 ? 2 : 0);
    else if (LMakerConsentWaitsForWindow())
        LMakerConsentSet(id == kCmdAnswer1); // every way out but "Allow" is a no, as in the alert
    ShowWaiting(notes);
    return true;
}

} // namespace maindebugquestion
