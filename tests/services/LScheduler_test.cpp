// Scheduled jobs as systemd user units, driven through a recording stand-in
// for systemctl first on PATH, and the variant tags of "Software"/"SVar".
#include "LScheduler.h"

#include "LFile.h"
#include "ServicesTestSupport.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kLabel = "vorndj-schedule-LikeSurvey";
// The name the same job's units had in earlier versions.
constexpr const char* kFormerLabel = "com.orvsoftware.vorn.schedule.LikeSurvey";

int64_t LocalTime(int month, int day, int hour, int minute)
{
    struct tm t = {};
    t.tm_year = 2027 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

class SchedulerTest : public MakerServicesTest {
protected:
    void SetUp() override
    {
        MakerServicesTest::SetUp();
        std::string pattern = testsupport::TempPattern("scheduler");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        const std::string bin = root + "/bin";
        ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((root + "/config").c_str(), 0700), 0);
        log = root + "/systemctl.log";
        std::ofstream(bin + "/systemctl") << "#!/bin/sh\n"
                                             "echo \"$*\" >> \"" + log + "\"\n"
                                             "[ -e \"" + root + "/no-manager\" ] && exit 1\n"
                                             "exit 0\n";
        ASSERT_EQ(chmod((bin + "/systemctl").c_str(), 0700), 0);
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        units = root + "/config/systemd/user/";
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        RemoveTestTree(root.c_str());
        MakerServicesTest::TearDown();
    }

    std::string root, log, units, oldPath, oldConfig;
};

