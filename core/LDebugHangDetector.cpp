/*
 * Finds out at start whether an earlier run ended badly and offers a bug report. The marker is a
 * locked file that a normal exit removes, while a killed process leaves it behind unlocked.
 * LDebugHangDetectorInit first offers a crash record, then tries to create the marker and, if that
 * fails, takes one left behind and checks its times before asking. Questions go to the alert hook
 * at once, or into sWaiting while deferring is on, to be answered through LDebugAnswerQuestion;
 * the first button leads to the report page.
 */
#include "LDebugHangDetector.h"

#include "LDebugCrashRecord.h"
#include "LDebugXIString.h"
#include "LPrivateRuntimeFolder.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr char kRunMarkerNameFormat[] = "%s/_vorn_rl_%s";
constexpr mode_t kRunMarkerMode = 0600;
constexpr int kPathBytes = 260;
constexpr int kLoginBytes = 64;
constexpr int kAddressBytes = 260;
constexpr int kAlertTextBytes = 1024;
// The recorded pair comes from one clock reading, so real markers differ by less than 1000 ms;
// 2000 leaves room.
constexpr int32_t kClockAgreementMs = 2000;
constexpr useconds_t kPauseBetweenAlertsUs = 600000;

constexpr char kDefaultBugReportHost[] = "https://www.orvsoftware.com";
constexpr char kBugReportPath[] = "/software/bug.html";
constexpr char kBugReportQuery[] = "?software=Vorn&version=3.70&xi=";

constexpr char kCrashCaption[] = "Abnormal Signal Crash";
constexpr char kCrashTextFormat[] =
    "Vorn DJ has crashed with an abnormal exception.\r\n\r\nWould you be willing to complete a ORV "
    "Software Bug Report so our programmers can try to fix this? If so, please click Report and then enter the "
    "field to tell us exactly what you were doing and that you received a \"%s\" exception code.";
constexpr char kCrashReportButton[] = "Report";
constexpr char kCrashDeclineButton[] = "Don't Report";
constexpr char kCrashModule[] = "UnknownModule";

constexpr char kTerminationCaption[] = "Abnormal Termination Detected";
constexpr char kTerminationQuestion[] =
    "Did Vorn DJ hang or crash when last run?\r\n\r\nClick 'It Crashed' if the program failed. Click "
    "'Something Else' if it was because of something else (a hard logoff for example) or if you did not notice "
    "anything wrong or don't remember.";
constexpr char kTerminationCrashedButton[] = "It Crashed";
constexpr char kTerminationOtherButton[] = "Something Else";
constexpr char kTerminationRequest[] =
    "Oops! The program had an abnormal termination. Help us fix this problem by clicking 'Report Bug' below and "
    "entering a bug report for our developers.\r\n\r\nWe appreciate your help!";
constexpr char kTerminationReportButton[] = "Report Bug";
constexpr char kTerminationDeclineButton[] = "No";

// The questions asked in one line each, where the window asks them (its
// info bar): the same choices; the termination's answer "It Crashed" goes on
// to the report at once, as its line says, so it is asked once.
constexpr char kCrashLine[] =
    "Vorn DJ has crashed with an abnormal exception. Would you be willing to complete a bug report so our "
    "programmers can try to fix this?";
constexpr char kTerminationLine[] =
    "Did Vorn DJ hang or crash when last run? 'It Crashed' opens a bug report for our developers.";

// Written and read as raw bytes, so the layout must stay the same for the next run to read it.
struct RunMarkerTimes {
    int32_t seconds;
    int32_t milliseconds;
};
static_assert(sizeof(RunMarkerTimes) == 8, "the marker holds two 32-bit numbers");

char sMarkerPath[kPathBytes] = {};
// -1 means that this process holds no marker. The open descriptor carries the lock, and whoever
// exchanges it for -1 does the clean-up, so exit code and signal handler cannot both close it.
std::atomic<int> sMarkerDescriptor { -1 };
std::string sBugReportHost = kDefaultBugReportHost;

// Without hooks both questions count as answered with the first button, so the report address ends
// up on stderr.
int DefaultAlert(const char* caption, const char* text, const char*, const char*)
{
    fprintf(stderr, "%s: %s\n", caption, text);
    return 1; // nobody to ask: the report address is printed next
}

void DefaultOpenWebPage(const char* address)
{
    fprintf(stderr, "Vorn DJ bug report: %s\n", address);
}

LDebugReportHooks sHooks { DefaultAlert, DefaultOpenWebPage };

// The diagnostic text goes into a query: anything but plain characters is escaped.
std::string EscapeForQuery(const char* text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        // Going through unsigned char keeps isalnum within its range for bytes above 127. Example:
        // '/' is 0x2F, so it becomes "%2F".
        if (isalnum(*c) || strchr("-_.~()", *c)) {
            escaped += char(*c);
        } else {
            escaped += '%';
            escaped += kHex[*c >> 4];
            escaped += kHex[*c & 15];
        }
    }
    return escaped;
}

