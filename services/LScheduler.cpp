/*
 * Turns a job's name, program and time into a pair of systemd user units, hands them to systemctl
 * and takes them away again; it also makes a lasting random choice between two tags. Add composes
 * the texts from the object's repeat fields, writes them and has the manager reload before it
 * enables the timer. Add and Delete share RemoveUnits, which works from a label, so units under
 * the former label go the same way as current ones. An empty string from Label, UnitFolder or
 * TimerText means there is nothing valid to work with.
 */
#include "LScheduler.h"

#include "LAtomicFileWriter.h"
#include "LCommandLineProcess.h"
#include "LFile.h"
#include "LUserSetting.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr const char* kLabelFormat = "vorndj-schedule-%s";
// Units written by earlier versions carry this name; Add and Delete take them
// away so that a job never runs twice.
constexpr const char* kFormerLabelFormat = "com.orvsoftware.vorn.schedule.%s";
constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Keeps both labels inside the 160-byte buffers below: the longer prefix has 30 characters, so 30
// + 64 and the terminator make 95.
constexpr size_t kMaxNameChars = 64;

// The name goes unescaped into file names, a systemctl argument and the Description line, so a
// slash, dot, space or line break is refused, as are null, empty and overlong names.
bool IsPlainName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxNameChars)
        return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// One ExecStart= word: double-quoted with C escapes; '%' is a unit specifier
// and '$' an environment reference, so both are doubled.
std::string QuoteWord(const char* word)
{
    // For example, the word a"b%c comes out as "a\"b%%c".
    std::string out = "\"";
    for (const char* p = word; *p; ++p) {
        switch (*p) {
        case '"':
        case '\\':
            out += '\\';
            out += *p;
            break;
        case '%':
            out += "%%";
            break;
        case '$':
            out += "$$";
            break;
        // A raw line break would end the ExecStart= line in the middle of the word.
        case '\n':
            out += "\\n";
            break;
        default:
            out += *p;
        }
    }
    return out + "\"";
}

bool Systemctl(const char* a, const char* b = nullptr, const char* c = nullptr)
{
    // The first null ends the vector, so b and c drop out when not given:
    // Systemctl("daemon-reload") passes three words.
    const char* argv[] = {"systemctl", "--user", a, b, c, nullptr};
    return RunCommandLineProcess(argv);
}

bool WriteUnit(const std::string& path, const std::string& text)
{
    return LAtomicFileWriter::WriteWholeFile(path.c_str(), text.data(), text.size(), kFileMode);
}

// The random-bit pool: 31 bits per process, seeded at the first draw.
uint32_t gPool = 0;
bool gPoolSeeded = false;

int DrawBit()
{
    if (!gPoolSeeded) {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        // Milliseconds since 1970 exceed 32 bits; the unsigned product wraps and keeps the
        // fast-changing low part.
        const uint32_t ms = static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
        gPool = (now + ms + (now >> 5) + (ms << 9)) & 0x7fffffffu;
        gPoolSeeded = true;
    }
    // Bits leave from the low end: a pool ending in binary 110 gives 0, then 1, then 1.
    const int bit = static_cast<int>(gPool & 1u);
    gPool >>= 1;
    return bit;
}

} // namespace

std::string LScheduler::Label(const char* name)
{
    if (!IsPlainName(name))
        return "";
    char label[160];
    std::snprintf(label, sizeof label, kLabelFormat, name);
    return label;
}

std::string LScheduler::FormerLabel(const char* name)
{
    if (!IsPlainName(name))
        return "";
    char label[160];
    std::snprintf(label, sizeof label, kFormerLabelFormat, name);
    return label;
}

std::string LScheduler::UnitFolder()
{
    char config[kMaxPathBytes];
    LFile::GetUserConfigFolder(config);
    // Without a configuration folder the empty answer makes Add fail and Delete return before
    // either touches a file.
    if (config[0] == '\0')
        return "";
    return std::string(config) + "/systemd/user";
}

std::string LScheduler::ServiceText(const char* name, const char* program, const char* argument) const
{
    std::string exec = QuoteWord(program);
    // A null or empty argument adds no word, so the program is not started with an empty
    // parameter.
    if (argument != nullptr && argument[0] != '\0')
        exec += " " + QuoteWord(argument);
    return std::string("[Unit]\nDescription=Vorn DJ scheduled job ") + name +
           "\n\n[Service]\nType=simple\nExecStart=" + exec + "\n";
}

