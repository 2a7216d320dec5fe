#include "LGenSourceRawFormat.h"

#include "LUserSetting.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kVoxDefaultRateHz = 8000;
constexpr int kRawDefaultRateHz = 44100;
constexpr int kMaxChannels = 255;

// The setting as a decimal number, or def when it is empty or not a number.
long ReadNumber(const char* section, const char* name, long def)
{
    char text[kSettingValueBytes];
    _LUserSettingGetString(section, name, "", text);
    if (!text[0])
        return def;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return def;
    return value;
}

} // namespace

LGenSourceRawFormat LGenSourceRawFormat::Read(const char* section)
{
    const bool vox = strcasecmp(section, kVoxAudioSection) == 0;
    LGenSourceRawFormat format;
    format.sampleRate = int(ReadNumber(section, "SampleRate", vox ? kVoxDefaultRateHz : kRawDefaultRateHz));
    if (format.sampleRate <= 0)
        format.sampleRate = vox ? kVoxDefaultRateHz : kRawDefaultRateHz;
    const long channels = ReadNumber(section, "Channels", 1);
    format.channels = static_cast<unsigned char>(channels < 1 || channels > kMaxChannels ? 1 : channels);
    format.codec = int(ReadNumber(section, "Codec", vox ? kRawCodecDialogicADPCM : kRawCodecPCM16LE));
    return format;
}

const char* LGenSourceRawFormat::SectionOfExtension(const char* extension)
{
    if (strcasecmp(extension, ".vox") == 0)
        return kVoxAudioSection;
    if (strcasecmp(extension, ".raw") == 0 || strcasecmp(extension, ".snd") == 0)
        return kRawAudioSection;
    return nullptr;
}
