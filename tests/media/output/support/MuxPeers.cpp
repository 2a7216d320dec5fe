#include "MuxPeers.h"

#include "LVideoEncoderH264.h"
#include "ChildProgram.h"
#include "TempPath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace muxtest {

TempFolder::TempFolder()
{
    std::string pattern = testsupport::TempPattern("vorn-mux");
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv)
{
    TempFolder folder;
    const std::string outPath = folder.Path("out"), errPath = folder.Path("err");
    ProgramRun run;
    run.exitCode = RunChildProgram(argv, errPath, outPath);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}

std::map<std::string, std::string> FlatFields(const std::string& text)
{
    std::map<std::string, std::string> fields;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        fields[line.substr(0, eq)] = value;
    }
    return fields;
}

bool HaveProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    const std::string s = Slurp(path);
    return std::vector<unsigned char>(s.begin(), s.end());
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

void KeepSample(const std::string& path, const std::string& name)
{
    const std::string folder = std::string(VORN_BINARY_DIR) + "/media-samples";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(path, folder + "/" + name, std::filesystem::copy_options::overwrite_existing, ec);
}

uint32_t LE32(const std::vector<unsigned char>& b, size_t at)
{
    return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                    uint32_t(b[at + 3]) << 24
                              : 0xDEADBEEF;
}

uint32_t LE16(const std::vector<unsigned char>& b, size_t at)
{
    return at + 2 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0xDEADBEEF;
}

std::string Code(const std::vector<unsigned char>& b, size_t at)
{
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(&b[at]), 4) : "<end>";
}

LMediaPacket CopyPacket(const LMediaPacket& p)
{
    LMediaPacket c;
    c.pts = p.pts;
    c.dts = p.dts;
    c.timeBaseNum = p.timeBaseNum;
    c.timeBaseDen = p.timeBaseDen;
    c.flags = p.flags;
    c.size = p.size;
    if (p.size > 0) {
        c.data = std::make_unique<unsigned char[]>(size_t(p.size));
        memcpy(c.data.get(), p.data.get(), size_t(p.size));
    }
    return c;
}

LMediaPacket MakePacket(const std::vector<unsigned char>& bytes, int64_t pts, int64_t dts, int num, int den, bool key)
{
    LMediaPacket p;
    p.pts = pts;
    p.dts = dts;
    p.timeBaseNum = num;
    p.timeBaseDen = den;
    p.flags = key ? LMediaPacket::kFlagKey : 0;
    p.size = int32_t(bytes.size());
    if (!bytes.empty()) {
        p.data = std::make_unique<unsigned char[]>(bytes.size());
        memcpy(p.data.get(), bytes.data(), bytes.size());
    }
    return p;
}

bool EncodeH264(int width, int height, double fps, int frames, std::vector<LMediaPacket>& packets,
                bool transportStream, int noise)
{
#ifdef VORN_ENCODER_PROGRAMS
    const std::string program = std::string(VORN_ENCODER_PROGRAMS) + "/x264enc8";
    LEncoderVideoFormat format;
    format.width = width;
    format.height = height;
    format.framerate = fps;
    LVideoEncoderH264 encoder(format, 20, 1, false, transportStream, kH264High, transportStream ? 0 : 30,
                              transportStream, -1, -1, -1, false, program.c_str());
    if (encoder.failed)
        return false;
    std::vector<unsigned char> y(size_t(width * height)), u(size_t(width * height / 4)), v(u.size());
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i) {
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                seed = seed * 1664525u + 1013904223u;
                const int n = noise ? int(seed >> 24) % noise : 0;
                y[size_t(row * width + col)] = static_cast<unsigned char>((col + row + 3 * i) % 200 + 16 + n / 2);
            }
        for (size_t k = 0; k < u.size(); ++k) {
            u[k] = static_cast<unsigned char>(128 + (int(k) + i) % 40 - 20);
            v[k] = static_cast<unsigned char>(128 + (int(k / 7) - i) % 40);
        }
        LEncoderPicture frame;
        frame.planes[0] = y.data();
        frame.planes[1] = u.data();
        frame.planes[2] = v.data();
        frame.strides[0] = width;
        frame.strides[1] = frame.strides[2] = width / 2;
        frame.width = width;
        frame.height = height;
        frame.timeMs = int64_t(std::llround(i * 1000.0 / fps));
        if (!encoder.Encode(frame))
            return false;
        for (LMediaPacket p; encoder.GetNextPacket(p);)
            if (p.size > 0)
                packets.push_back(CopyPacket(p));
    }
    if (!encoder.Flush())
        return false;
    for (LMediaPacket p; encoder.GetNextPacket(p);)
        if (p.size > 0)
            packets.push_back(CopyPacket(p));
    return !packets.empty();
#else
    (void)width, (void)height, (void)fps, (void)frames, (void)packets, (void)transportStream, (void)noise;
    return false;
#endif
}

bool EncodeMP3(const TempFolder& folder, int sampleRate, int kbit, double seconds, std::vector<LMediaPacket>& packets)
{
    const int frames = int(sampleRate * seconds);
    std::vector<unsigned char> raw(size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        const int16_t s = int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / sampleRate));
        for (int c = 0; c < 2; ++c) {
            raw[size_t(i * 4 + c * 2)] = uint8_t(s);
            raw[size_t(i * 4 + c * 2 + 1)] = uint8_t(uint16_t(s) >> 8);
        }
    }
    const std::string pcm = folder.Path("tone.raw"), mp3 = folder.Path("tone.mp3");
    if (!WriteFileBytes(pcm, raw))
        return false;
    const ProgramRun run = RunProgram({"lame", "--quiet", "-r", "-s", std::to_string(sampleRate / 1000.0), "--bitwidth",
                                       "16", "--signed", "--little-endian", "-m", "j", "-b", std::to_string(kbit),
                                       "--cbr", "-t", pcm, mp3});
    if (run.exitCode != 0)
        return false;
    const std::vector<unsigned char> bytes = ReadFileBytes(mp3);
    static const int kRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    size_t at = 0;
    int64_t pts = 0;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF || (bytes[at + 1] & 0xFE) != 0xFA) // MPEG-1 Layer III
            return false;
        const int rate = kRates[bytes[at + 2] >> 4];
        const size_t length = size_t(144000 * rate / sampleRate + ((bytes[at + 2] >> 1) & 1));
        if (rate == 0 || at + length > bytes.size())
            break;
        packets.push_back(MakePacket(std::vector<unsigned char>(bytes.begin() + long(at), bytes.begin() + long(at + length)),
                                     pts, LMediaPacket::kNoTime, 1, sampleRate, true));
        pts += 1152;
        at += length;
    }
    return !packets.empty();
}

} // namespace muxtest
