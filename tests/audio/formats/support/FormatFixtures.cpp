/*
 * Builds small audio files byte by byte, stores them in a scratch folder and decodes them, either
 * through an LSoundSource or through ffmpeg and sox as independent references. Every external
 * program starts in RunProgram, which waits for its exit, so an output file is complete before
 * ReadBytes loads it. A program that fails shows up as false or as an empty result, which callers
 * have to tell from a file without samples. The decoders write under fixed names in the scratch
 * folder, so a later call replaces the output of an earlier one.
 */
#include "FormatFixtures.h"
#include "TempPath.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace fixtures {

ScratchFolder::ScratchFolder()
{
    // mkdtemp writes the final name into the buffer it is given, hence the local string. On
    // failure folder stays empty, and the destructor then has nothing to remove.
    std::string pattern = testsupport::TempPattern("vorn-formats");
    if (mkdtemp(pattern.data()))
        folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    if (!folder.empty())
        RunProgram({"rm", "-rf", folder});
}

void UseScratchHome(const ScratchFolder& scratch)
{
    // The variables are set for the whole process and stay set after the scratch folder is gone.
    // The config and data folders are only named here, not created.
    setenv("HOME", scratch.Path("").c_str(), 1);
    setenv("XDG_CONFIG_HOME", scratch.Path("config").c_str(), 1);
    setenv("XDG_DATA_HOME", scratch.Path("data").c_str(), 1);
}

bool RunProgram(std::vector<std::string> args, const std::string& stdoutPath)
{
    // argv points into the strings of args, which is taken by value so that they are writable and
    // live until the spawn. args needs at least the program name, because argv[0] is what gets
    // looked up in PATH.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place in the child, on descriptors 1 and 2, so the output of the test
    // program itself is not redirected.
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // When the spawn fails there is no child, so waiting for one must be skipped.
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator keeps whitespace bytes, which formatted extraction would skip. A
    // file that can't be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Only the low 16 bits of v are written. PutLE32 relies on that when it passes v unmasked:
// 0x12345678 becomes 78 56 34 12.
void PutLE16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void PutLE32(Bytes& b, std::uint32_t v)
{
    PutLE16(b, v);
    PutLE16(b, v >> 16);
}
void PutBE16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void PutBE32(Bytes& b, std::uint32_t v)
{
    PutBE16(b, v >> 16);
    PutBE16(b, v);
}
void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

std::uint32_t GetLE32(const Bytes& b, size_t at)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more doesn't reach the sign
    // bit of an int. The indexing is unchecked: at + 3 must lie inside b.
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint32_t GetBE32(const Bytes& b, size_t at)
{
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 |
           std::uint32_t(b[at + 3]);
}

Bytes MakeWave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, const Bytes& data,
               std::uint16_t blockAlign)
{
    Bytes b;
    PutText(b, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 8 + 16 for the fmt chunk and 8
    // for the data header make 36. With 100 data bytes it is 136, in a file of 144.
    PutLE32(b, std::uint32_t(36 + data.size()));
    PutText(b, "WAVEfmt ");
    PutLE32(b, 16);
    PutLE16(b, tag);
    PutLE16(b, channels);
    PutLE32(b, rate);
    PutLE32(b, rate * channels * bits / 8);
    // A blockAlign of 0 means derive it. Formats with blocks have to pass their own: one channel
    // of 4 bits would give 1 * 4 / 8 = 0.
    PutLE16(b, blockAlign ? blockAlign : channels * bits / 8);
    PutLE16(b, bits);
    PutText(b, "data");
    PutLE32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<int> ReadAll(const LSoundSource& source, int block)
{
    std::vector<int> all;
    const int channels = source.GetChannels();
    std::vector<int> buffer(size_t(block) * channels);
    while (source.GetPositionSample() < source.GetEndSample()) {
        // The start is kept from before the read, as the kept frames are counted from it against
        // the end asked for afterwards. With block 1000 and an end of 2500 that moves to 2300
        // during the third read, 500 frames are requested and 300 kept.
        const int start = source.GetPositionSample();
        const int requested = std::min(block, source.GetEndSample() - start);
        source.Read(buffer.data(), requested);
        // A decoder may find its true end during the read: only frames before it count.
        const int frames = std::max(0, std::min(requested, source.GetEndSample() - start));
        all.insert(all.end(), buffer.begin(), buffer.begin() + size_t(frames) * channels);
    }
    return all;
}

namespace {
template <class T>
std::vector<T> PeerDecode(const ScratchFolder& scratch, const std::string& path, const char* format)
{
    const std::string out = scratch.Path("peer.raw");
    if (!RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", format, out}))
        return {};
    const Bytes bytes = ReadBytes(out);
    // The division drops an incomplete last sample. The bytes are copied as they are, so the
    // little-endian formats asked for match only a little-endian host.
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}
}

std::vector<std::int32_t> PeerDecodeS32(const ScratchFolder& scratch, const std::string& path)
{
    return PeerDecode<std::int32_t>(scratch, path, "s32le");
}
std::vector<Bytes> PeerDecodeMany(const ScratchFolder& scratch, const std::vector<std::string>& paths,
                                  const char* format)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const std::string& path : paths) {
        args.push_back("-i");
        args.push_back(path);
    }
    std::vector<std::string> outputs;
    for (size_t i = 0; i < paths.size(); ++i) {
        outputs.push_back(scratch.Path("peer" + std::to_string(i) + "." + format));
        // Each output maps the audio of the input with its own number. Without the map ffmpeg
        // would choose a stream among all inputs for every output.
        args.insert(args.end(), {"-map", std::to_string(i) + ":a", "-f", format, outputs.back()});
    }
    // The result has one entry per path even on failure. As there is a single run, one bad file
    // leaves all entries empty.
    std::vector<Bytes> decoded(paths.size());
    if (paths.empty() || !RunProgram(args))
        return decoded;
    for (size_t i = 0; i < paths.size(); ++i)
        decoded[i] = ReadBytes(outputs[i]);
    return decoded;
}

std::vector<std::int32_t> SoxDecodeS32(const ScratchFolder& scratch, const std::string& path)
{
    const std::string out = scratch.Path("sox.raw");
    if (!RunProgram({"sox", path, "-t", "s32", out}))
        return {};
    const Bytes bytes = ReadBytes(out);
    std::vector<std::int32_t> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

std::vector<float> PeerDecodeF32(const ScratchFolder& scratch, const std::string& path)
{
    return PeerDecode<float>(scratch, path, "f32le");
}
std::vector<double> PeerDecodeF64(const ScratchFolder& scratch, const std::string& path)
{
    return PeerDecode<double>(scratch, path, "f64le");
}

}
