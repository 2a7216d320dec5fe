#pragma once
// The licence texts of the components the program brings (decoder and
// encoder programs, the FFmpeg libraries, the stock sound library, ...).
// Each module registers its text from a static initialiser; the About box
// reads them all. Texts are not copied: they must live as long as the
// program (string literals).

#include "LStringLongTemplate.h"

#include <mutex>
#include <string>

class LLicenseTermsAndCredits {
public:
    // The program's one registry, built on first use: registrants run
    // during static initialisation, in whatever order the linker gives the
    // modules, so no registration can meet an unbuilt list. Never destroyed:
    // a reader may run at exit.
    static LLicenseTermsAndCredits& Registry();

    // Adds one entry to the front; either text may be null or empty.
    void Install(const char* terms, const char* credits);
    // Appends every text, the last registered first, each after the
    // separator when the string is not empty already; null and empty texts
    // add nothing, not even a separator.
    void GetLicenseTermsAndCredits(std::string& terms, std::string& credits) const;
    void GetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits) const;

    static constexpr const char* kSeparator = "\r\n\r\n===================\r\n\r\n";

private:
    struct Node {
        const Node* next;
        const char* terms;
        const char* credits;
    };
    LLicenseTermsAndCredits() = default;
    template <class Visit>
    void ForEach(Visit visit) const;

    mutable std::mutex m_lock;
    const Node* m_first = nullptr;
};

void LInstallLicenseTermsAndCredits(const char* terms, const char* credits);
void LGetLicenseTermsAndCredits(std::string& terms, std::string& credits);
void LGetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits);
