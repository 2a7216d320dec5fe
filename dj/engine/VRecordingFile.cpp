/*
 * Turns the recording settings into a free file path and opens a sink for it by extension.
 * BuildPath chooses the path, Open creates the file under that path plus ".part", and Finish
 * closes the sink and renames the file. Whoever writes through GetSink must be done before Finish
 * is called, as it closes the sink before the rename.
 */
#include "VRecordingFile.h"

#include "LAtomicFileWriter.h"

#include "LAifFile.h"
#include "LFile.h"
#include "LMp3EncodeSettings.h"
#include "LMp3EncodeSinkPipe.h"
#include "LUserSetting.h"
#include "LWaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kSettingBytes = 260;
constexpr int kWavChannels = 2;
constexpr int kWavBits = 16;
constexpr int kAiffDefaultChannels = 2;
constexpr int kAiffDefaultBits = 16;

std::string Setting(const char* section, const char* name)
{
    char value[kSettingBytes] = {};
    _LUserSettingGetString(section, name, "", value);
    return value;
}

int IntSetting(const char* section, const char* name, int fallback)
{
    const std::string text = Setting(section, name);
    // The fallback covers an empty value only; text that is not a number reads as 0.
    if (text.empty())
        return fallback;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}
}

std::string VRecordingFile::DateTimeName(std::time_t now)
{
    std::tm local {};
    localtime_r(&now, &local);
    char name[64];
    // Every part is padded with zeros, so sorting the names also sorts the recordings by time.
    std::snprintf(name, sizeof name, "%.4d-%.2d-%.2d %.2d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

std::string VRecordingFile::FirstFreePath(const std::string& folder, const std::string& name,
                                          const std::string& extension)
{
    std::string candidate = folder + "/" + name + extension;
    // A name is also taken while its ".part" file exists, so a failed recording that kept its
    // temporary name is not overwritten. With mix.wav and mix-1.wav.part in the folder, the result
    // is mix-2.wav.
    for (int n = 1; LFile::Exists(candidate.c_str()) || LFile::Exists((candidate + kPartialSuffix).c_str()); ++n)
        candidate = folder + "/" + name + "-" + std::to_string(n) + extension;
    return candidate;
}

std::string VRecordingFile::BuildPath(std::time_t now)
{
    const std::string folder = Setting("Settings", "DefaultRecordFolder");
    std::string extension = Setting("Settings", "RecordingExtension");
    if (extension.empty())
        extension = kDefaultExtension;
    // Only the exact text "0" selects the typed name; an empty or other value gives the date and
    // time.
    if (Setting("Settings", "AutoRecordFileName") == "0") {
        // A user-typed name must not lead out of the recording folder.
        char clean[kSettingBytes] = {};
        LFile::PreprocessName(Setting("Settings", "RecordingFileName").c_str(), clean);
        return FirstFreePath(folder, clean, extension);
    }
    return FirstFreePath(folder, DateTimeName(now), extension);
}

VRecordingFile::Result VRecordingFile::Open(const std::string& path, int mixRate)
{
    sink.Close();
    finalPath = path;
    partialPath = path + kPartialSuffix;
    char extension[kSettingBytes] = {};
    LFile::_GetFileExtensionFromPath(extension, path.c_str());
    const std::string ext = extension;
    if (ext == ".wav") {
        LWaveFileFormat format;
        // Tag 1 is plain PCM. A stereo frame of 16 bits takes 2 * 16 / 8 = 4 bytes, which is
        // 176,400 bytes per second at 44,100 Hz.
        format.formatTag = 1;
        format.channels = kWavChannels;
        format.samplesPerSec = static_cast<std::uint32_t>(mixRate);
        format.blockAlign = kWavChannels * kWavBits / 8;
        format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
        format.bitsPerSample = kWavBits;
        sink = LWaveFile::OpenSink(partialPath.c_str(), format);
    } else if (ext == ".mp3") {
        sink = OpenMp3Sink(partialPath.c_str(), LMp3EncodeSettings(nullptr), mixRate, kWavChannels);
    } else if (ext == ".aiff") {
        // The settings may ask for another rate than the mix's; the recorder converts to the rate
        // of the sink it is given.
        const int channels = IntSetting("AIFFEncode", "Channels", kAiffDefaultChannels);
        const int rate = IntSetting("AIFFEncode", "SampleRate", mixRate);
        const int bits = IntSetting("AIFFEncode", "SampleSize", kAiffDefaultBits);
        const int formatValue = IntSetting("AIFFEncode", "Format", 0);
        // A value outside 1 to 3, the unset 0 included, means PCM.
        const AIFFFormatType format = (formatValue >= 1 && formatValue <= 3) ? static_cast<AIFFFormatType>(formatValue)
                                                                              : kAIFFPCM;
        sink = OpenAIFFSink(partialPath.c_str(), rate, static_cast<unsigned char>(channels > 0 ? channels : 2),
                            static_cast<unsigned short>(bits > 0 ? bits : kAiffDefaultBits), format);
    } else {
        // No file has been created at this point, so there is nothing to remove.
        return kUnsupportedExtension;
    }
    if (sink.Error()) {
        // A failed open may leave a file behind, and a stray ".part" would make FirstFreePath skip
        // this name from then on.
        sink.Close();
        ::unlink(partialPath.c_str());
        return kCannotOpen;
    }
    return kOpened;
}

std::string VRecordingFile::FailureMessage(Result result, const std::string& path)
{
    char extension[kSettingBytes] = {};
    LFile::_GetFileExtensionFromPath(extension, path.c_str());
    if (result == kUnsupportedExtension)
        return "Cannot record to \"" + path + "\": the recording extension \"" + extension +
               "\" is not one of \".wav\", \".mp3\" or \".aiff\".";
    if (result == kCannotOpen)
        return "Cannot record to \"" + path + "\": the file cannot be created (check the recording folder).";
    return "";
}

bool VRecordingFile::Finish(bool recorded)
{
    sink.Close();
    if (partialPath.empty())
        return false;
    const bool renamed = recorded && LAtomicFileWriter::SyncAndRename(partialPath.c_str(), finalPath.c_str());
    // Forgotten even if the rename failed, so a second Finish returns false and touches no file.
    partialPath.clear();
    return renamed;
}