void OpenBugReportPage(const char* xi)
{
    char address[kAddressBytes];
    snprintf(address, sizeof address, "%s%s%s%s", sBugReportHost.c_str(), kBugReportPath, kBugReportQuery,
             EscapeForQuery(xi).c_str());
    sHooks.openWebPage(address);
}

// Both numbers come from one clock reading, which LDebugRunMarkerAgreesWithClock relies on. The
// milliseconds are cut to 32 bits and wrap about every 49.7 days.
void NoteStartTimes(RunMarkerTimes& times, int64_t& nowSeconds, int64_t& nowMs)
{
    timeval now {};
    gettimeofday(&now, nullptr);
    nowSeconds = now.tv_sec;
    nowMs = int64_t(now.tv_sec) * 1000 + now.tv_usec / 1000;
    times.seconds = int32_t(uint32_t(nowSeconds));
    times.milliseconds = int32_t(uint32_t(nowMs));
}

bool BuildMarkerPath()
{
    char folder[kPrivateRuntimeFolderBytes];
    char login[kLoginBytes];
    if (!LGetPrivateRuntimeFolder(folder))
        return false;
    LDebugGetLoginForFileName(login, sizeof login);
    const int length = snprintf(sMarkerPath, sizeof sMarkerPath, kRunMarkerNameFormat, folder, login);
    return length > 0 && length < kPathBytes;
}

void CloseMarker(bool remove)
{
    const int descriptor = sMarkerDescriptor.exchange(-1);
    if (descriptor < 0)
        return;
    // Unlinked while the lock is still held: after close, another start could lock the file and
    // take it for a leftover.
    if (remove)
        unlink(sMarkerPath);
    close(descriptor);
}

void RemoveMarkerAtExit()
{
    CloseMarker(true);
}

// Creates the marker locked and filled, or fails when one exists. It is made
// under a name of this process and linked into place, so nobody ever sees it
// unlocked or empty.
bool CreateMarker(const RunMarkerTimes& times)
{
    char temporary[kPathBytes + 16];
    snprintf(temporary, sizeof temporary, "%s.%d", sMarkerPath, int(getpid()));
    // Clears what an earlier process of the same number may have left, which O_EXCL would
    // otherwise refuse.
    unlink(temporary);
    const int descriptor =
        open(temporary, O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, kRunMarkerMode);
    if (descriptor < 0)
        return false;
    // link fails when the name exists, so of several starts at once only one gets the marker. The
    // lock belongs to the open file, not to its name, and thus carries over to the linked name.
    const bool made = flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                      write(descriptor, &times, sizeof times) == ssize_t(sizeof times) &&
                      link(temporary, sMarkerPath) == 0;
    unlink(temporary);
    if (!made) {
        close(descriptor);
        return false;
    }
    sMarkerDescriptor.store(descriptor);
    return true;
}

// Reads and removes a marker an earlier run left. False when there is none,
// another running instance holds it, or it cannot be read.
bool TakeLeftoverMarker(RunMarkerTimes& times)
{
    const int descriptor = open(sMarkerPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    // The owner's exclusive lock ends with its process, so getting a shared lock shows that the
    // owner is gone or has closed the file.
    if (flock(descriptor, LOCK_SH | LOCK_NB) != 0) {
        close(descriptor); // the marker of a running instance
        return false;
    }
    const bool read8 = read(descriptor, &times, sizeof times) == ssize_t(sizeof times);
    close(descriptor);
    unlink(sMarkerPath);
    return read8;
}

// A question waiting for the window, with the report its first answer sends.
struct WaitingQuestion {
    LDebugQuestion question;
    std::string xi;
};
bool sDeferQuestions = false;
std::deque<WaitingQuestion> sWaiting;

// The minor number is padded to two digits: a system "X" 14.5 gives "AbTermOrHang-X1405".
std::string TerminationXI()
{
    const LDebugSystemFacts& system = LDebugGetSystemFacts();
    char xi[kDebugXIStringBytes];
    snprintf(xi, sizeof xi, "AbTermOrHang-%s%d%02d", system.name, system.major, system.minor);
    return xi;
}

// When deferred, one question is queued whose first button leads straight to the report. Otherwise
// two alerts follow each other, and an answer other than 1 to either ends the matter.
void AskAboutAbnormalTermination()
{
    if (sDeferQuestions) {
        sWaiting.push_back({ { kTerminationLine, kTerminationCrashedButton, kTerminationOtherButton }, TerminationXI() });
        return;
    }
    if (sHooks.alert(kTerminationCaption, kTerminationQuestion, kTerminationCrashedButton,
                     kTerminationOtherButton) != 1)
        return;
    usleep(kPauseBetweenAlertsUs);
    if (sHooks.alert(kTerminationCaption, kTerminationRequest, kTerminationReportButton,
                     kTerminationDeclineButton) != 1)
        return;
    OpenBugReportPage(TerminationXI().c_str());
}

} // namespace

