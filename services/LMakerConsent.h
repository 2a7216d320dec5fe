#pragma once
// The user's answer to whether the program may contact the maker's site:
// update checks on its own, the thank-you and news pages at quit, the survey
// and its scheduled run, and the usage figures and tracking parameters that
// pages carry. Asked once at the first start (default No), stored as
// "MakerServices"/"ContactAllowed" ("1" yes, "0" no, empty: not asked yet,
// which counts as no), changed later on the General page of Preferences.
// Pages the user asks for (Help, a menu item) open whatever the answer, but
// carry no tracking parameters without a yes. Main thread only.

class LWindow;

constexpr const char* kMakerConsentSetting = "ContactAllowed";

enum class LMakerConsentAnswer { NotAsked, Yes, No };

LMakerConsentAnswer LMakerConsentGet();
// True only after the user said yes.
bool LMakerContactAllowed();
// Stores the answer. A no also removes the survey's scheduled run, so that
// nothing starts the program later on the maker's behalf.
bool LMakerConsentSet(bool allowed);

// The question's texts.
constexpr const char* kMakerConsentCaption = "Allow Vorn DJ to contact its maker's web site?";
constexpr const char* kMakerConsentMessage =
    "Vorn DJ can check for new versions, open the maker's help and news pages, and send anonymous usage "
    "figures (which commands you use, how often the program runs) with them.\n\n"
    "Nothing is sent unless you allow it. Pages you open yourself from the Help menu still open. You can "
    "change this at any time in Preferences, General.";
constexpr const char* kMakerConsentAllow = "Allow";
constexpr const char* kMakerConsentDeny = "Don't Allow";

// At start-up: asks the question when it was never answered (closing the
// dialog or Escape answer No), then applies a no (removes a scheduled survey
// run left from before). Returns whether contact is allowed. While the
// question is left to the main window, an unanswered question is not asked
// here and counts as no.
bool LMakerConsentAtStart(const LWindow* parent);

// The program's own start leaves the question to its main window's info bar,
// so that the decks show at once; nothing is sent before a yes either way.
void LMakerConsentLeaveToWindow(bool leave);
// True while the question is left to the window and still unanswered.
bool LMakerConsentWaitsForWindow();
// The bar's one-line form of the question.
constexpr const char* kMakerConsentLine =
    "Allow Vorn DJ to contact its maker's web site for new versions, news pages and anonymous usage figures? "
    "Nothing is sent unless you allow it; Preferences, General changes this later.";
