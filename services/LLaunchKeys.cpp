/*
 * Translates between the names a program goes by: its build key, its application key, and the
 * folder and archive names used for downloads. One fixed table serves the lookups, which scan from
 * the top, compare case exactly and take the first match. A key that no row has is no error: the
 * result is then the key itself, unchanged or in lower case. The lookups don't validate their
 * input.
 */
#include "LLaunchKeys.h"

#include <cstring>

// Rows may share an application key, as "Vorn" and "VornPlus" do. A lookup by that key stops at
// the first of them, so their folder and zip key should agree. The loops run to
// kApplicationPropertiesRows, not to the null row, so a new row needs that constant raised.
const LApplicationProperties applicationProperties[kApplicationPropertiesRows + 1] = {
    {"Vorn", "Vorn", "vorn", "vornsetup"},
    {"VornPlus", "Vorn", "vorn", "vornsetup"},
    {"Tovik", "Tovik", "tovik", "toviksetup"},
    {"TovikPlus", "Tovik", "tovik", "toviksetup"},
    {"Marrow", "Marrow", "marrow", "marrowsetup"},
    {"Quillet", "Quillet", "quillet", "quilletsetup"},
    {"Brannock", "Brannock", "brannock", "brannocksetup"},
    {"Sayle", "Sayle", "sayle", "saylesetup"},
    {"SayleRecorder", "SayleRec", "saylerec", "saylerecsetup"},
    {"Ferrule", "Ferrule", "ferrule", "ferrulesetup"},
    {"Lantern", "Lantern", "lantern", "lanternsetup"},
    {"Corvid", "Corvid", "corvid", "corvidsetup"},
    {"Dovetail", "Dovetail", "dovetail", "dovetailsetup"},
    {"Elmwood", "Elmwood", "elmwood", "elmwoodsetup"},
    {"Fathom", "Fathom", "fathom", "fathomsetup"},
    {"Gable", "Gable", "gable", "gablesetup"},
    {"Hollin", "Hollin", "hollin", "hollinsetup"},
    {"Ingle", "Ingle", "ingle", "inglesetup"},
    {"Jessamy", "Jessamy", "jessamy", "jessamysetup"},
    {"Kestrel", "Kestrel", "kestrel", "kestrelsetup"},
    {"Larkspur", "Larkspur", "larkspur", "larkspursetup"},
    {"Mullion", "Mullion", "mullion", "mullionsetup"},
    {"Nettle", "Nettle", "nettle", "nettlesetup"},
    {"Osier", "Osier", "osier", "osiersetup"},
    {"PennantConverter", "Pennant", "pennant", "pennantsetup"},
    {"Quire", "Quire", "quire", "quiresetup"},
    {"Rushlight", "Rushlight", "rushlight", "rushlightsetup"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

constexpr std::size_t kPathBytes = 260;
constexpr std::size_t kMaxKeyChars = 64;

bool Same(const char* a, const char* b)
{
    // Null equals nothing, not even another null, so a null key passes through the table
    // unmatched.
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

void CopyLower(char* out, const char* text)
{
    // A null text gives an empty string; a long one is cut to 259 characters plus the terminator.
    std::size_t n = 0;
    for (; text != nullptr && text[n] != '\0' && n + 1 < kPathBytes; ++n) {
        const char c = text[n];
        out[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    out[n] = '\0';
}

void CopyOut(char* out, const char* text)
{
    std::size_t n = std::strlen(text);
    if (n >= kPathBytes)
        n = kPathBytes - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Column picks the field to copy. "SayleRec" finds its row, but the build key "SayleRecorder"
// matches no application key and comes out as "saylerecorder", so translate build keys first.
template <typename Column>
void LookUp(char* out, const char* applicationKey, Column column)
{
    for (std::size_t i = 0; i < kApplicationPropertiesRows; ++i) {
        if (Same(applicationProperties[i].applicationKey, applicationKey)) {
            CopyOut(out, column(applicationProperties[i]));
            return;
        }
    }
    CopyLower(out, applicationKey);
}

} // namespace

bool LLaunchIsValidKey(const char* key)
{
    if (key == nullptr || key[0] == '\0')
        return false;
    std::size_t n = 0;
    for (; key[n] != '\0'; ++n) {
        const char c = key[n];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        // n is the index of the current character, so 64 characters pass and the 65th, at index
        // 64, fails.
        if (!ok || n >= kMaxKeyChars)
            return false;
    }
    // Both names pass the character test but mean folders in a path.
    return std::strcmp(key, ".") != 0 && std::strcmp(key, "..") != 0;
}

const char* LLaunchGetApplicationKeyFromBuildKey(const char* buildKey)
{
    for (std::size_t i = 0; i < kApplicationPropertiesRows; ++i)
        if (Same(applicationProperties[i].buildKey, buildKey))
            return applicationProperties[i].applicationKey;
    // This is the caller's own pointer, null included, and lives only as long as the caller's
    // text.
    return buildKey;
}

void LLaunchGetZipKeyFromApplicationKey(char* out, const char* applicationKey)
{
    LookUp(out, applicationKey, [](const LApplicationProperties& row) { return row.zipKey; });
}

void LLaunchGetRemoteFolderFromApplicationKey(char* out, const char* applicationKey)
{
    LookUp(out, applicationKey, [](const LApplicationProperties& row) { return row.remoteFolder; });
}
