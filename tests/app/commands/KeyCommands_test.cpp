// The key and MIDI command rows: what the lists hold, how stored choices are
// read, the finders, the key-to-command map and the shortcut texts.

#include "LSettingsDomainFile.h"
#include "LUserSetting.h"
#include "VKeyCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KeyCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LUserSettingDeleteSection(VKeyCommand::kKeySection);
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
    }
    void Define() { DefineKeyCommands(keys, midi); }

    VKeyCommands keys;
    VKeyCommands midi;
};

TEST_F(KeyCommandsTest, ListsHoldTheirRowsInOrderWithDistinctNames)
{
    Define();
    ASSERT_EQ(keys.Count(), 105u);
    ASSERT_EQ(midi.Count(), 113u);
    EXPECT_STREQ(keys.Row(0).name, "Preferences");
    EXPECT_STREQ(keys.Row(104).name, "Select Video Controls");
    EXPECT_STREQ(midi.Row(0).name, "Play/Pause (A)");
    EXPECT_STREQ(midi.Row(112).name, "Set Headphones Deck B");
    for (const VKeyCommands* list : { &keys, &midi }) {
        std::set<std::string> names;
        for (size_t i = 0; i < list->Count(); ++i) {
            EXPECT_TRUE(names.insert(list->Row(i).name).second) << list->Row(i).name;
            EXPECT_EQ(list->Row(i).owner, list);
        }
    }
    // Runs of eight step name, text, command and key together.
    const VKeyCommand* cue8 = keys.FindByCommand(1446);
    ASSERT_NE(cue8, nullptr);
    EXPECT_STREQ(cue8->name, "Cue Point 8 A");
    EXPECT_STREQ(cue8->text, "Use Cue Point 8");
    EXPECT_EQ(cue8->key.code, 0x00000038u);
    EXPECT_EQ(keys.FindByCommand(1454)->key.code, 0x00080038u);
    EXPECT_EQ(midi.GetSetKeyCount(), 0u);
}

// Bytes this process has read through system calls so far.
long long BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    long long value = 0;
    while (io >> field >> value)
        if (field == "rchar:")
            return value;
    return -1;
}

TEST_F(KeyCommandsTest, DefiningTheListsReadsTheSettingsOnceForAllRows)
{
    // A settings file of some size, with one stored choice in it.
    const std::string padding(200, 'p');
    LUserSettingBeginStaging(); // one write for all of them
    for (int i = 0; i < 200; ++i)
        LUserSettingSetString("KeyCommandsTestPadding", std::to_string(i).c_str(), padding.c_str());
    ASSERT_TRUE(LUserSettingCommitStaging());
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, "Play/Pause A", "82"));
    struct stat file {};
    ASSERT_EQ(stat(LSettingsDomainFile(kUserSettingsDomain).Path(), &file), 0);
    const long long before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    Define();
    const long long read = BytesReadSoFar() - before;
    LUserSettingDeleteSection("KeyCommandsTestPadding");
    EXPECT_EQ(keys.FindByCommand(1433)->key.code, 82u); // Play/Pause A
    // Each of the 218 rows asked for its key and its MIDI word: one read of
    // the file serves them all.
    EXPECT_LT(read, 3 * (long long)file.st_size) << file.st_size;
}

TEST_F(KeyCommandsTest, DefaultKeysKeepTheirPackedCodes)
{
    Define();
    const struct {
        int command;
        uint32_t code;
    } cases[] = {
        { 1397, 0x0001004F }, // Ctrl+O
        { 1406, 0x33000000 }, // BackSpace
        { 1692, 0x33010000 }, // Ctrl+BackSpace
        { 1234, 0x7E0A0000 }, // Alt+Shift+Up
        { 1433, 0x00000020 }, // Space
        { 1563, 0x7B000000 }, // Left
        { 1569, 0x0000003D }, // =
        { 1431, 0 },          // no default
    };
    for (const auto& c : cases) {
        const VKeyCommand* row = keys.FindByCommand(c.command);
        ASSERT_NE(row, nullptr) << c.command;
        EXPECT_EQ(row->key.code, c.code) << c.command;
        EXPECT_EQ(row->defaultKey.code, c.code) << c.command;
    }
}

