/*
 * Builds the addresses that components and their version files are fetched from.
 * LComponentGetServer gives a base ending in '/', and the two URL functions append fixed paths to
 * such a base without adding a slash themselves.
 */
#include "LComponentServer.h"

#include "LUserSetting.h"

#include <cstdio>
#include <cstring>

const char* LComponentArchitecture()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "i386";
#elif defined(__arm__)
    return "armhf";
#else
    return "unknown";
#endif
}

void LComponentGetServer(const char* setting, char* out)
{
    const char* fallback = strcmp(setting, kComponentSecondarySetting) == 0 ? kComponentDefaultSecondary
                           : strcmp(setting, kComponentVersionsSetting) == 0 ? kComponentDefaultVersions
                                                                             : kComponentDefaultPrimary;
    _LUserSettingGetString(kComponentServerSection, setting, fallback, out);
    size_t length = strlen(out);
    // The slash is added only when it and the terminator fit in the buffer; an empty setting stays
    // empty.
    if (length > 0 && length < kSettingValueBytes - 1 && out[length - 1] != '/') {
        out[length] = '/';
        out[length + 1] = 0;
    }
}

bool LComponentGetArchiveURL(const char* server, const char* archiveName, char* out, size_t outBytes)
{
    int n = snprintf(out, outBytes, "%scomponents/linux-%s/%s", server, LComponentArchitecture(), archiveName);
    // snprintf returns the length it needed, so a value of outBytes or more means the address was
    // cut off.
    return n >= 0 && size_t(n) < outBytes;
}

bool LComponentGetVersionURL(const char* name, char* out, size_t outBytes)
{
    char server[kSettingValueBytes];
    LComponentGetServer(kComponentVersionsSetting, server);
    int n = snprintf(out, outBytes, "%sversions/components/%s_linux.txt", server, name);
    return n >= 0 && size_t(n) < outBytes;
}
