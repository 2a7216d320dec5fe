// The registry of component licence texts: the last registered reads first,
// empty texts add nothing (no stray separators).
#include "LLicenseTermsAndCredits.h"

#include <gtest/gtest.h>

namespace {

TEST(LLicenseTermsAndCredits, ReadsLastRegisteredFirstAndSkipsEmptyTexts)
{
    static const char* const kSeparator = "\r\n\r\n===================\r\n\r\n";
    std::string before;
    std::string beforeCredits;
    LGetLicenseTermsAndCredits(before, beforeCredits); // whatever the program's modules registered
    LInstallLicenseTermsAndCredits("terms A", nullptr);
    LInstallLicenseTermsAndCredits("", "credits B");
    LInstallLicenseTermsAndCredits("terms C", "");
    std::string terms = "kept";
    std::string credits;
    LGetLicenseTermsAndCredits(terms, credits);
    EXPECT_EQ(std::string("kept") + kSeparator + "terms C" + kSeparator + "terms A" +
                  (before.empty() ? "" : kSeparator + before),
              terms);
    EXPECT_EQ(std::string("credits B") + (beforeCredits.empty() ? "" : kSeparator + beforeCredits), credits);
}

} // namespace
