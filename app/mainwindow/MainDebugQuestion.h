#pragma once
// The start's questions (the report questions after an abnormal end, a
// crash record or a run that was killed or hung, then whether the maker's
// site may be contacted) are asked in the main window's info bar, so that
// the decks are there at once: one line with its two answers, in turn with
// the bar's notes, the next question (if any) once it is answered.

class InfoBarNotes;

namespace maindebugquestion {

constexpr int kCmdAnswer1 = 1741;
constexpr int kCmdAnswer2 = 1742;
constexpr int kCmdPutAway = 1743;

// Puts the first waiting question in the bar's turn; false when none waits.
bool ShowWaiting(InfoBarNotes& notes);
// The bar's answers: true when id was one of them.
bool HandleCommand(InfoBarNotes& notes, int id);

} // namespace maindebugquestion
