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
// run left from before). Returns whether contact is allowed.
bool LMakerConsentAtStart(const LWindow* parent);
