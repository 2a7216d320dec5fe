#pragma once

#include <string>
#include <vector>

class LMP3Source;

// Fixtures for the MP3 decoder tests, made at test time: signals by sox,
// MP3 files by lame, reference decodes by mpg123 (32-bit float output).
namespace mp3test {

constexpr double kFullScale = 524288.0;  // 2^19

// A scratch folder for this test program, emptied at first use.
const std::string& TempDir();
bool ToolsPresent();  // sox, lame and mpg123 are installed
bool Run(const std::string& command);

// Makes a WAV file with sox: `sox -n <format> file <effects>` (cached by name).
std::string MakeSignal(const std::string& name, const std::string& format, const std::string& effects);
// Encodes `wav` with lame and the given options into `name`.mp3.
std::string Encode(const std::string& name, const std::string& wav, const std::string& lameOptions);
// mpg123's decode as float frames interleaved, scaled to our sample scale.
std::vector<double> ReferenceDecode(const std::string& mp3);
// Reads the whole source (until its end sample, which may move while reading).
std::vector<int> DecodeAll(LMP3Source& source, int chunkFrames = 4000);
std::vector<unsigned char> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

struct Difference {
    double rms = 0;
    double max = 0;
    long maxAt = -1;
};
Difference Compare(const std::vector<int>& ours, const std::vector<double>& reference, long referenceOffset = 0);

}  // namespace mp3test

namespace mp3test {

// A stream of `frames` Layer III frames with the given 4-byte header and all
// side information and main data zero: it decodes to silence.
std::vector<unsigned char> SilentStream(int frames, const unsigned char header[4]);
// An ID3v2 tag of `bodyBytes` zero bytes.
std::vector<unsigned char> Id3v2Tag(int bodyBytes);

}  // namespace mp3test
