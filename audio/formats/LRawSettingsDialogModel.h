#pragma once
// What the raw settings dialog ("Raw Encoder Options") shows and decides,
// apart from its controls: the dialog fills its three pull-down lists from
// here, hands the user's choice back, and closes only when Ok accepts it.

#include "LRawSettings.h"

#include <cstddef>

// The rate list's texts.
extern const char* const szStandardSampleRatesList[];
constexpr int kStandardSampleRateCount = 12;
// The channel list's texts.
extern const char* const szStandardChannelList[];
constexpr int kStandardChannelCount = 2;

class LRawSettingsDialogModel {
public:
    // The dialog's layout and the controls it wires to this model.
    static constexpr const char* kCaption = "Raw Encoder Options";
    static constexpr int kClientWidth = 630;
    static constexpr int kClientHeight = 150;
    static constexpr int kIdCodecList = 101;
    static constexpr int kIdCodecLabel = 102;
    static constexpr int kIdRateList = 103;
    static constexpr int kIdRateLabel = 104;
    static constexpr int kIdChannelList = 105;
    static constexpr int kIdChannelLabel = 106;
    static constexpr int kIdRestoreDefaults = 107;
    static constexpr int kHelpArticle = 10259;
    static constexpr int kMinRateHz = 6000;
    static constexpr int kMaxRateHz = 196000;
    static constexpr const char* kRateRefused = "Please select a sample rate between 6000 and 196000.";

    static constexpr std::size_t kRateTextBytes = 32;

    // State of the lists after InitDialog: the codec selected, the rate list's
    // text (the stored rate, also one that is not in the list) and the channel
    // entry selected.
    explicit LRawSettingsDialogModel(const LRawSettings& settings);

    // "Restore Defaults": 16-bit Intel PCM, 44100 Hz, mono.
    void RestoreDefaults();

    // The user's choices, as the lists report them.
    void SetCodecSelection(int index);
    void SetRateText(const char* text);
    void SetChannelSelection(int index);

    int GetCodecSelection() const { return codecSelection; }
    const char* GetRateText() const { return rateText; }
    // The entry of szStandardSampleRatesList the text names, or -1.
    int GetRateSelection() const;
    int GetChannelSelection() const { return channelSelection; }

    // OK: a rate outside 6000..196000 (or no number) is refused: false, and the
    // dialog shows kRateRefused at the rate list, which gets the focus; nothing
    // is stored. Otherwise settings take the choice, the section's "SampleRate",
    // "Channels" and "Codec" are written and the dialog closes with OK.
    bool Ok(LRawSettings& settings, const char* section) const;

private:
    int codecSelection = kRawCodecPCM16LE;
    char rateText[kRateTextBytes] = {};
    int channelSelection = 0;
};
