#pragma once
// The like survey and what the main window does when it closes: the
// maker's thank-you page at the first close after an install (and, now and
// then, the survey scheduled for a later run), the long-term thank-you page
// after 180 days, the survey when an earlier answer asked for it, else the
// count of runs with the rating prompt at the eleventh. A close because the
// session ends does none of it; without the user's yes (LMakerConsent) only
// the runs are counted, and a scheduled survey run removes its job and quits. A start with the single argument
// "-surveysched" is the scheduled survey run. Main thread only.
//
// Settings: "Settings"/"Thanks", "LongTermDays", "Runs"; "Software"/
// "ShowSurvey", "ShowSurveyNow".

#include <cstdint>
#include <string>

// What the sequence reaches outside itself; tests replace them. A null
// member keeps the program's own.
struct LSurveyHooks {
    int64_t (*now)() = nullptr;
    bool (*schedule)(const char* name, const char* program, const char* argument, int64_t when) = nullptr;
    bool (*runSurvey)() = nullptr;
    void (*ratingPrompt)() = nullptr;
};
// Installs hooks; returns the previous ones.
LSurveyHooks LSurveySetHooks(const LSurveyHooks& hooks);

constexpr const char* kSurveyJobName = "LikeSurvey";
constexpr const char* kSurveyArgument = "-surveysched";
constexpr int kSurveyLongTermDays = 180;
constexpr int kSurveyRatingRuns = 11;

// The main window's close-time sequence; sessionEnding: the desktop is
// logging out, restarting or shutting down (nothing happens then).
void LSurveyCloseTimeSequence(bool sessionEnding);

// The scheduled survey run at start-up: true when the program is to quit
// without its main window; false for a normal start (also when the user
// asked to run the program now, the argument then being removed).
bool RunApplicationSurveyThenQuit();

// Runs the survey wizard; true when the user asked to run the program now.
bool LApplicationLikeSurvey();

// The like page's address ("" when the web site is switched off).
std::string LSurveyLikePageURL();
// Letters, digits and "-_.!~" stay; every other byte is "%XX".
std::string LSurveyEscape(const std::string& text);
// Posts a comment longer than kSurveyMinCommentBytes to the report server;
// true when it was sent.
constexpr std::size_t kSurveyMinCommentBytes = 10;
bool LSurveySendComment(const std::string& comment);

// The rating prompt of the eleventh run: the "Rate This Program" choice
// dialog over parent (may be null); a rating of 1 (best) to 4 (worst)
// opens the maker's rating page with it. Returns the rating, 0 when the
// user gave none.
class LWindow;
int LRateItDialogOpen(LWindow* parent);

// The rating page's address for rating ("" when the web site is switched
// off). Like the like page it carries no mail address.
std::string LRateItPageURL(int rating);