TEST_F(KeyCommandsTest, NoDefaultKeyIsOneTheDesktopKeeps)
{
    Define();
    ASSERT_FALSE(SystemKeys().empty());
    EXPECT_TRUE(IsSystemKey(LKey(0x00010051))); // Ctrl+Q
    EXPECT_TRUE(IsSystemKey(LKey(0x76080000))); // Alt+F4
    EXPECT_TRUE(IsSystemKey(LKey(0x33090000))); // Ctrl+Alt+BackSpace: ends the X session
    for (size_t i = 0; i < keys.Count(); ++i)
        EXPECT_FALSE(IsSystemKey(keys.Row(i).defaultKey)) << keys.Row(i).name;
    // The two moved defaults.
    EXPECT_EQ(keys.FindByCommand(1434)->key.code, 0x00020020u); // Shift+Space
    EXPECT_EQ(keys.FindByCommand(1850)->key.code, 0x00010031u); // Ctrl+1
    EXPECT_EQ(keys.FindByCommand(1700)->key.code, 0x33030000u); // Ctrl+Shift+BackSpace
    // A key the user chose and stored stays theirs, even one the desktop keeps.
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, "Delete Effect", "856227840"));
    Define();
    EXPECT_EQ(keys.FindByCommand(1700)->key.code, 0x33090000u);
    LUserSettingDeleteSection(VKeyCommand::kKeySection);
}

TEST_F(KeyCommandsTest, StoredChoicesReplaceDefaults)
{
    const struct {
        const char* stored;
        uint32_t key;
        uint16_t word;
    } cases[] = {
        { nullptr, 0x00000020, 0 }, // nothing stored: the default
        { "", 0x00000020, 0 },      // empty: the default
        { "0", 0, 0 },              // the user removed it
        { "abc", 0, 0 },            // not a number: none
        { "12abc", 0, 0 },
        { "65", 0x41, 65 },
        { "-16777216", 0xFF000000, 0 }, // "%d" of a code with the top bit set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        LUserSettingDeleteSection(VKeyCommand::kKeySection);
        LUserSettingDeleteSection(VKeyCommand::kMidiSection);
        if (c.stored != nullptr) {
            ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, "Play/Pause A", c.stored));
            ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kMidiSection, "Play/Pause (A)", c.stored));
        }
        Define();
        EXPECT_EQ(keys.FindByCommand(1433)->key.code, c.key);
        EXPECT_EQ(midi.FindByCommand(1433)->midiWord, c.word);
    }
}

TEST_F(KeyCommandsTest, AMidiRowSharingAKeyboardRowsNameTakesItsStoredKeyButOnlyMidiWordsCount)
{
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, "Record", "82"));
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kMidiSection, "Record", "15504"));
    Define();
    EXPECT_EQ(keys.FindByCommand(1374)->key.code, 82u);
    EXPECT_EQ(midi.FindByCommand(1374)->midiWord, 15504u);
    const VKeyCommand* found = midi.FindByMidiCommand(15504);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->command, 1374);
}

TEST_F(KeyCommandsTest, FindersTakeTheFirstMatchAndReportNotFound)
{
    Define();
    EXPECT_EQ(keys.FindByKey(LKey(0x00000020))->command, 1433);
    EXPECT_EQ(keys.FindByKey(LKey(0x12345678)), nullptr);
    EXPECT_EQ(keys.FindByKey(LKey()), nullptr);
    EXPECT_EQ(keys.FindByCommand(0), nullptr);
    EXPECT_EQ(midi.FindByMidiCommand(0), nullptr); // every row has word 0
    EXPECT_EQ(midi.FindByMidiCommand(0x3C90), nullptr);
    // By display text and deck: the text exists under both decks.
    EXPECT_EQ(keys.FindByName("Play/Pause", kKeyDeckB)->command, 1434);
    EXPECT_EQ(keys.FindByName("Play/Pause", kKeyDeckSampler), nullptr);
    EXPECT_EQ(keys.FindByName("Play/Pause A", kKeyDeckA), nullptr); // a name, not a text

    // Two rows with one key or one word: the first in list order runs.
    keys.SetKey(keys.Row(1), LKey(0x00000020));
    EXPECT_EQ(keys.FindByKey(LKey(0x00000020))->command, 1397);
    size_t count = 0;
    const LKeyToCommandMap* map = keys.Map(count);
    ASSERT_GT(count, 0u);
    size_t firstSpace = count;
    for (size_t i = 0; i < count && firstSpace == count; ++i)
        if (map[i].key.code == 0x20)
            firstSpace = i;
    ASSERT_LT(firstSpace, count);
    EXPECT_EQ(map[firstSpace].command, 1397);
    midi.SetMidiWord(midi.Row(5), 0x3C90);
    midi.SetMidiWord(midi.Row(0), 0x3C90);
    EXPECT_EQ(midi.FindByMidiCommand(0x3C90)->command, 1433);
}

