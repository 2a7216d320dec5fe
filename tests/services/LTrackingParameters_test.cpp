// The query parameters of the maker's pages: exact texts for the settings'
// states, stored values escaped, the usage sample, the day count, and a
// writer that cuts at its limit and never writes past it.
#include "LTrackingParameters.h"

#include "CmdCounts.h"
#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using TrackingParameters = MakerServicesTest;

// The part that stays the same in every case here; what depends on the "Software" settings follows
// it.
constexpr const char* kCommon =
    "?software=Vorn&appname=Vorn%20DJ%20Software&version=3.70LINUX&base=dj&domain=orv&buyoffer=vorn&pclass=plus";

// Builds the common query in a buffer of its own. The writer's limit counts characters without the
// closing zero, and Terminate must run before the buffer is read as a string.
std::string Common()
{
    char buffer[kMakerURLBytes];
    LFixedLengthStringWriterTemplate<char> out(buffer, kMakerURLChars);
    LTrackingParametersAppendCommon(out);
    out.Terminate();
    return buffer;
}

TEST_F(TrackingParameters, SettingsGiveExactQueryStrings)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> software; // "Software" settings
        std::string expected;                                      // after the fixed part
    } const cases[] = {
        {"fresh installation", {}, "&instby=dl&help=0"},
        {"empty ref and svar are left out", {{"Ref", ""}, {"SVar", ""}}, "&instby=dl&help=0"},
        {"ref and tags", {{"Ref", "mag42"}, {"SVar", "ab"}, {"InstalledBy", "cd"}, {"HelpOpens", "7"}},
         "&ref=mag42&svar=ab&instby=cd&help=7"},
        {"values holding '&', blanks and '#' are escaped",
         {{"Ref", "a&b c"}, {"SVar", "x#y=z"}, {"InstalledBy", "q?r"}},
         "&ref=a%26b%20c&svar=x%23y%3Dz&instby=q%3Fr&help=0"},
        {"a help count that is no number is 0", {{"HelpOpens", "lots"}}, "&instby=dl&help=0"},
        {"a negative help count is 0", {{"HelpOpens", "-3"}}, "&instby=dl&help=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Deleted for each case, so a Ref or HelpOpens from the one before cannot leak into this
        // query.
        ASSERT_TRUE(LUserSettingDeleteSection("Software"));
        for (const auto& [name, value] : c.software)
            Set("Software", name, value);
        // Comparing the full text fixes the order as well: ref, svar, instby, help.
        EXPECT_EQ(Common(), std::string(kCommon) + c.expected);
    }
}

TEST_F(TrackingParameters, UsageSamplesAUsedSlotOfTheCommandCounts)
{
    auto usage = [](const CmdCounts& counts) {
        char buffer[64];
        LFixedLengthStringWriterTemplate<char> out(buffer, 63);
        LTrackingParametersAppendUsage(out, counts);
        out.Terminate();
        return std::string(buffer);
    };
    CmdCounts counts;
    // With no used slot the whole parameter is left out, not sent with a zero.
    EXPECT_EQ(usage(counts), "") << "no command used yet";
    for (int i = 0; i < 300; ++i)
        counts.Count(500);
    // Four hex digits of the command, then two of its count: 500 is 01F4, and 300 uses stop at
    // 255, FF, instead of wrapping round to 2C.
    EXPECT_EQ(usage(counts), "&usage=01F4FF");
    CmdCounts few;
    few.Count(0x12345); // only the low 16 bits travel
    few.Count(0x12345);
    // 0x12345 loses its leading 1 and travels as 2345, followed by its two uses as 02.
    EXPECT_EQ(usage(few), "&usage=234502");
    // Several used slots: the sample is one of them.
    few.Count(9020);
    // 9020 is 0x233C, used once, hence 233C01. The draw may pick either slot, so each sample is
    // checked against both; that both turn up is not required, as this would hang on chance.
    for (int i = 0; i < 20; ++i) {
        const std::string sample = usage(few);
        EXPECT_TRUE(sample == "&usage=234502" || sample == "&usage=233C01") << sample;
    }
}

