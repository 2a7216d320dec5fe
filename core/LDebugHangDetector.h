// Noticing at start-up that the last run ended abnormally, and offering the
// user to report it: a crash record left by the crash handler, or a run
// marker left behind by a run that ended without its clean-up (a kill, a
// forced quit after a hang, a power loss).
#pragma once

#include <cstdint>

// What the user is asked and how a report is sent. The window framework
// installs an alert and the web-page opener; until then the alert prints its
// caption and text on standard error and answers with the first button, and
// the opener prints the address.
struct LDebugReportHooks {
    // Returns 1 for button1, 2 for button2.
    int (*alert)(const char* caption, const char* text, const char* button1, const char* button2) = nullptr;
    void (*openWebPage)(const char* address) = nullptr;
};
void LDebugInstallReportHooks(const LDebugReportHooks& hooks); // null members: the defaults

// The bug-report page's scheme and host (a setting of the program's maker).
void LDebugSetBugReportHost(const char* host);

// When the main window is initialised: offers the report of an earlier crash,
// then creates this run's marker, or handles one an earlier run left behind.
void LDebugHangDetectorInit();
// When the main window is destroyed: removes this run's marker.
void LDebugHangDetectorDestroy();

// Offers the report of the crash an earlier run recorded. True when there was one.
bool LDebugOfferCrashReport();

// The program's window asks these questions in its own place (its info bar)
// rather than in alerts that stand before it: from LDebugDeferQuestions(true)
// on, a question waits there, and each is one line with its two answers.
struct LDebugQuestion {
    const char* text = nullptr;
    const char* button1 = nullptr;  // the answer that sends the report
    const char* button2 = nullptr;
};
void LDebugDeferQuestions(bool on);
// The first question waiting, if any.
bool LDebugWaitingQuestion(LDebugQuestion& out);
// Answers the first waiting question: 1 or 2, 0 when it was put away. Only
// button 1 opens the report's page.
void LDebugAnswerQuestion(int button);

// Async-signal-safe: closes and deletes this run's marker.
void LDebugHangDetectorRemoveMarkerFromSignal();

// Whether a marker's two numbers agree with the clock now (both as recorded:
// seconds and milliseconds since 1970, kept to 32 bits).
bool LDebugRunMarkerAgreesWithClock(int32_t recordedSeconds, int32_t recordedMs, int64_t nowSeconds,
                                    int64_t nowMs);
