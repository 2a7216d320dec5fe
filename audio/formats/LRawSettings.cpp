/*
 * Loads and stores the sample rate, channel count and codec of headerless files as decimal text in
 * a named settings section. Load starts from the section's defaults and replaces each one whose
 * stored text is usable, so one damaged value does not affect the other two. Store writes the same
 * three keys back.
 */
#include "LRawSettings.h"

#include "LUserSetting.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const szDefaultRawAudioHeader = "RawAudio";
const char* const szDefaultVoxAudioHeader = "VoxAudio";

// The order must follow LRawCodec, because the codec number is the index.
const char* const szRawCodecNames[kRawCodecCount] = {
    "Dialogic ADPCM",
    "G711 uLaw",
    "G711 aLaw",
    "16 bit PCM (Intel Endian)",
    "8 bit unsigned",
    "8 bit signed",
    "16 bit PCM (Big Endian)",
    "32 bit float (Intel Endian)",
    "32 bit float (Big Endian)",
};

namespace {

constexpr int kVoxDefaultRateHz = 8000;
constexpr int kRawDefaultRateHz = 44100;

// The stored decimal value, or def when the setting is empty or missing.
// The setting as a decimal number; the default when it is empty, is not a
// whole decimal number or does not fit 32 bits (a hand-edited or damaged
// settings file then reads as if the value were missing).
long ReadNumber(const char* section, const char* name, long def)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(section, name, "", value);
    if (!value[0])
        return def;
    char* end = nullptr;
    // strtol sets errno only on failure and does not clear it, so an older ERANGE would otherwise
    // reject a good number.
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    // "8000" passes; "8000Hz" stops at the H and "abc" has no digits, so both give the default.
    // The INT range test matters where long has 64 bits.
    if (end == value || *end || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return def;
    return number;
}

bool WriteNumber(const char* section, const char* name, long number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", number);
    return LUserSettingSetString(section, name, text);
}

}

LRawSettings LRawSettings::Defaults(const char* section)
{
    LRawSettings settings;
    // A null section is tested first, as strcmp must not get one; it takes the raw defaults.
    if (section && std::strcmp(section, szDefaultVoxAudioHeader) == 0) {
        settings.sampleRate = kVoxDefaultRateHz;
        settings.codec = kRawCodecDialogicADPCM;
    } else {
        settings.sampleRate = kRawDefaultRateHz;
        settings.codec = kRawCodecPCM16LE;
    }
    return settings;
}

LRawSettings LRawSettings::Load(const char* section)
{
    const LRawSettings def = Defaults(section);
    LRawSettings settings;
    settings.sampleRate = static_cast<int>(ReadNumber(section, kKeySampleRate, def.sampleRate));
    if (settings.sampleRate <= 0)
        settings.sampleRate = def.sampleRate;
    // The cast keeps the low 8 bits: a stored 258 becomes 2, while 256 becomes 0 and is then
    // raised to 1.
    settings.channels = static_cast<unsigned char>(ReadNumber(section, kKeyChannels, def.channels));
    if (settings.channels == 0)
        settings.channels = 1;
    // The codec is not range-checked here: a stored -1 becomes 4294967295, which
    // LRawFile::OpenSource answers with an error source and the dialog model replaces by 16-bit
    // PCM.
    settings.codec = static_cast<std::uint32_t>(ReadNumber(section, kKeyCodec, long(def.codec)));
    return settings;
}

bool LRawSettings::Store(const char* section) const
{
    // Each write has its own variable so that a failed one does not keep the following keys from
    // being written, as chaining the calls with && would.
    const bool rate = WriteNumber(section, kKeySampleRate, sampleRate);
    const bool count = WriteNumber(section, kKeyChannels, channels == 0 ? 1 : channels);
    const bool kind = WriteNumber(section, kKeyCodec, long(codec));
    return rate && count && kind;
}
