/*
 * Makes the inputs of the MP3 tests and the means to judge their decodes. Signals, MP3 files and
 * reference decodes come from command line tools and are kept as files: a path that exists is
 * reused, otherwise the tool writes to a scratch name and a rename puts the result in place.
 * SilentStream and Id3v2Tag build their bytes in memory and need no tools. Tests ask ToolsPresent
 * first, because MakeSignal and Encode return their path even when the tool failed. DecodeAll and
 * ReferenceDecode give interleaved values on one scale, which Compare sets against each other.
 */
#include "MP3Fixtures.h"

#include "LMP3Source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace mp3test {

const std::string& TempDir()
{
    // Shared by the test programs of one build tree: each fixture is made once
    // and put in place by rename, so parallel tests never see half a file.
    static const std::string dir = [] {
        const std::string d = std::string(VORN_BINARY_DIR) + "/test-scratch/mp3-fixtures";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

namespace {

std::string Scratch(const std::string& path)
{
    // The process id keeps test programs that make the same fixture at the same time from writing
    // to one file.
    return path + ".part" + std::to_string(getpid());
}

bool Publish(const std::string& scratch, const std::string& path)
{
    std::error_code error;
    // Scratch file and target are in the same folder, so the rename replaces the target in one
    // step; if two programs finish the same fixture, the later one wins. The error code form
    // reports a failure instead of throwing.
    std::filesystem::rename(scratch, path, error);
    return !error;
}

}  // namespace

bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool ToolsPresent()
{
    // Looked up once per process. All three tools are needed, even for tests that never ask for a
    // reference decode.
    static const bool present = Run("command -v sox") && Run("command -v lame") && Run("command -v mpg123");
    return present;
}

std::string MakeSignal(const std::string& name, const std::string& format, const std::string& effects)
{
    const std::string path = TempDir() + "/" + name + ".wav";
    // Only the name decides whether a file is reused. Changed format or effects under an old name
    // have no effect while the old file is there, and the same holds for the options in Encode.
    if (!std::filesystem::exists(path)) {
        // sox chooses the output format by the extension, so the scratch name has to end in .wav
        // as well.
        const std::string scratch = Scratch(path) + ".wav";
        if (Run("sox -n " + format + " '" + scratch + "' " + effects))
            Publish(scratch, path);
    }
    return path;
}

std::string Encode(const std::string& name, const std::string& wav, const std::string& lameOptions)
{
    const std::string path = TempDir() + "/" + name + ".mp3";
    if (!std::filesystem::exists(path)) {
        const std::string scratch = Scratch(path);
        if (Run("lame --quiet " + lameOptions + " '" + wav + "' '" + scratch + "'"))
            Publish(scratch, path);
    }
    return path;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<double> ReferenceDecode(const std::string& mp3)
{
    const std::string raw = mp3 + ".ref.f32";
    if (!std::filesystem::exists(raw)) {
        const std::string scratch = Scratch(raw);
        // Run is not used here because it sends the standard output to /dev/null, and that is
        // where mpg123 writes the samples.
        if (std::system(("mpg123 -q -e f32 -s '" + mp3 + "' > '" + scratch + "' 2>/dev/null").c_str()) == 0)
            Publish(scratch, raw);
    }
    const std::vector<unsigned char> bytes = ReadFileBytes(raw);
    std::vector<double> out(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        float f;
        memcpy(&f, bytes.data() + 4 * i, 4);
        out[i] = f * kFullScale;
    }
    return out;
}

std::vector<int> DecodeAll(LMP3Source& source, int chunkFrames)
{
    std::vector<int> out;
    std::vector<int> chunk(static_cast<size_t>(chunkFrames) * 2);
    const int channels = source.GetChannels();
    while (source.GetPositionSample() < source.GetEndSample()) {
        // The end is asked for again in each turn because it may move. Reading starts wherever the
        // source stands, with no seek to 0.
        const int n = std::min(chunkFrames, source.GetEndSample() - source.GetPositionSample());
        source.Read(chunk.data(), n);
        // An estimated end may shrink while reading: what lies past it is zeros.
        const int past = std::max(source.GetPositionSample() - source.GetEndSample(), 0);
        // If 4000 frames were read up to position 10000 and the end has shrunk to 9000, past is
        // 1000 and 3000 frames are kept. The inner min keeps the count from going negative when
        // the end moved back by more than a whole chunk.
        out.insert(out.end(), chunk.begin(), chunk.begin() + (n - std::min(past, n)) * channels);
    }
    return out;
}

Difference Compare(const std::vector<int>& ours, const std::vector<double>& reference, long referenceOffset)
{
    Difference d;
    double sum = 0;
    long n = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        // The offset counts values, not frames: a shift of 576 stereo frames is 1152. Values
        // without a partner in the reference are left out of the sum and of the count.
        const long j = static_cast<long>(i) + referenceOffset;
        if (j < 0 || j >= static_cast<long>(reference.size()))
            continue;
        const double e = ours[i] - reference[static_cast<size_t>(j)];
        sum += e * e;
        ++n;
        if (std::fabs(e) > d.max) {
            d.max = std::fabs(e);
            d.maxAt = static_cast<long>(i);
        }
    }
    d.rms = n > 0 ? std::sqrt(sum / n) : 0;
    return d;
}

}  // namespace mp3test

namespace mp3test {

std::vector<unsigned char> SilentStream(int frames, const unsigned char header[4])
{
    LMP3Header h;
    // The fields are filled by hand from the same bits a reader would take, so that FrameLength
    // can give the size. For a second byte of 0xFB the table index is 3, for 0xF3 it is 2 and for
    // 0xEB it is 1.
    h.mVersion = LMP3Header::VersionTable[(header[1] >> 3) & 3];
    h.mBitRate = LMP3Header::BitRateTable[h.mVersion == 0 ? 0 : 1][header[2] >> 4];
    h.mSampleRateIndex = (header[2] >> 2) & 3;
    h.mPadding = (header[2] >> 1) & 1;
    const int length = h.FrameLength();
    std::vector<unsigned char> out;
    for (int f = 0; f < frames; ++f) {
        out.insert(out.end(), header, header + 4);
        out.resize(out.size() + static_cast<size_t>(length - 4), 0);
    }
    return out;
}

std::vector<unsigned char> Id3v2Tag(int bodyBytes)
{
    // The size is stored with 7 bits per byte, so no size byte can look like a sync byte, and it
    // leaves out these 10 header bytes. A body of 300 bytes gives 0, 0, 2, 44, since 2 * 128 + 44
    // = 300. Bodies must stay below 2^28 bytes.
    std::vector<unsigned char> tag = {'I', 'D', '3', 4, 0, 0,
                                      static_cast<unsigned char>((bodyBytes >> 21) & 0x7F),
                                      static_cast<unsigned char>((bodyBytes >> 14) & 0x7F),
                                      static_cast<unsigned char>((bodyBytes >> 7) & 0x7F),
                                      static_cast<unsigned char>(bodyBytes & 0x7F)};
    tag.resize(tag.size() + static_cast<size_t>(bodyBytes), 0);
    return tag;
}

}  // namespace mp3test