void LDebugInstallReportHooks(const LDebugReportHooks& hooks)
{
    sHooks.alert = hooks.alert ? hooks.alert : DefaultAlert;
    sHooks.openWebPage = hooks.openWebPage ? hooks.openWebPage : DefaultOpenWebPage;
}

void LDebugSetBugReportHost(const char* host)
{
    sBugReportHost = host ? host : kDefaultBugReportHost;
}

// Example: recorded 100 s and 100250 ms, now 160 s and 160700 ms. Expected is 60 * 1000 + 100250 =
// 160250, the difference is 450, so they agree. The time between the runs cancels out; what is
// tested is whether the two recorded numbers fit each other.
bool LDebugRunMarkerAgreesWithClock(int32_t recordedSeconds, int32_t recordedMs, int64_t nowSeconds, int64_t nowMs)
{
    // 32-bit arithmetic that wraps, as the marker's numbers do.
    const uint32_t expected = (uint32_t(nowSeconds) - uint32_t(recordedSeconds)) * 1000u + uint32_t(recordedMs);
    // The signed cast turns a wrapped distance into a small negative or positive one.
    const int32_t difference = int32_t(uint32_t(nowMs) - expected);
    return difference > -kClockAgreementMs && difference < kClockAgreementMs;
}

// Returns true once a record was found, whatever the answer. Taking the record deletes it, so a
// crash is offered once.
bool LDebugOfferCrashReport()
{
    LDebugCrashRecord record {};
    if (!LDebugCrashRecordTake(record))
        return false;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%d", int(record.signalNumber));
    char diagnostic[kDebugXIStringBytes];
    LDebugFormatXIString(diagnostic, prefix, kCrashModule, LDebugGetSystemFacts(), record.thread);
    char xi[sizeof "GUI-" + kDebugXIStringBytes];
    snprintf(xi, sizeof xi, "GUI-%s", diagnostic);
    if (sDeferQuestions) {
        sWaiting.push_back({ { kCrashLine, kCrashReportButton, kCrashDeclineButton }, xi });
        return true;
    }
    char code[32];
    snprintf(code, sizeof code, "SIGNAL%d", int(record.signalNumber));
    char text[kAlertTextBytes];
    snprintf(text, sizeof text, kCrashTextFormat, code);
    if (sHooks.alert(kCrashCaption, text, kCrashReportButton, kCrashDeclineButton) != 1)
        return true;
    OpenBugReportPage(xi);
    return true;
}

// Set it before LDebugHangDetectorInit, as the flag is read when a question comes up. Switching it
// off drops the waiting questions unanswered.
void LDebugDeferQuestions(bool on)
{
    sDeferQuestions = on;
    if (!on)
        sWaiting.clear();
}

bool LDebugWaitingQuestion(LDebugQuestion& out)
{
    if (sWaiting.empty())
        return false;
    out = sWaiting.front().question;
    return true;
}

void LDebugAnswerQuestion(int button)
{
    if (sWaiting.empty())
        return;
    // Copied, because pop_front destroys the string. The question is removed before the page
    // opens, so a hook that looks at the queue sees the next one.
    const std::string xi = sWaiting.front().xi;
    sWaiting.pop_front();
    if (button == 1)
        OpenBugReportPage(xi.c_str());
}

void LDebugHangDetectorInit()
{
    // Init may run more than once, and atexit would otherwise call the clean-up once per
    // registration.
    static bool sExitCleanUpRegistered = false;
    if (!sExitCleanUpRegistered) {
        sExitCleanUpRegistered = true;
        atexit(RemoveMarkerAtExit);
    }
    LDebugOfferCrashReport();

    // The times of this start and the marker's path.
    RunMarkerTimes now {};
    int64_t nowSeconds = 0;
    int64_t nowMs = 0;
    NoteStartTimes(now, nowSeconds, nowMs);
    // A marker of an earlier call is closed (and stays).
    CloseMarker(false);
    if (!BuildMarkerPath())
        return; // no detection this run
    // This run's marker.
    if (CreateMarker(now))
        return;
    // 4-5. One left behind.
    RunMarkerTimes recorded {};
    if (!TakeLeftoverMarker(recorded))
        return;
    // Only numbers that agree with the clock came from an earlier run.
    if (!LDebugRunMarkerAgreesWithClock(recorded.seconds, recorded.milliseconds, nowSeconds, nowMs))
        return;
    // 7-9.
    AskAboutAbnormalTermination();
}

void LDebugHangDetectorDestroy()
{
    CloseMarker(true);
}

// Uses just an atomic exchange, unlink and close, so that it can run inside a signal handler. With
// the marker gone, the next start finds no leftover of this run to ask about.
void LDebugHangDetectorRemoveMarkerFromSignal()
{
    const int descriptor = sMarkerDescriptor.exchange(-1);
    if (descriptor < 0)
        return;
    unlink(sMarkerPath);
    close(descriptor);
}
