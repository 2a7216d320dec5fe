/*
 * Collects licence terms and credits from the parts of the program that install them and joins
 * them into two texts on request. Entries sit in a linked list in one shared registry, guarded by
 * a mutex for both adding and walking. New entries go to the front, so the texts list the latest
 * installed first.
 */
#include "LLicenseTermsAndCredits.h"

namespace {

bool IsText(const char* text)
{
    return text != nullptr && *text != 0;
}

void Append(std::string& to, const char* text)
{
    // Null and empty texts are skipped before the separator is added, so no separator stands
    // without a text after it.
    if (!IsText(text))
        return;
    if (!to.empty())
        to += LLicenseTermsAndCredits::kSeparator;
    to += text;
}

void Append(LStringLongTemplate<char>& to, const char* text)
{
    if (!IsText(text))
        return;
    if (!to.IsEmpty())
        to.Append(LLicenseTermsAndCredits::kSeparator);
    to.Append(text);
}

} // namespace

LLicenseTermsAndCredits& LLicenseTermsAndCredits::Registry()
{
    // Created on first use, so installers may run during static initialisation, and never deleted,
    // so it outlives static destructors.
    static LLicenseTermsAndCredits* registry = new LLicenseTermsAndCredits;
    return *registry;
}

void LLicenseTermsAndCredits::Install(const char* terms, const char* credits)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_first = new Node{m_first, terms, credits}; // kept for the program's life
}

template <class Visit>
void LLicenseTermsAndCredits::ForEach(Visit visit) const
{
    // Held during the whole walk: visit must not call Install or ForEach on the same object, since
    // the mutex is not recursive.
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Node* node = m_first; node != nullptr; node = node->next)
        visit(*node);
}

void LLicenseTermsAndCredits::GetLicenseTermsAndCredits(std::string& terms, std::string& credits) const
{
    // The texts are appended to what the caller's strings already hold.
    ForEach([&](const Node& node) {
        Append(terms, node.terms);
        Append(credits, node.credits);
    });
}

void LLicenseTermsAndCredits::GetLicenseTermsAndCredits(LStringLongTemplate<char>& terms,
                                                        LStringLongTemplate<char>& credits) const
{
    ForEach([&](const Node& node) {
        Append(terms, node.terms);
        Append(credits, node.credits);
    });
}

void LInstallLicenseTermsAndCredits(const char* terms, const char* credits)
{
    LLicenseTermsAndCredits::Registry().Install(terms, credits);
}

void LGetLicenseTermsAndCredits(std::string& terms, std::string& credits)
{
    LLicenseTermsAndCredits::Registry().GetLicenseTermsAndCredits(terms, credits);
}

void LGetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits)
{
    LLicenseTermsAndCredits::Registry().GetLicenseTermsAndCredits(terms, credits);
}
