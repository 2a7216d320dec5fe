#pragma once
// How a headerless file is to be read: sample rate, channel count and codec.
// The open-any-sound-file path keeps one set per settings section: "VoxAudio"
// for ".vox", "RawAudio" for ".raw" and ".snd".

#include <cstdint>

// The settings section of ".raw" and ".snd" files.
extern const char* const szDefaultRawAudioHeader;
// The settings section of ".vox" files.
extern const char* const szDefaultVoxAudioHeader;

// The codecs a headerless file may hold.
enum LRawCodec : std::uint32_t {
    kRawCodecDialogicADPCM = 0,
    kRawCodecULaw = 1,
    kRawCodecALaw = 2,
    kRawCodecPCM16LE = 3,
    kRawCodecUnsigned8 = 4,
    kRawCodecSigned8 = 5,
    kRawCodecPCM16BE = 6,
    kRawCodecFloat32LE = 7,
    kRawCodecFloat32BE = 8,
    kRawCodecCount = 9,
};

// The text the settings dialog shows for each codec, indexed by codec.
extern const char* const szRawCodecNames[kRawCodecCount];

struct LRawSettings {
    static constexpr const char* kKeySampleRate = "SampleRate";
    static constexpr const char* kKeyChannels = "Channels";
    static constexpr const char* kKeyCodec = "Codec";

    int sampleRate = 44100;
    unsigned char channels = 1;
    std::uint32_t codec = kRawCodecPCM16LE;

    // The defaults of a section: 8000 Hz mono Dialogic ADPCM for "VoxAudio",
    // 44100 Hz mono 16-bit little-endian PCM for any other.
    static LRawSettings Defaults(const char* section);
    // Reads "SampleRate", "Channels" and "Codec" of the section: an empty or
    // missing value gives the section's default, any other is read as a decimal
    // number; the channel count is held in 8 bits and 0 becomes 1.
    static LRawSettings Load(const char* section);
    // Writes the three keys as decimal text (channels 0 as 1); false when the
    // settings could not be written.
    bool Store(const char* section) const;
};
