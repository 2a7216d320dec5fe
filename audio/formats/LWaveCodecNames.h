#pragma once
// Names of WAVE format tags, for the message that a file needs a codec the system
// does not have.

constexpr unsigned int kWaveCodecNameBytes = 260;

extern const unsigned int uNumWaveCodecs;

// The registered name of a tag, or nullptr.
const char* LWaveCodecName(unsigned short tag);
// Copies the name of the file's codec into name (260 bytes); "Microsoft Unknown
// Wave Format" when the file has no usable fmt chunk or an unlisted tag.
void LGetWaveFileCodecName(char* name, const char* path);
