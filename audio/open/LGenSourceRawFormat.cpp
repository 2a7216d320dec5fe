/*
 * Maps an extension, dot included and in any case, to the settings section of its headerless
 * format.
 */
#include "LGenSourceRawFormat.h"

#include <strings.h>

const char* LGenSourceRawSectionOfExtension(const char* extension)
{
    if (strcasecmp(extension, ".vox") == 0)
        return szDefaultVoxAudioHeader;
    if (strcasecmp(extension, ".raw") == 0 || strcasecmp(extension, ".snd") == 0)
        return szDefaultRawAudioHeader;
    return nullptr;
}
