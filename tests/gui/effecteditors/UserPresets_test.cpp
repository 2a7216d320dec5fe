// An effect's user presets in the settings, without a window: names checked
// before they become keys, deletion that moves the later names down and
// removes only its own values, and one way of comparing names (case ignored).
#include "LEffectUserPresets.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Setting(const std::string& section, const char* key)
{
    char value[kSettingValueBytes] = {};
    return _LUserSettingGetString(section.c_str(), key, "<absent>", value) ? value : "<absent>";
}

class UserPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each case starts from an empty store of its own effect.
        store = LEffectUserPresets("Test" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        LUserSettingDeleteSection(store.EffectSection().c_str());
    }
    void Add(const std::string& name, int value)
    {
        ASSERT_TRUE(store.Append(name));
        ASSERT_TRUE(store.WriteList(name, "Points", { value, value + 1 }));
    }
    LEffectUserPresets store { "" };
};

TEST_F(UserPresets, NamesAreTrimmedAndSeparatorsOrControlCharactersRefused)
{
    const struct {
        const char* typed;
        const char* name; // empty: refused
    } rows[] = {
        { "  Warm Pan  ", "Warm Pan" },
        { "     ", "" },
        { "", "" },
        { "a\\b", "" },
        { "a/b", "" },
        { "tab\there", "" },
        { "line\nbreak", "" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },
    };
    for (const auto& row : rows) {
        std::string problem;
        EXPECT_EQ(LEffectUserPresets::CheckName(row.typed, problem), row.name) << row.typed;
        EXPECT_EQ(problem.empty(), row.name[0] != '\0') << "a refusal says why: " << row.typed;
    }
}

TEST_F(UserPresets, DeletingTheSecondOfThreeMovesTheThirdDownAndKeepsOtherValues)
{
    Add("First", 10);
    Add("Second", 20);
    Add("Third", 30);
    ASSERT_TRUE(store.Delete("second")) << "found whatever its case";
    EXPECT_EQ(Setting(store.EffectSection(), "PresetCount"), "2");
    EXPECT_EQ(Setting(store.EffectSection(), "0"), "First");
    EXPECT_EQ(Setting(store.EffectSection(), "1"), "Third");
    EXPECT_EQ(Setting(store.EffectSection(), "2"), "<absent>");
    EXPECT_EQ(Setting(store.PresetSection("Second"), "Points_Count"), "<absent>");
    EXPECT_EQ(store.ReadList("First", "Points", 64), (std::vector<int> { 10, 11 }));
    EXPECT_EQ(store.ReadList("Third", "Points", 64), (std::vector<int> { 30, 31 }));
    EXPECT_FALSE(store.Delete("Second")) << "gone already";
}

TEST_F(UserPresets, NamesDifferingOnlyInCaseAreOneEntry)
{
    Add("pan", 1);
    EXPECT_EQ(store.Find("Pan"), 0);
    EXPECT_EQ(store.Find("PAN"), 0);
    EXPECT_EQ(store.Find("pa"), -1);
    // A prefix is another preset: deleting "pan" leaves "pan 2" whole.
    Add("pan 2", 5);
    ASSERT_TRUE(store.Delete("PAN"));
    EXPECT_EQ(store.Names(), (std::vector<std::string> { "pan 2" }));
    EXPECT_EQ(store.ReadList("pan 2", "Points", 64), (std::vector<int> { 5, 6 }));
}

TEST_F(UserPresets, ListsAreReadUpToTheCallersCapacityWithDefaultsForGaps)
{
    Add("Long", 0);
    ASSERT_TRUE(store.WriteList("Long", "Points", std::vector<int>(70, 3)));
    EXPECT_EQ(store.ReadList("Long", "Points", 64).size(), 64u);
    LUserSettingDeleteItem(store.PresetSection("Long").c_str(), "Points_1");
    LUserSettingSetString(store.PresetSection("Long").c_str(), "Points_2", "garbage");
    const std::vector<int> read = store.ReadList("Long", "Points", 4, -7);
    EXPECT_EQ(read, (std::vector<int> { 3, -7, -7, 3 }));
    EXPECT_TRUE(store.ReadList("Missing", "Points", 64).empty());
}

} // namespace
