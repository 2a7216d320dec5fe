#include "LSoundDecoder.h"

#include "LBrokenPipes.h"
#include "LAppFolder.h"

#include "LLicenseTermsAndCredits.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex gFolderLock;
std::string gTestFolder;

// AMR storage-format payload bytes by frame type (0-7 speech, 8 SID).
constexpr int kAMRPayloadBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
constexpr size_t kAMRFrameOutputBytes = 320; // 160 samples of 20 ms at 8 kHz, 16-bit mono
constexpr char kAMRMagic[] = "#!AMR\n";
// Frames written before their output is read: the program's output for
// them fits a pipe's buffer, so neither side waits on the other for good.
constexpr int kAMRFramesPerWrite = 64;

constexpr int kAACRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};

const char* const kAACTerms = "aacdec3\r\nAAC decoding by FAAD2, Copyright (C) 2003-2005 M. Bakker, Nero AG, "
                              "licensed under the GNU General Public License version 2 or later.";
const char* const kAC3Terms = "a52dec3\r\nAC-3 decoding by liba52, Copyright (C) 2000-2003 Michel Lespinasse "
                              "and Aaron Holtzman, licensed under the GNU General Public License version 2 or "
                              "later.";
const bool kTermsRegistered =
    (LInstallLicenseTermsAndCredits(kAACTerms, nullptr), LInstallLicenseTermsAndCredits(kAC3Terms, nullptr), true);

uint32_t BigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

std::vector<std::string> WithProgram(const std::string& program, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), program);
    return arguments;
}

std::string Find(const char* name)
{
    std::string path;
    LSoundDecoder::FindProgram(name, path);
    return path;
}

} // namespace

void LSoundDecoder::SetProgramFolderForTest(const char* folder)
{
    std::lock_guard<std::mutex> hold(gFolderLock);
    gTestFolder = folder ? folder : "";
}

bool LSoundDecoder::FindProgram(const char* name, std::string& path)
{
    (void)kTermsRegistered;
    path.clear();
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(gFolderLock);
        folder = gTestFolder;
    }
    if (folder.empty()) {
        path = LFindHelperProgram(name);
        return !path.empty();
    }
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) != 0)
        return false;
    path = candidate;
    return true;
}

LSoundDecoder::LSoundDecoder(std::vector<std::string> arguments) : m_arguments(std::move(arguments))
{
    LIgnoreBrokenPipes();
}

LSoundDecoder::~LSoundDecoder()
{
    Close();
}