TEST_F(KeyCommandsTest, KeyChangesRebuildTheMapBeforeItIsRead)
{
    Define();
    size_t count = 0;
    keys.Map(count);
    const size_t defaults = count;
    EXPECT_EQ(defaults, keys.GetSetKeyCount());

    keys.SetKey(const_cast<VKeyCommand&>(*keys.FindByCommand(1431)), LKey(0x00010050 + 1));
    EXPECT_FALSE(keys.IsMapBuilt());
    const LKeyToCommandMap* map = keys.Map(count);
    EXPECT_EQ(count, defaults + 1);
    EXPECT_EQ(map[0].command, 1431);

    keys.ClearAllKeys();
    keys.Map(count);
    EXPECT_EQ(count, 0u);
    // Defaults come back whatever the settings hold.
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, "Play/Pause A", "0"));
    keys.ResetAllKeysToDefaults();
    keys.Map(count);
    EXPECT_EQ(count, defaults);
    EXPECT_EQ(keys.FindByCommand(1433)->key.code, 0x20u);

    midi.SetMidiWord(midi.Row(0), 0x3C90);
    midi.ClearAllMidis();
    EXPECT_EQ(midi.FindByMidiCommand(0x3C90), nullptr);
}

TEST_F(KeyCommandsTest, ShortcutTextsReadAsOnThisDesktop)
{
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        { 0, "" },
        { 0x00090053, "Ctrl+Alt+S" },
        { 0x0001004F, "Ctrl+O" },
        { 0x7E0A0000, "Alt+Shift+Up" },
        { 0x33000000, "Backspace" },
        { 0x75000000, "Delete" },
        { 0x6F000000, "F12" },
        { 0x00000020, "Space" },
        { 0x00020020, "Shift+Space" },
        { 0x00100031, "Super+1" },
        { 0x0000003D, "=" },
        { 0x35010000, "Ctrl+Escape" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyShortcutText(LKey(c.code)), c.text) << std::hex << c.code;
    Define();
    EXPECT_EQ(KeyShortcutTextForCommand(keys, 1397), "Ctrl+O");
    EXPECT_EQ(KeyShortcutTextForCommand(keys, 1431), "");  // no key
    EXPECT_EQ(KeyShortcutTextForCommand(keys, 9999), "");  // no row
}

// A settings file written by an earlier build with keys of every modifier:
// it reads as the same keys, and storing those keys again writes the same
// bytes.
TEST_F(KeyCommandsTest, KeysStoredByAnEarlierBuildReadAndWriteTheSame)
{
    const std::string fixture = ReadWholeFile(VORN_SOURCE_DIR "/tests/app/commands/fixtures/stored-keys.settings");
    ASSERT_FALSE(fixture.empty());
    const std::string path = LSettingsDomainFile(kUserSettingsDomain).Path();
    const std::string before = ReadWholeFile(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << fixture;
    Define();
    const struct {
        const char* name;
        uint32_t code;
        const char* text;
    } cases[] = {
        { "Play/Pause A", LKey::Char(u'P', LKey::kModCtrl).code, "Ctrl+P" },
        { "Record", LKey::Char(u'R', LKey::kModAlt | LKey::kModShift).code, "Alt+Shift+R" },
        { "Sync On/Off A", LKey::Char(u'1', LKey::kModSuper).code, "Super+1" },
        { "Sync On/Off B", (96u << LKey::kKeyCodeShift) | ((LKey::kModCtrl | LKey::kModAlt) << LKey::kModifierShift),
          "Ctrl+Alt+F5" },
        { "Play/Pause B", 0, "" }, // removed by the user
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VKeyCommand* row = nullptr;
        for (size_t i = 0; i < keys.Count() && row == nullptr; ++i)
            if (std::string(keys.Row(i).name) == c.name)
                row = &keys.Row(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->key.code, c.code);
        EXPECT_EQ(KeyShortcutText(row->key), c.text);
    }
    EXPECT_EQ(midi.FindByCommand(1433)->midiWord, 15504);

    // The same choices stored through the settings again: byte for byte.
    LUserSettingDeleteSection(VKeyCommand::kKeySection);
    LUserSettingDeleteSection(VKeyCommand::kMidiSection);
    for (const auto& c : cases)
        ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kKeySection, c.name,
                                          std::to_string(static_cast<int32_t>(c.code)).c_str()));
    ASSERT_TRUE(LUserSettingSetString(VKeyCommand::kMidiSection, "Play/Pause (A)", "15504"));
    EXPECT_EQ(ReadWholeFile(path), fixture);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
}

TEST_F(KeyCommandsTest, SingletonsAreMadeOnDemandAndDestroyed)
{
    VKeyCommands& first = VKeyCommandsSingleton::Instance();
    DefineKeyCommands(first, VKeyCommandsMIDISingleton::Instance());
    EXPECT_EQ(VKeyCommandsSingleton::Instance().Count(), 105u);
    VKeyCommandsSingleton::DestroyInstance();
    VKeyCommandsMIDISingleton::DestroyInstance();
    EXPECT_EQ(VKeyCommandsSingleton::Instance().Count(), 0u);
    EXPECT_EQ(VKeyCommandsMIDISingleton::Instance().Count(), 0u);
}

} // namespace
