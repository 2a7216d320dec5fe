#pragma once
// The licence texts of the components the program brings (decoder programs,
// the FFmpeg libraries, ...). Each module registers its text from a static
// initialiser; the About box reads them all. Texts are not copied: they must
// live as long as the program (string literals).

#include <string>

// Adds one entry; either text may be null or empty.
void LInstallLicenseTermsAndCredits(const char* terms, const char* credits);
// Appends every registered text, the last registered first, each after a
// separator line when the string is not empty already.
void LGetLicenseTermsAndCredits(std::string& terms, std::string& credits);
