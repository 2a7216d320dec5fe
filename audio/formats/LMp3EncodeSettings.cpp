/*
 * Fills the MP3 encoding settings from the stored user settings and then, for an existing MP3
 * file, overwrites most of them with that file's own encoding. Load always runs first, so whatever
 * TakeOver leaves alone keeps its stored or default value. Reading a file depends on a reader
 * function installed through an atomic pointer; until one is set, the stored settings stand.
 */
#include "LMp3EncodeSettings.h"

#include "LCharSet.h"
#include "LFile.h"
#include "LUserSetting.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

std::atomic<LMp3FileEncodingReader> gFileEncodingReader{nullptr};

constexpr unsigned short kVbrMinFloorKbps = 32;
constexpr unsigned short kVbrMaxNeedingFloorKbps = 160;

struct SettingText {
    char value[kSettingValueBytes];
    explicit SettingText(const char* name) { _LUserSettingGetString(LMp3EncodeSettings::kSection, name, "", value); }
    bool Empty() const { return value[0] == 0; }
    bool BeginsWithZero() const { return value[0] == '0'; }
    long Number() const { return std::strtol(value, nullptr, 10); }
};

// An absent or empty setting leaves the field's default in place; a text without leading digits
// reads as 0.
template <class T>
void ReadNumber(const char* name, T& field)
{
    const SettingText text(name);
    if (!text.Empty())
        field = static_cast<T>(text.Number());
}

bool HasMp3Extension(const char* path)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    return strcasecmp(extension, ".mp3") == 0 || strcasecmp(extension, ".orvmp3") == 0;
}

}

void LMp3SetFileEncodingReader(LMp3FileEncodingReader reader) { gFileEncodingReader.store(reader); }

LMp3EncodeSettings::LMp3EncodeSettings(const char* path)
{
    Load();
    // Loaded once, so that the null check and the call use the same pointer even if another thread
    // changes it.
    const LMp3FileEncodingReader reader = gFileEncodingReader.load();
    LMp3FileEncoding encoding;
    if (path && *path && reader && HasMp3Extension(path) && LFile::Exists(path) && reader(path, encoding))
        TakeOver(encoding);
}

void LMp3EncodeSettings::Load()
{
    {
        const SettingText text("ConstantBitRate");
        // An empty text leaves this on, whereas ErrorProtection below needs a text that does not
        // begin with '0'.
        constantBitRate = !text.BeginsWithZero();
    }
    ReadNumber("CBRBitRate", cbrBitRate);
    {
        const SettingText text("HighQuality");
        highQuality = !text.BeginsWithZero();
    }
    ReadNumber("VBRMinBitRate", vbrMinBitRate);
    ReadNumber("VBRMaxBitRate", vbrMaxBitRate);
    // Needs both limits already read: a stored range of 8 to 320 becomes 32 to 320, while 8 to 160
    // stays.
    if (vbrMaxBitRate > kVbrMaxNeedingFloorKbps && vbrMinBitRate < kVbrMinFloorKbps)
        vbrMinBitRate = kVbrMinFloorKbps;
    ReadNumber("VBRQuality", vbrQuality);
    {
        const SettingText text("ErrorProtection");
        errorProtection = !text.Empty() && !text.BeginsWithZero();
    }
    ReadNumber("ChannelMode", channelMode);
    {
        const SettingText text("VersionStr");
        utf8strlcpy(versionStr, text.value, sizeof versionStr);
    }
    ReadNumber("Quality", quality);
    ReadNumber("BitRateControlMethod", bitRateControlMethod);
    ReadNumber("Lowpass", lowpass);
    ReadNumber("ABRBitRate", abrBitRate);
}

// Replaces just one of the bit rates, by the file's kind; vbrMaxBitRate and highQuality keep their
// stored values.
void LMp3EncodeSettings::TakeOver(const LMp3FileEncoding& encoding)
{
    constantBitRate = !encoding.variableBitRate;
    if (constantBitRate)
        cbrBitRate = encoding.firstFrameKbps;
    else
        vbrMinBitRate = encoding.tagBitRateKbps;
    vbrQuality = encoding.vbrQuality;
    quality = encoding.quality;
    bitRateControlMethod = encoding.bitRateControlMethod;
    lowpass = encoding.lowpass;
    abrBitRate = encoding.abrBitRate;
    std::snprintf(versionStr, sizeof versionStr, "%.9s", encoding.version);
    errorProtection = encoding.protectionFieldZero;
    channelMode = encoding.channelMode;
}
