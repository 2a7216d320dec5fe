#pragma once
// Extensions with their dot, compared without regard to case.

#include <initializer_list>
#include <strings.h>

inline bool LGenSourceExtensionIsOneOf(const char* extension, std::initializer_list<const char*> candidates)
{
    for (const char* candidate : candidates)
        if (strcasecmp(candidate, extension) == 0)
            return true;
    return false;
}
