// The maker's program table: lookups by build and application key, the
// lower-cased fall-back, and the key check that guards addresses and names.
#include "LLaunchKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(LaunchKeys, TableHasItsRowsAndAnEndRowAndKeysPassTheCheck)
{
    std::set<std::string> buildKeys;
    for (std::size_t i = 0; i < kApplicationPropertiesRows; ++i) {
        const LApplicationProperties& row = applicationProperties[i];
        ASSERT_NE(row.buildKey, nullptr) << i;
        for (const char* key : {row.buildKey, row.applicationKey, row.remoteFolder, row.zipKey})
            EXPECT_TRUE(LLaunchIsValidKey(key)) << key;
        buildKeys.insert(row.buildKey);
    }
    EXPECT_EQ(applicationProperties[kApplicationPropertiesRows].buildKey, nullptr);
    EXPECT_EQ(applicationProperties[kApplicationPropertiesRows].zipKey, nullptr);
    // Mapping an application key again leaves it as it is.
    for (std::size_t i = 0; i < kApplicationPropertiesRows; ++i) {
        const char* app = applicationProperties[i].applicationKey;
        EXPECT_STREQ(LLaunchGetApplicationKeyFromBuildKey(app), app);
    }
}

TEST(LaunchKeys, LookupsAnswerByTheirOwnColumnExactly)
{
    // A row whose application key differs from its build key.
    EXPECT_STREQ(LLaunchGetApplicationKeyFromBuildKey("SayleRecorder"), "SayleRec");
    char out[260];
    LLaunchGetZipKeyFromApplicationKey(out, "SayleRec");
    EXPECT_STREQ(out, "saylerecsetup");
    LLaunchGetRemoteFolderFromApplicationKey(out, "SayleRec");
    EXPECT_STREQ(out, "saylerec");
    // The build key is no application key: lower-cased fall-back.
    LLaunchGetZipKeyFromApplicationKey(out, "SayleRecorder");
    EXPECT_STREQ(out, "saylerecorder");

    // A case-different build key is not found and comes back as the same text.
    const char* odd = "tOVIK";
    EXPECT_EQ(LLaunchGetApplicationKeyFromBuildKey(odd), odd);
    LLaunchGetZipKeyFromApplicationKey(out, "Unknown-App_2");
    EXPECT_STREQ(out, "unknown-app_2");
    LLaunchGetRemoteFolderFromApplicationKey(out, "NoSuchProgram");
    EXPECT_STREQ(out, "nosuchprogram");
}

TEST(LaunchKeys, FallBackIsCutToThePathBuffer)
{
    const std::string longKey(400, 'A');
    char out[260];
    LLaunchGetZipKeyFromApplicationKey(out, longKey.c_str());
    EXPECT_EQ(std::strlen(out), 259U);
    EXPECT_EQ(out[0], 'a');
}

TEST(LaunchKeys, KeyCheckRefusesWhatCouldLeaveAFolderOrAnAddress)
{
    const struct {
        const char* key;
        bool ok;
    } cases[] = {
        {"Vorn", true},         {"a-b_c.1", true},     {"", false},         {nullptr, false},
        {".", false},           {"..", false},         {"../x", false},     {"a/b", false},
        {"a\\b", false},        {"a b", false},        {"a%20b", false},    {"a?b", false},
        {"caf\xc3\xa9", false}, {"a\nb", false},       {"$(x)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LLaunchIsValidKey(c.key), c.ok) << (c.key ? c.key : "(null)");
    EXPECT_TRUE(LLaunchIsValidKey(std::string(64, 'k').c_str()));
    EXPECT_FALSE(LLaunchIsValidKey(std::string(65, 'k').c_str()));
}

} // namespace
