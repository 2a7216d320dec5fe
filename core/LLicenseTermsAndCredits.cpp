#include "LLicenseTermsAndCredits.h"

#include <mutex>
#include <vector>

namespace {

struct Entry {
    const char* terms;
    const char* credits;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
};

// Created on first use: registrants run during static initialisation, in
// whatever order the linker gives the modules.
Registry& TheRegistry()
{
    static Registry* registry = new Registry; // never destroyed: readers may run at exit
    return *registry;
}

void Append(std::string& to, const char* text)
{
    static constexpr const char* kSeparator = "\r\n\r\n===================\r\n\r\n";
    if (!text || !*text)
        return;
    if (!to.empty())
        to += kSeparator;
    to += text;
}

} // namespace

void LInstallLicenseTermsAndCredits(const char* terms, const char* credits)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.entries.push_back({terms, credits});
}

void LGetLicenseTermsAndCredits(std::string& terms, std::string& credits)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (auto entry = registry.entries.rbegin(); entry != registry.entries.rend(); ++entry) {
        Append(terms, entry->terms);
        Append(credits, entry->credits);
    }
}