TEST_F(TrackingParameters, DaysSinceTheFirstInstallRoundHalfUp)
{
    // A fixed present keeps the rounding exact: 36 hours are 1.5 days and give 2, 12 hours give 1,
    // 11 hours give 0. The wild value yields about 10^14 days, which is held at the largest int.
    const std::time_t now = 1800000000;
    struct Case {
        std::string stored;
        bool known;
        int days;
    } const cases[] = {
        {"", false, 0},
        {"0", false, 0},
        {std::to_string(now - 36 * 3600), true, 2},
        {std::to_string(now - 11 * 3600), true, 0},
        {std::to_string(now - 12 * 3600), true, 1},
        {std::to_string(now + 5 * 86400), true, 0},   // a clock set back
        {"-9000000000000000000", true, 2147483647},   // wild values stay in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Set("Settings", "InstallDateFirst", c.stored);
        // Starting at -1 shows that the function writes 0 even when it returns false for an
        // unknown date.
        int days = -1;
        EXPECT_EQ(LAppGetDaysSinceFirstInstalledAt(days, now), c.known);
        EXPECT_EQ(days, c.days);
    }
}

TEST_F(TrackingParameters, LongTermCarriesDaysAndRuns)
{
    char buffer[64];
    LFixedLengthStringWriterTemplate<char> out(buffer, 63);
    // Runs is not set yet and reads as 0. The second call appends to the same writer, so both
    // results stand in one text.
    LTrackingParametersAppendLongTerm(out, 0);
    Set("Settings", "Runs", "12");
    LTrackingParametersAppendLongTerm(out, 3);
    out.Terminate();
    EXPECT_STREQ(buffer, "&days=0&runs=0&days=3&runs=12");
}

TEST_F(TrackingParameters, UsageAndLongTermCountsStayHomeWhenTheUserSaysSo)
{
    CmdCounts counts;
    counts.Count(500);
    Set("Settings", "Runs", "4");
    struct Case {
        const char* sendUsage; // null: not set
        const char* expected;
    } const cases[] = {
        {nullptr, "&usage=01F401&days=3&runs=4"},
        {"1", "&usage=01F401&days=3&runs=4"},
        {"0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sendUsage ? c.sendUsage : "(not set)");
        // Removes the value of the row before, so the null row really tests an absent setting;
        // absent counts as yes, like "1".
        ASSERT_TRUE(LUserSettingDeleteItem(kMakerServicesSection, kSendUsageSetting));
        if (c.sendUsage)
            Set(kMakerServicesSection, kSendUsageSetting, c.sendUsage);
        char buffer[64];
        LFixedLengthStringWriterTemplate<char> out(buffer, 63);
        LTrackingParametersAppendUsage(out, counts);
        LTrackingParametersAppendLongTerm(out, 3);
        out.Terminate();
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST_F(TrackingParameters, AValueBeyondTheWriterIsCutNeverWrittenPast)
{
    // A referral code as long as a setting holds, escaped to three times
    // its length, pushes the query past 2084 characters.
    Set("Software", "Ref", std::string(259, ' '));
    // The 64 bytes beyond the allowed size are filled with '#' as a guard: a write past the limit
    // would change one.
    std::vector<char> buffer(kMakerURLBytes + 64, '#');
    // The prefix has 1246 characters, the fixed query 106, "&ref=" 5 and the escaped code 3 * 259
    // = 777, together 2134. The cut therefore falls inside the ref value.
    const std::string prefix = std::string("http://h.example/help/en/vorn/linux/index.html") + std::string(1200, 'p');
    memcpy(buffer.data(), prefix.data(), prefix.size());
    // The third argument starts the writer behind the prefix already in the buffer, so the limit
    // covers the whole address and not just the query.
    LFixedLengthStringWriterTemplate<char> out(buffer.data(), kMakerURLChars, uint32_t(prefix.size()));
    LTrackingParametersAppendCommon(out);
    LTrackingParametersAppendUsage(out);
    LTrackingParametersAppendLongTerm(out, 5);
    out.Terminate();
    // Count includes the prefix and stops at the limit even though two more appends followed the
    // cut.
    EXPECT_EQ(out.Count(), int(kMakerURLChars));
    EXPECT_EQ(strlen(buffer.data()), kMakerURLChars);
    for (size_t i = kMakerURLBytes; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << "written past the writer at " << i;
    const std::string text(buffer.data());
    EXPECT_EQ(text.find("&instby="), std::string::npos) << "what follows the cut is lost";
    EXPECT_NE(text.find("&ref=%20%20"), std::string::npos);
}

} // namespace
