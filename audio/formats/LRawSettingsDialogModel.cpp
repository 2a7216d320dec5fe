/*
 * Keeps the choices of the raw settings dialog as two list indexes and a rate text, without
 * touching any control. The constructor fills them from existing settings and the setters clamp or
 * cut what they are given, so the indexes stay valid for their lists. Only Ok turns them back into
 * settings and stores them.
 */
#include "LRawSettingsDialogModel.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const szStandardSampleRatesList[kStandardSampleRateCount] = {
    "6000", "8000", "11025", "16000", "22050", "32000", "44100", "48000", "64000", "88200", "96000", "192000"};
const char* const szStandardChannelList[kStandardChannelCount] = {"Mono", "Stereo"};

namespace {
// An index into szStandardSampleRatesList, which must be adjusted when entries are added before
// "44100".
constexpr int kDefaultRateEntry = 6;  // "44100"
constexpr int kDefaultChannelEntry = 0;  // "Mono"
}

LRawSettingsDialogModel::LRawSettingsDialogModel(const LRawSettings& settings)
{
    // A codec the list does not hold shows the default one.
    SetCodecSelection(static_cast<int>(settings.codec < kRawCodecCount ? settings.codec : kRawCodecPCM16LE));
    std::snprintf(rateText, sizeof rateText, "%d", settings.sampleRate);
    // Entry 0 is one channel, hence the minus 1. A count of 0 gives -1, clamped to mono, and 6
    // gives 5, clamped to stereo.
    SetChannelSelection(settings.channels - 1);
}

void LRawSettingsDialogModel::RestoreDefaults()
{
    codecSelection = kRawCodecPCM16LE;
    SetRateText(szStandardSampleRatesList[kDefaultRateEntry]);
    channelSelection = kDefaultChannelEntry;
}

void LRawSettingsDialogModel::SetCodecSelection(int index)
{
    codecSelection = std::clamp(index, 0, int(kRawCodecCount) - 1);
}

void LRawSettingsDialogModel::SetRateText(const char* text)
{
    // Text longer than 31 characters is cut to leave room for the terminator, and null becomes an
    // empty text, which Ok refuses.
    std::snprintf(rateText, sizeof rateText, "%s", text ? text : "");
}

void LRawSettingsDialogModel::SetChannelSelection(int index)
{
    channelSelection = std::clamp(index, 0, kStandardChannelCount - 1);
}

int LRawSettingsDialogModel::GetRateSelection() const
{
    // Compares text, not numbers, so "044100" matches no entry.
    for (int i = 0; i < kStandardSampleRateCount; ++i)
        if (std::strcmp(rateText, szStandardSampleRatesList[i]) == 0)
            return i;
    return -1;
}

bool LRawSettingsDialogModel::Ok(LRawSettings& settings, const char* section) const
{
    char* end = nullptr;
    errno = 0;
    const long rate = std::strtol(rateText, &end, 10);
    if (end == rateText || errno != 0 || rate < kMinRateHz || rate > kMaxRateHz)
        return false;
    // The settings are changed only after the rate has passed, so a refusal leaves them as they
    // were.
    settings.sampleRate = static_cast<int>(rate);
    settings.channels = static_cast<unsigned char>(channelSelection + 1);
    settings.codec = static_cast<std::uint32_t>(codecSelection);
    settings.Store(section);
    return true;
}
