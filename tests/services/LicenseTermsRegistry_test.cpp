// The registry of component licence texts as the About box reads it: texts
// registered from static initialisers are there, the last registered reads
// first, and null or empty texts add nothing, not even a separator.
#include "LLicenseTermsAndCredits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kSeparator = "\r\n\r\n===================\r\n\r\n";

// Registered before main, as every component module does.
const bool kRegisteredEarly = (LInstallLicenseTermsAndCredits("early terms", "early credits"), true);

TEST(LicenseTermsRegistry, TextsRegisteredBeforeMainAreRead)
{
    ASSERT_TRUE(kRegisteredEarly);
    LStringLongTemplate<char> terms;
    LStringLongTemplate<char> credits;
    LGetLicenseTermsAndCredits(terms, credits);
    EXPECT_NE(std::string(terms.c_str()).find("early terms"), std::string::npos);
    EXPECT_NE(std::string(credits.c_str()).find("early credits"), std::string::npos);
}

TEST(LicenseTermsRegistry, LastRegisteredReadsFirstAndEmptyTextsAddNothing)
{
    std::string before;
    std::string beforeCredits;
    LGetLicenseTermsAndCredits(before, beforeCredits); // what the modules and other cases registered
    auto after = [](const std::string& text, const std::string& older) {
        return older.empty() ? text : text + kSeparator + older;
    };
    LInstallLicenseTermsAndCredits("A", nullptr);
    LInstallLicenseTermsAndCredits(nullptr, "");
    LInstallLicenseTermsAndCredits("", nullptr);
    LInstallLicenseTermsAndCredits("B", "b credits");
    struct Case {
        const char* name;
        const char* termsStart;   // what the caller's strings hold
        const char* creditsStart;
        std::string terms;
        std::string credits;
    } const cases[] = {
        {"into empty strings", "", "", after(std::string("B") + kSeparator + "A", before),
         after("b credits", beforeCredits)},
        {"after the caller's text", "EULA", "", std::string("EULA") + kSeparator + after(std::string("B") + kSeparator + "A", before),
         after("b credits", beforeCredits)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LStringLongTemplate<char> terms(c.termsStart);
        LStringLongTemplate<char> credits(c.creditsStart);
        LGetLicenseTermsAndCredits(terms, credits);
        EXPECT_EQ(std::string(terms.c_str()), c.terms);
        EXPECT_EQ(std::string(credits.c_str()), c.credits);
        // Both forms read the same.
        std::string plainTerms = c.termsStart;
        std::string plainCredits = c.creditsStart;
        LGetLicenseTermsAndCredits(plainTerms, plainCredits);
        EXPECT_EQ(plainTerms, c.terms);
        EXPECT_EQ(plainCredits, c.credits);
    }
}

} // namespace
