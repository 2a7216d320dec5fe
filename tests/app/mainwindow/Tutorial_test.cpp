// The first-run tutorial: a step only counts when it is beyond the stored
// one; each step's hint, the library hint's return to 0 for an empty
// library, and the stored setting.
#include "LUserSetting.h"
#include "MainTutorial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each call down as text in one list, so a test compares which hints were shown and in what
// order with a single vector.
class FakeHost : public MainTutorialHost {
public:
    bool IsAudioLibraryEmpty() const override { return libraryEmpty; }
    void HideTutorialBubbles() override { events.push_back("hide"); }
    void TutorialTimerSet(int id, unsigned ms) override
    {
        // Id 2 with 200 ms is recorded as "timer 2 200".
        events.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void ShowAutoplayPopup() override { events.push_back("autoplay"); }
    void ShowCrossfadePopup() override { events.push_back("crossfade"); }
    void ShowBeatStatePopup() override { events.push_back("beat state"); }

    // Read again at each query, so a test can fill the library halfway through.
    bool libraryEmpty = false;
    std::vector<std::string> events;
};

// The default is empty, so an empty result shows that no step has been written.
std::string Stored()
{
    char value[kSettingValueBytes] = {};
    _LUserSettingGetString(MainTutorial::kSection, MainTutorial::kName, "", value);
    return value;
}

class Tutorial : public ::testing::Test {
protected:
    // The setting outlives a test, so it is removed both before and after each one.
    void SetUp() override { LUserSettingDeleteItem(MainTutorial::kSection, MainTutorial::kName); }
    void TearDown() override { LUserSettingDeleteItem(MainTutorial::kSection, MainTutorial::kName); }
    FakeHost host;
};

TEST_F(Tutorial, EachStepShowsItsHintOnceAndIsStored)
{
    // Step 5 has no popup of its own and only hides the bubbles.
    struct Case {
        int step;
        std::vector<std::string> events;
    } cases[] = {
        { 2, { "hide", "autoplay" } },
        { 3, { "hide", "crossfade" } },
        { 4, { "hide", "beat state" } },
        { 5, { "hide" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Starting one step below makes the event count, as only a step beyond the current one
        // does: step 2 starts from 1.
        MainTutorial tutorial(host, c.step - 1);
        host.events.clear();
        tutorial.EvTutorialEvents(c.step);
        EXPECT_EQ(host.events, c.events);
        EXPECT_EQ(tutorial.GetStep(), c.step);
        EXPECT_EQ(Stored(), std::to_string(c.step));
        host.events.clear();
        // The step now equals the current one, so it is no longer beyond it.
        tutorial.EvTutorialEvents(c.step);
        EXPECT_TRUE(host.events.empty()) << "shown once";
    }
}

TEST_F(Tutorial, AnEarlierStepAfterALaterOneDoesNothing)
{
    MainTutorial tutorial(host, 4);
    tutorial.EvTutorialEvents(3);
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(tutorial.GetStep(), 4);
    EXPECT_EQ(Stored(), "") << "nothing written";
}

TEST_F(Tutorial, TheLibraryHintWaitsForMusicWhenTheLibraryIsEmpty)
{
    host.libraryEmpty = true;
    MainTutorial tutorial(host, 0);
    tutorial.EvTutorialEvents(1);
    // The timer takes the place of the hint while there is no music.
    const std::vector<std::string> expected = { "hide", "timer 2 200" };
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(tutorial.GetStep(), 0) << "reached again once music is there";
    // The setting keeps 1 although the step in memory went back to 0.
    EXPECT_EQ(Stored(), "1");

    host.libraryEmpty = false;
    host.events.clear();
    // Step 1 counts a second time only because the step went back to 0; now no timer is set and
    // the step stays.
    tutorial.EvTutorialEvents(1);
    EXPECT_EQ(host.events, std::vector<std::string>({ "hide" }));
    EXPECT_EQ(tutorial.GetStep(), 1);
}

TEST_F(Tutorial, StartUpAtStepFourShowsTheBeatHintAndStoresFive)
{
    // Values on both sides of 4 show that only an exact 4 triggers the hint.
    for (int stored : { 0, 3, 4, 5 }) {
        SCOPED_TRACE(stored);
        host.events.clear();
        // The round for 4 stores "5", which would otherwise still be there in the round for 5.
        LUserSettingDeleteItem(MainTutorial::kSection, MainTutorial::kName);
        MainTutorial tutorial(host, stored);
        tutorial.EvStartUp();
        if (stored == 4) {
            EXPECT_EQ(host.events, std::vector<std::string>({ "beat state" }));
            EXPECT_EQ(tutorial.GetStep(), 5);
            EXPECT_EQ(Stored(), "5");
        } else {
            EXPECT_TRUE(host.events.empty());
            EXPECT_EQ(tutorial.GetStep(), stored);
            EXPECT_EQ(Stored(), "");
        }
    }
}

} // namespace
