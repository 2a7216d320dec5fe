#pragma once
// The maker's programs by key. A build key names a program in our own
// tables, an application key names its installed program (equal to the
// build key in most rows), and the download server keeps each program's
// archive "<zip key>.zip" in the folder "<remote folder>/".

#include <cstddef>

struct LApplicationProperties {
    const char* buildKey;
    const char* applicationKey;
    const char* remoteFolder;
    const char* zipKey;
};

// 27 rows, then one all-null row.
extern const LApplicationProperties applicationProperties[];
constexpr std::size_t kApplicationPropertiesRows = 27;

// Keys become parts of web addresses and file names: only ASCII letters,
// digits, '-', '_' and '.' are accepted, at most 64 of them, and not "." or
// "..". Callers refuse a key that fails this before using it.
bool LLaunchIsValidKey(const char* key);

// The application key of the first row with this build key (compared
// exactly); buildKey itself when no row has it.
const char* LLaunchGetApplicationKeyFromBuildKey(const char* buildKey);

// The zip key / remote folder of the first row with this application key
// into out (260 bytes); when no row has it, applicationKey in ASCII lower
// case (cut to fit).
void LLaunchGetZipKeyFromApplicationKey(char* out, const char* applicationKey);
void LLaunchGetRemoteFolderFromApplicationKey(char* out, const char* applicationKey);