TEST_F(SchedulerTest, YearlyJobWritesExactUnitsAndEnablesItsTimer)
{
    LScheduler scheduler;
    ASSERT_TRUE(scheduler.Add("LikeSurvey", "/opt/vorn/bin/vorndj", "-surveysched", LocalTime(3, 23, 14, 5)));
    EXPECT_EQ(ReadTextFile(units + kLabel + ".service"),
              "[Unit]\nDescription=Vorn DJ scheduled job LikeSurvey\n\n"
              "[Service]\nType=simple\nExecStart=\"/opt/vorn/bin/vorndj\" \"-surveysched\"\n");
    EXPECT_EQ(ReadTextFile(units + kLabel + ".timer"),
              "[Unit]\nDescription=Vorn DJ scheduled job LikeSurvey\n\n"
              "[Timer]\nOnCalendar=*-03-23 14:05:00\n\n[Install]\nWantedBy=timers.target\n");
    EXPECT_EQ(ReadTextFile(log), std::string("--user daemon-reload\n--user enable --now ") + kLabel + ".timer\n");
    for (const char* kind : {".service", ".timer"}) {
        struct stat st;
        ASSERT_EQ(stat((units + kLabel + kind).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << kind;
    }
}

TEST_F(SchedulerTest, CalendarLinesFollowDailyWeeklyAndYearly)
{
    const struct {
        const char* name;
        bool daily, weekly;
        uint32_t weekdays;
        const char* calendar; // the [Timer] lines; null: no timer at all
    } cases[] = {
        {"yearly", false, false, 0, "OnCalendar=*-12-01 09:30:00\n"},
        {"daily", true, false, 0, "OnCalendar=*-*-* 09:30:00\n"},
        {"weekly Monday and Friday", false, true, (1u << 1) | (1u << 5),
         "OnCalendar=Mon *-*-* 09:30:00\nOnCalendar=Fri *-*-* 09:30:00\n"},
        {"weekly Sunday and Saturday", false, true, (1u << 0) | (1u << 6),
         "OnCalendar=Sun *-*-* 09:30:00\nOnCalendar=Sat *-*-* 09:30:00\n"},
        {"weekly without a day", false, true, 0, nullptr},
        {"bits past Saturday ignored", false, true, 0xffffff80u, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LScheduler scheduler;
        scheduler.daily = c.daily;
        scheduler.weekly = c.weekly;
        scheduler.weekdays = c.weekdays;
        unlink(log.c_str());
        const bool added = scheduler.Add("Job", "/usr/bin/vorndj", "", LocalTime(12, 1, 9, 30));
        const std::string timer = units + "vorndj-schedule-Job.timer";
        if (c.calendar == nullptr) {
            EXPECT_FALSE(added);
            EXPECT_FALSE(LFile::Exists(timer.c_str()));
            EXPECT_FALSE(LFile::Exists(log.c_str())) << "systemctl was run";
        } else {
            EXPECT_TRUE(added);
            EXPECT_EQ(ReadTextFile(timer), std::string("[Unit]\nDescription=Vorn DJ scheduled job Job\n\n[Timer]\n") +
                                           c.calendar + "\n[Install]\nWantedBy=timers.target\n");
        }
        LScheduler::Delete("Job");
    }
}

TEST_F(SchedulerTest, ProgramWordsAreQuotedForTheUnitAndBadNamesRefused)
{
    LScheduler scheduler;
    EXPECT_NE(scheduler.ServiceText("Job", "/opt/my \"dj\"/vorn%d$HOME\\x", "").find(
                  "ExecStart=\"/opt/my \\\"dj\\\"/vorn%%d$$HOME\\\\x\"\n"),
              std::string::npos);
    EXPECT_NE(scheduler.ServiceText("Job", "/bin/vorndj", "").find("ExecStart=\"/bin/vorndj\"\n"), std::string::npos);
    for (const char* name : {"", "../evil", "a/b", "a b", "x;y"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LScheduler::Label(name), "");
        EXPECT_FALSE(scheduler.Add(name, "/bin/vorndj", "", LocalTime(1, 1, 0, 0)));
    }
    EXPECT_FALSE(LFile::Exists(log.c_str()));
}

TEST_F(SchedulerTest, WithoutUserManagerAddFailsQuietly)
{
    std::ofstream(root + "/no-manager") << "";
    LScheduler scheduler;
    EXPECT_FALSE(scheduler.Add("LikeSurvey", "/bin/vorndj", "-surveysched", LocalTime(3, 23, 14, 5)));
}

TEST_F(SchedulerTest, DeleteDisablesAKnownJobAndOnlyRemovesFilesOfAnUnknownOne)
{
    // Unknown: no units, nothing run.
    LScheduler::Delete("LikeSurvey");
    EXPECT_FALSE(LFile::Exists(log.c_str()));
    // A stray service file without its timer is removed, nothing run.
    ASSERT_TRUE(LFile::CreateFolderTree(units.c_str()) || LFile::IsFolder(units.c_str()));
    std::ofstream(units + kLabel + ".service") << "[Service]\n";
    std::ofstream(units + "other.timer") << "[Timer]\n";
    LScheduler::Delete("LikeSurvey");
    EXPECT_FALSE(LFile::Exists((units + kLabel + ".service").c_str()));
    EXPECT_TRUE(LFile::Exists((units + "other.timer").c_str()));
    EXPECT_FALSE(LFile::Exists(log.c_str()));
    // Known: disabled, both units gone, the manager told.
    LScheduler scheduler;
    ASSERT_TRUE(scheduler.Add("LikeSurvey", "/bin/vorndj", "-surveysched", LocalTime(3, 23, 14, 5)));
    unlink(log.c_str());
    LScheduler::Delete("LikeSurvey");
    EXPECT_EQ(ReadTextFile(log), std::string("--user disable --now ") + kLabel + ".timer\n--user daemon-reload\n");
    EXPECT_FALSE(LFile::Exists((units + kLabel + ".timer").c_str()));
    EXPECT_FALSE(LFile::Exists((units + kLabel + ".service").c_str()));
}

TEST_F(SchedulerTest, UnitsOfEarlierVersionsAreReplacedByAddAndRemovedByDelete)
{
    const auto writeFormerUnits = [&] {
        ASSERT_TRUE(LFile::CreateFolderTree(units.c_str()) || LFile::IsFolder(units.c_str()));
        std::ofstream(units + kFormerLabel + ".service") << "[Service]\nExecStart=/old/vorndj\n";
        std::ofstream(units + kFormerLabel + ".timer") << "[Timer]\nOnCalendar=*-01-01 00:00:00\n";
    };
    // Add: the former job is disabled and its units go before the new ones
    // are enabled, so the job cannot run twice.
    writeFormerUnits();
    LScheduler scheduler;
    ASSERT_TRUE(scheduler.Add("LikeSurvey", "/bin/vorndj", "-surveysched", LocalTime(3, 23, 14, 5)));
    EXPECT_EQ(ReadTextFile(log), std::string("--user disable --now ") + kFormerLabel +
                                     ".timer\n--user daemon-reload\n--user enable --now " + kLabel + ".timer\n");
    for (const char* kind : {".service", ".timer"}) {
        EXPECT_FALSE(LFile::Exists((units + kFormerLabel + kind).c_str())) << kind;
        EXPECT_TRUE(LFile::Exists((units + kLabel + kind).c_str())) << kind;
    }
    // Delete: both names' units go, each known timer disabled, one reload.
    writeFormerUnits();
    unlink(log.c_str());
    LScheduler::Delete("LikeSurvey");
    EXPECT_EQ(ReadTextFile(log), std::string("--user disable --now ") + kLabel + ".timer\n--user disable --now " +
                                     kFormerLabel + ".timer\n--user daemon-reload\n");
    for (const std::string& label : {std::string(kLabel), std::string(kFormerLabel)})
        for (const char* kind : {".service", ".timer"})
            EXPECT_FALSE(LFile::Exists((units + label + kind).c_str())) << label << kind;
    EXPECT_EQ(LScheduler::FormerLabel("a/b"), "");
}

TEST_F(MakerServicesTest, VariantTagsAreAppendedOnceAndAnswerTheSameLater)
{
    const bool title = LSVariantZEri(kVariantSurveyTitleOn, kVariantSurveyTitleOff);
    const bool intro = LSVariant(kVariantSurveyIntroOn, kVariantSurveyIntroOff);
    char tags[kSettingValueBytes];
    _LUserSettingGetString("Software", "SVar", "", tags);
    const std::string expected = std::string(title ? kVariantSurveyTitleOn : kVariantSurveyTitleOff) +
                                 (intro ? kVariantSurveyIntroOn : kVariantSurveyIntroOff);
    EXPECT_EQ(std::string(tags), expected);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(LSVariant(kVariantSurveyTitleOn, kVariantSurveyTitleOff), title);
        EXPECT_EQ(LSVariantZEri(kVariantSurveyIntroOn, kVariantSurveyIntroOff), intro);
    }
    _LUserSettingGetString("Software", "SVar", "", tags);
    EXPECT_EQ(std::string(tags), expected);
    // A stored tag answers without a draw, whichever it is.
    Set("Software", "SVar", std::string("xx") + kVariantSurveyIntroOff + "yy");
    EXPECT_FALSE(LSVariant(kVariantSurveyIntroOn, kVariantSurveyIntroOff));
    Set("Software", "SVar", kVariantSurveyIntroOn);
    EXPECT_TRUE(LSVariant(kVariantSurveyIntroOn, kVariantSurveyIntroOff));
}

} // namespace
