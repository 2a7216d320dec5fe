#pragma once
// Jobs that start the program at a later time, even when it is not running:
// a systemd user timer and its service in $XDG_CONFIG_HOME/systemd/user/,
// named "vorndj-schedule-<name>", driven by
// "systemctl --user" (daemon-reload, enable --now, disable --now). Without a
// user manager a job cannot be added and nothing is reported. The program
// and its argument are started as an argument vector. Main thread only.
//
// Variant tags give each installation a stable random choice between the two
// texts of a pair; "Software"/"SVar" records the tags chosen so far.

#include <cstdint>
#include <string>

class LScheduler {
public:
    // Neither daily nor weekly: every year on the month and day of the time.
    bool daily = false;
    bool weekly = false;
    uint32_t weekdays = 0; // bit i: weekday i, 0 Sunday to 6 Saturday

    // Writes the job's units and enables its timer; false when the name is
    // not a plain name, a weekly job has no weekday, a unit cannot be written
    // or systemctl fails. when is seconds since 1970, taken in local time.
    bool Add(const char* name, const char* program, const char* argument, int64_t when) const;
    // Disables the job's timer when it is there and deletes its units.
    static void Delete(const char* name);

    // The unit texts Add writes (empty timer: no calendar line to run on).
    std::string ServiceText(const char* name, const char* program, const char* argument) const;
    std::string TimerText(const char* name, int64_t when) const;

    // "vorndj-schedule-<name>"; empty for a name that is not letters,
    // digits, '-' and '_'.
    static std::string Label(const char* name);
    // The name earlier versions gave the job's units
    // ("com.orvsoftware.vorn.schedule.<name>"); Add and Delete remove them.
    static std::string FormerLabel(const char* name);
    // The folder of the user's units ($XDG_CONFIG_HOME/systemd/user).
    static std::string UnitFolder();

private:
    // Disables the label's timer when it is there and deletes both units;
    // true when the timer was there.
    static bool RemoveUnits(const std::string& folder, const std::string& label);
};

// The choice of a variant pair: true for the "on" tag. A tag already in
// "Software"/"SVar" answers; otherwise a random bit is drawn, its tag
// appended and stored.
bool LSVariant(const char* on, const char* off);
bool LSVariantZEri(const char* on, const char* off);

// The tag pairs the survey's first page chooses its title and intro by.
constexpr const char* kVariantSurveyTitleOn = "ZERISurdlthnkon";
constexpr const char* kVariantSurveyTitleOff = "ZERISurdlthnkoff";
constexpr const char* kVariantSurveyIntroOn = "ZERISurselon";
constexpr const char* kVariantSurveyIntroOff = "ZERISurseloff";