std::string LScheduler::TimerText(const char* name, int64_t when) const
{
    const time_t t = static_cast<time_t>(when);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr)
        return "";
    char clock[16];
    // Seconds are dropped: a time of 14:05:37 runs at 14:05:00.
    std::snprintf(clock, sizeof clock, "%02d:%02d:00", local.tm_hour, local.tm_min);
    std::string calendar;
    // daily wins when both flags are set. With neither, a time on 9 March gives
    // "OnCalendar=*-03-09 14:05:00", which has no year and so recurs.
    if (daily || !weekly) {
        char line[64];
        if (daily)
            std::snprintf(line, sizeof line, "OnCalendar=*-*-* %s\n", clock);
        else
            std::snprintf(line, sizeof line, "OnCalendar=*-%02d-%02d %s\n", local.tm_mon + 1, local.tm_mday, clock);
        calendar = line;
    } else {
        // One line per set bit: weekdays 34 (bits 1 and 5) gives a Mon line and a Fri line. With
        // no bit from 0 to 6 set, the calendar stays empty and the text is refused below.
        for (int day = 0; day < 7; ++day)
            if ((weekdays >> day) & 1u)
                calendar += std::string("OnCalendar=") + kWeekdayNames[day] + " *-*-* " + clock + "\n";
    }
    if (calendar.empty())
        return "";
    return std::string("[Unit]\nDescription=Vorn DJ scheduled job ") + name + "\n\n[Timer]\n" + calendar +
           "\n[Install]\nWantedBy=timers.target\n";
}

bool LScheduler::Add(const char* name, const char* program, const char* argument, int64_t when) const
{
    const std::string label = Label(name);
    const std::string folder = UnitFolder();
    if (label.empty() || folder.empty() || program == nullptr || program[0] == '\0')
        return false;
    // Composed before anything on disk changes, so a schedule that cannot run leaves the former
    // units in place.
    const std::string timer = TimerText(name, when);
    if (timer.empty())
        return false;
    RemoveUnits(folder, FormerLabel(name));
    LFile::CreateFolderTree(folder.c_str(), kFolderMode);
    // The two files share a stem because a timer without a Unit= line starts the service of the
    // same name. The timer is not written when the service could not be.
    if (!WriteUnit(folder + "/" + label + ".service", ServiceText(name, program, argument)) ||
        !WriteUnit(folder + "/" + label + ".timer", timer))
        return false;
    const std::string unit = label + ".timer";
    // The reload comes first so that the manager knows the new files when the timer is enabled.
    return Systemctl("daemon-reload") && Systemctl("enable", "--now", unit.c_str());
}

void LScheduler::Delete(const char* name)
{
    const std::string folder = UnitFolder();
    if (folder.empty())
        return;
    // The result is kept in a variable so that both removals run; testing the calls directly with
    // || would skip the second after a success. One reload then covers both.
    const bool removed = RemoveUnits(folder, Label(name));
    if (RemoveUnits(folder, FormerLabel(name)) || removed)
        Systemctl("daemon-reload");
}

bool LScheduler::RemoveUnits(const std::string& folder, const std::string& label)
{
    if (label.empty())
        return false;
    const std::string timer = folder + "/" + label + ".timer";
    const std::string service = folder + "/" + label + ".service";
    const bool known = LFile::Exists(timer.c_str());
    // The timer file decides whether systemctl is called, and the disable comes before the unlink
    // because it needs the unit file. A service file left without its timer is still deleted, but
    // the answer is then false.
    if (known) {
        // Stopping the timer leaves a run of the job that has started alone.
        const std::string unit = label + ".timer";
        Systemctl("disable", "--now", unit.c_str());
    }
    unlink(timer.c_str());
    unlink(service.c_str());
    return known;
}

bool LSVariant(const char* on, const char* off)
{
    char tags[kSettingValueBytes];
    _LUserSettingGetString("Software", "SVar", "", tags);
    // Tags are stored without separators and found as substrings, so no tag may occur inside
    // another one or across the join of two.
    if (std::strstr(tags, on) != nullptr)
        return true;
    if (std::strstr(tags, off) != nullptr)
        return false;
    const bool bit = DrawBit() != 0;
    std::string updated = std::string(tags) + (bit ? on : off);
    // The cut falls on the end, so tags recorded earlier survive when the setting is full.
    if (updated.size() > kSettingValueBytes - 1)
        updated.resize(kSettingValueBytes - 1);
    LUserSettingSetString("Software", "SVar", updated.c_str());
    return bit;
}

bool LSVariantZEri(const char* on, const char* off)
{
    // Uses the same setting and bit pool, so a pair gets the same recorded answer through either
    // function.
    return LSVariant(on, off);
}
