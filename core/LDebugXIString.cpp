/*
 * Builds the diagnostic text from the system facts, the thread's name and the command indicator.
 * The formatting works only on the facts and snapshot it is given, so it serves a live thread and
 * a recorded one alike. LDebugGenerateXIString is the live route: it takes the calling thread's
 * snapshot and passes it on with the stored system facts.
 */
#include "LDebugXIString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/utsname.h>

namespace {

constexpr int kCommandTextBytes = 64;

// Indicator values with a fixed text; others are command ids.
constexpr int32_t kCommandIdle = 0;
constexpr int32_t kCommandGlobalInit = 1;
constexpr int32_t kCommandGuiInit = 2;
constexpr int32_t kCommandGuiDestroyed = 3;
constexpr int32_t kCommandGlobalDestroyed = 4;

LDebugSystemFacts ReadSystemFacts()
{
    // If uname fails, the texts stay empty and the version stays 0.0.
    LDebugSystemFacts facts {};
    utsname name {};
    if (uname(&name) == 0) {
        // The record starts zeroed; longer names are cut to its fields.
        std::string_view(name.sysname).copy(facts.name, sizeof facts.name - 1);
        std::string_view(name.machine).copy(facts.machine, sizeof facts.machine - 1);
        // The kernel release begins "major.minor".
        char* end = nullptr;
        // For a release "6.1.0" strtol stops at the first dot, giving 6, and the second call reads
        // 1 from the text after it. Without a dot the minor number stays 0.
        facts.major = int(strtol(name.release, &end, 10));
        if (end && *end == '.')
            facts.minor = int(strtol(end + 1, nullptr, 10));
    }
    return facts;
}

void FormatCommandText(char* out, const LDebugThreadSnapshot& thread)
{
    // The indicator describes the main thread, so for another thread the text stays empty.
    out[0] = 0;
    if (!thread.onMainThread)
        return;
    switch (thread.currentCommand) {
    case kCommandIdle:
        // While idle, the last finished command is the useful clue: after command 57 the text is
        // "Ukn0(LstCmd57)".
        snprintf(out, kCommandTextBytes, "Ukn0(LstCmd%d)", int(thread.lastCommand));
        break;
    case kCommandGlobalInit:
        snprintf(out, kCommandTextBytes, "GloIni1");
        break;
    case kCommandGuiInit:
        snprintf(out, kCommandTextBytes, "GuiIni2");
        break;
    case kCommandGuiDestroyed:
        snprintf(out, kCommandTextBytes, "GuiDes3");
        break;
    case kCommandGlobalDestroyed:
        snprintf(out, kCommandTextBytes, "GloDes4");
        break;
    default:
        snprintf(out, kCommandTextBytes, "(Cmd%d)", int(thread.currentCommand));
        break;
    }
}

} // namespace

const LDebugSystemFacts& LDebugGetSystemFacts()
{
    // The first call reads the facts. LDebugInitDiagnostics makes that call before it installs the
    // signal handlers.
    static const LDebugSystemFacts facts = ReadSystemFacts();
    return facts;
}

void LDebugFormatXIString(char* out, const char* prefix, const char* suffix, const LDebugSystemFacts& system,
                          const LDebugThreadSnapshot& thread)
{
    char systemText[64];
    // The minor version is padded to two digits: "Linux", "x86_64", 6 and 1 give "Linuxx86_64601".
    snprintf(systemText, sizeof systemText, "%s%s%d%02d", system.name, system.machine, system.major, system.minor);

    // A numbered name (a thread registered without one) says nothing.
    const char* threadName = "Unknown";
    // An unregistered thread shows as "Unknown", one registered as "0042" as an empty name.
    if (thread.registered)
        threadName = isdigit(static_cast<unsigned char>(thread.shortName[0])) ? "" : thread.shortName;
    char commandText[kCommandTextBytes];
    FormatCommandText(commandText, thread);
    char threadText[128];
    snprintf(threadText, sizeof threadText, "%s%s%s", threadName, thread.secondText, commandText);

    // The hyphens stay when a part is missing: with null prefix and suffix, thread "work765" off
    // the main thread gives "-Linuxx86_64601--work765". The buffer must hold kDebugXIStringBytes.
    snprintf(out, kDebugXIStringBytes, "%s-%s-%s-%s", prefix ? prefix : "", systemText, suffix ? suffix : "",
             threadText);
}

void LDebugGenerateXIString(char* out, const char* prefix, const char* suffix)
{
    LDebugThreadSnapshot thread {};
    LDebugTakeThreadSnapshot(thread);
    LDebugFormatXIString(out, prefix, suffix, LDebugGetSystemFacts(), thread);
}