bool LSoundDecoder::Restart()
{
    Close();
    if (m_arguments.empty() || m_arguments[0].empty())
        return false;
    std::vector<const char*> argv;
    for (const std::string& argument : m_arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return m_pipe._Open(argv.data());
}

void LSoundDecoder::Close()
{
    m_pipe.CloseWrite();
    m_pipe.CloseRead();
    if (m_pipe.m_pid > 0)
        m_pipe.Terminate();
}

bool LSoundDecoder::WriteAll(const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        if (m_pipe.m_write < 0)
            return false;
        const ssize_t written = write(m_pipe.m_write, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Close();
            return false;
        }
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

size_t LSoundDecoder::ReadAll(void* data, size_t length)
{
    char* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < length && m_pipe.m_read >= 0) {
        const ssize_t got = read(m_pipe.m_read, bytes + done, length - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

bool LSoundDecoder::WriteSoundPacket(const uint8_t* data, size_t length)
{
    if (!IsOpen() || length > UINT32_MAX)
        return false;
    if (length == 0)
        return true;
    const uint8_t prefix[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                               uint8_t(length)};
    return WriteAll(prefix, sizeof prefix) && WriteAll(data, length);
}

size_t LSoundDecoder::ReadSound(std::vector<uint8_t>& out)
{
    uint8_t prefix[4];
    if (!IsOpen() || ReadAll(prefix, sizeof prefix) < sizeof prefix) {
        Close();
        return 0;
    }
    const uint32_t length = BigEndian32(prefix);
    if (length == 0)
        return 0;
    if (length > kMaxBlockBytes) { // the program is not speaking this framing
        Close();
        return 0;
    }
    out.resize(length);
    const size_t got = ReadAll(out.data(), length);
    if (got < length)
        Close(); // died inside the block: what came is kept, in whole frames
    return got - got % size_t(BytesPerFrame());
}

LAMRDecoder::LAMRDecoder(bool& failed) : LAMRDecoder(Find(kProgram), failed) { }

LAMRDecoder::LAMRDecoder(const std::string& program, bool& failed)
    : LSoundDecoder(WithProgram(program, {"-x", "-", "-"}))
{
    failed = !Restart();
}

bool LAMRDecoder::Restart()
{
    m_headerSent = false;
    m_framesInPacket = 0;
    return LSoundDecoder::Restart();
}

int LAMRDecoder::CountFrames(const uint8_t* data, size_t length)
{
    // Only whole frames: a cut-off last frame would leave the program
    // waiting for bytes of the next packet.
    int frames = 0;
    for (size_t at = 0; at < length;) {
        const size_t size = 1 + size_t(kAMRPayloadBytes[(data[at] >> 3) & 0x0F]);
        if (size > length - at)
            break;
        at += size;
        ++frames;
    }
    return frames;
}

bool LAMRDecoder::WriteSoundPacket(const uint8_t* data, size_t length)
{
    m_framesInPacket = 0;
    if (!IsOpen())
        return false;
    if (!m_headerSent) {
        if (!WriteAll(kAMRMagic, sizeof kAMRMagic - 1))
            return false;
        m_headerSent = true;
    }
    m_packet.assign(data, data + length);
    m_framesInPacket = CountFrames(data, length);
    return true;
}

size_t LAMRDecoder::ReadSound(std::vector<uint8_t>& out)
{
    out.resize(size_t(m_framesInPacket) * kAMRFrameOutputBytes);
    size_t done = 0;
    size_t at = 0;
    for (int frame = 0; frame < m_framesInPacket && IsOpen();) {
        const int frames = std::min(kAMRFramesPerWrite, m_framesInPacket - frame);
        size_t bytes = 0;
        for (int i = 0; i < frames; ++i)
            bytes += 1 + size_t(kAMRPayloadBytes[(m_packet[at + bytes] >> 3) & 0x0F]);
        if (!WriteAll(m_packet.data() + at, bytes))
            break;
        at += bytes;
        frame += frames;
        const size_t wanted = size_t(frames) * kAMRFrameOutputBytes;
        const size_t got = ReadAll(out.data() + done, wanted);
        done += got;
        if (got < wanted) {
            Close();
            break;
        }
    }
    m_framesInPacket = 0;
    return done - done % 2;
}

LAACDecoder::LAACDecoder(int sampleRate, bool& failed) : LAACDecoder(Find(kProgram), sampleRate, failed) { }

LAACDecoder::LAACDecoder(const std::string& program, int sampleRate, bool& failed)
    : LSoundDecoder(WithProgram(program, {"-s", std::to_string(sampleRate), "-d", "-w", "-"})), m_rate(sampleRate)
{
    failed = !Restart();
}

LAC3Decoder::LAC3Decoder(int sampleRate, bool& failed) : LAC3Decoder(Find(kProgram), sampleRate, failed) { }

LAC3Decoder::LAC3Decoder(const std::string& program, int sampleRate, bool& failed)
    : LSoundDecoder(WithProgram(program, {"-o", "raw"})), m_rate(sampleRate)
{
    failed = !Restart();
}

const char* LSoundDecoderComponentFor(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_AMR_NB: return LAMRDecoder::kProgram;
    case AV_CODEC_ID_AAC: return LAACDecoder::kProgram;
    case AV_CODEC_ID_AC3: return LAC3Decoder::kProgram;
    default: return nullptr;
    }
}

std::unique_ptr<LSoundDecoder> LMakeSoundDecoder(AVCodecID codec, int sampleRate, const uint8_t* extra,
                                                 int extraSize)
{
    bool failed = true;
    std::unique_ptr<LSoundDecoder> decoder;
    switch (codec) {
    case AV_CODEC_ID_AAC: {
        if (extra && extraSize >= 2) {
            const int index = (extra[0] & 0x07) << 1 | extra[1] >> 7;
            if (index < 13)
                sampleRate = kAACRates[index];
        }
        decoder.reset(new LAACDecoder(sampleRate, failed));
        break;
    }
    case AV_CODEC_ID_AC3: decoder.reset(new LAC3Decoder(sampleRate, failed)); break;
    case AV_CODEC_ID_AMR_NB: decoder.reset(new LAMRDecoder(failed)); break;
    default: return nullptr;
    }
    if (failed)
        return nullptr;
    return decoder;
}
