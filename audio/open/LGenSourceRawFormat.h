#pragma once
// The format of a headerless sound file (".raw", ".snd", ".vox"), kept as
// user settings in one section per kind: "SampleRate", "Channels" and
// "Codec" as decimal text.

constexpr const char* kVoxAudioSection = "VoxAudio";
constexpr const char* kRawAudioSection = "RawAudio";

// Codec numbers of the raw reader that the opener uses itself.
constexpr int kRawCodecDialogicADPCM = 0;
constexpr int kRawCodecPCM16LE = 3;

struct LGenSourceRawFormat {
    int sampleRate = 44100;
    unsigned char channels = 1;
    int codec = kRawCodecPCM16LE;

    // The stored format of a section: "VoxAudio" defaults to 8000 Hz mono
    // Dialogic ADPCM, any other section to 44100 Hz mono 16-bit PCM. An
    // empty or unreadable value keeps the default; a channel count outside
    // 1..255 becomes 1.
    static LGenSourceRawFormat Read(const char* section);
    // The section of a file's extension ("VoxAudio" for ".vox"), or nullptr
    // when the extension is no headerless format.
    static const char* SectionOfExtension(const char* extension);
};
