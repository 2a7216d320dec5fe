#include "LMp3Encoder.h"

#include "LComponent.h"
#include "LStringShortTemplate.h"

namespace {

constexpr unsigned char kModeMono = 3;
constexpr unsigned char kModeCount = 4;
constexpr unsigned short kMonoOnlyKbps = 23;  // at or below: mono
constexpr const char kModeLetters[kModeCount] = {'s', 'j', 'f', 'm'};

std::string Number(unsigned value)
{
    LStringShortTemplate<char> text;
    text.sprintf("%u", value);
    return text.c_str();
}

}

LMp3Encoder::LMp3Encoder(const char* path, const LMp3EncodeSettings& encodeSettings)
    : outputPath(path ? path : ""), settings(encodeSettings)
{
    // A relative name that begins with '-' would be read as an option.
    if (!outputPath.empty() && outputPath[0] == '-')
        outputPath.insert(0, "./");
}

bool LMp3Encoder::CreateCommand(LChildArguments& command, int rate, unsigned char channels) const
{
    // The program.
    char program[kMaxPathBytes];
    if (!LComponentGetPath(kComponentName, program))
        return false;

    // The mode, and a downmix of stereo input to mono.
    unsigned char mode = settings.channelMode < kModeCount ? settings.channelMode : 0;
    if (settings.GetRelevantBitRate() <= kMonoOnlyKbps)
        mode = kModeMono;
    bool downmix = false;
    if (channels == 1)
        mode = kModeMono;
    else if (mode == kModeMono)
        downmix = true;

    command.items.clear();
    command.items.push_back(program);
    if (downmix)
        command.items.push_back("-a");
    command.items.push_back("-m");
    command.items.push_back(std::string(1, kModeLetters[mode]));
    if (settings.errorProtection)
        command.items.push_back("-p");

    // The bit rate options.
    if (settings.constantBitRate) {
        command.items.insert(command.items.end(), {"--cbr", "-b", Number(settings.cbrBitRate)});
    } else if (settings.bitRateControlMethod == LMp3EncodeSettings::kAverageBitRateMethod) {
        command.items.insert(command.items.end(), {"--abr", Number(settings.abrBitRate), "-V",
                                                   Number(settings.vbrQuality), "-q", Number(settings.quality)});
    } else {
        command.items.insert(command.items.end(), {"-b", Number(settings.vbrMinBitRate), "-V",
                                                   Number(settings.vbrQuality), "-q", Number(settings.quality)});
    }

    // Raw input in little-endian byte order, which is the encoder's own default
    // for raw input (a byte-swap option would turn the audio into noise).
    LStringShortTemplate<char> kiloHertz;
    kiloHertz.sprintf("%d.%03d", rate / 1000, rate % 1000);
    command.items.insert(command.items.end(),
                         {"-r", "-s", kiloHertz.c_str(), "-S", inputName, outputPath});
    return true;
}
