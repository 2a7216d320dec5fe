// Decoder programs over pipes: the framing against a fake program (rates,
// AMR frame counting and magic, refused lengths, a program dying inside a
// block, no shell), and real round trips through amrdec2, aacdec3 and
// a52dec3 when FFmpeg's own decoders are refused.
#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LFile.h"
#include "LSoundDecoder.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <opencore-amrnb/interf_enc.h>
}

// POSIX leaves the declaration of this variable to the program; posix_spawn below hands it to the
// child as its environment.
extern char** environ;

using namespace fixtures;
using namespace opentest;

namespace {

// Brings 32-bit samples down to the scale of the sound graph. A 16-bit sample of 1 is 65536 in 32
// bits, and 65536 >> 12 = 16, the same factor that AmrProgramOnFile applies to 16-bit samples.
constexpr int kPeerShift = 12;

// The fake program under the three programs' names in a folder of its own.
class FakePrograms {
public:
    // All three names are links to one executable, so whichever decoder a test builds, it starts
    // the fake. The scratch folder owns the links and the log, so it must be declared before this
    // object and outlive it.
    FakePrograms(const ScratchFolder& scratch, const std::string& folderName)
        : folder(scratch.Path(folderName)), log(scratch.Path("pipe.log"))
    {
        mkdir(folder.c_str(), 0700);
        for (const char* name : {LAMRDecoder::kProgram, LAACDecoder::kProgram, LAC3Decoder::kProgram})
            EXPECT_EQ(0, symlink(VORN_FAKE_PIPE_DECODER, (folder + "/" + name).c_str()));
        LSoundDecoder::SetProgramFolderForTest(folder.c_str());
        setenv("FAKE_PIPE_LOG", log.c_str(), 1);
    }
    // The program folder and the environment belong to the whole process, so they are put back
    // here, or later tests would start with these settings.
    ~FakePrograms()
    {
        LSoundDecoder::SetProgramFolderForTest("");
        unsetenv("FAKE_PIPE_LOG");
        unsetenv("FAKE_PIPE_MODE");
    }
    // A program receives the environment when it starts, and the decoders start theirs while being
    // constructed. A mode must therefore be set before the decoder is built.
    void Mode(const char* mode) const { setenv("FAKE_PIPE_MODE", mode, 1); }
    // Reads the log as binary, because the length fields contain zero bytes. A log that does not
    // exist yet gives an empty string.
    std::string Log() const
    {
        std::ifstream in(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string folder;
    std::string log;
};

// Once a child has been waited for, the kernel no longer knows it as ours and waitpid fails with
// ECHILD. A child still running would give 0, and one that ended without being collected would
// give its pid, so both count as not reaped.
bool Reaped(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(LSoundDecoderFraming, RatesAndChannelsOfTheDecoders)
{
    ScratchFolder scratch;
    FakePrograms fake(scratch, "programs");
    struct Row {
        int given;
        int reported;
    };
    // The low AAC rates are reported doubled, 22050 as 44100 for example, while 48000 stays as it
    // is. The AC-3 and AMR decoders below show no such doubling.
    for (const Row& row : {Row {22050, 44100}, Row {24000, 48000}, Row {48000, 48000}, Row {8000, 16000}}) {
        // Starts as true so that the check proves the constructor cleared it.
        bool failed = true;
        LAACDecoder aac(row.given, failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(row.reported, aac.GetSampleRate()) << row.given;
        EXPECT_EQ(2, aac.GetChannels());
    }
    bool failed = true;
    LAC3Decoder ac3(44100, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(44100, ac3.GetSampleRate());
    LAMRDecoder amr(failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(8000, amr.GetSampleRate());
    EXPECT_EQ(1, amr.GetChannels());
    // Extra data's AudioSpecificConfig names the rate: index 7 is 22050 Hz.
    const uint8_t config[2] = {0x13, 0x90};
    // The rate in the extra data must win over the 48000 passed beside it: 22050 doubled gives the
    // 44100 expected below.
    auto made = LMakeSoundDecoder(AV_CODEC_ID_AAC, 48000, config, 2);
    ASSERT_TRUE(made);
    EXPECT_EQ(44100, made->GetSampleRate());
    // No decoder program handles MP2, so the result is empty.
    EXPECT_FALSE(LMakeSoundDecoder(AV_CODEC_ID_MP2, 44100, nullptr, 0));
}

// Each packet goes to the program behind a four-byte length, highest byte first. The empty packet
// is written first and succeeds, yet the log must begin with the length of the second one: not
// even a zero length may reach the pipe.
TEST(LSoundDecoderFraming, EchoedBlocksComeBackWholeAndAnEmptyPacketWritesNothing)
{
    ScratchFolder scratch;
    FakePrograms fake(scratch, "programs");
    fake.Mode("echo");
    bool failed = true;
    LAC3Decoder decoder(48000, failed);
    ASSERT_FALSE(failed);
    const std::vector<uint8_t> packet = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(decoder.WriteSoundPacket(nullptr, 0));
    ASSERT_TRUE(decoder.WriteSoundPacket(packet.data(), packet.size()));
    std::vector<uint8_t> out;
    ASSERT_EQ(packet.size(), decoder.ReadSound(out));
    EXPECT_TRUE(std::equal(packet.begin(), packet.end(), out.begin()));
    // The length 4 is passed explicitly because the literal begins with zero bytes, at which a
    // plain C string would end.
    EXPECT_EQ(std::string("\0\0\0\x08", 4) + std::string(packet.begin(), packet.end()), fake.Log());
}

// AMR goes to the program as a plain file stream, with the magic once at the start of each run and
// no length before the packets. The frames have to be counted, since their number tells how much
// sound to expect back.
TEST(LSoundDecoderFraming, AmrFramesAreCountedAndTheMagicStartsEveryRun)
{
    ScratchFolder scratch;
    FakePrograms fake(scratch, "programs");
    fake.Mode("amr");
    // One 12.2 kbit/s frame (type 7, 32 bytes) and one SID frame (type 8, 6 bytes).
    std::vector<uint8_t> packet(38, 0x55);
    // The frame type sits in bits 3 to 6 of the first byte of a frame. Type 7 leads over 32 bytes
    // to the next header at offset 32, and type 8 over 6 more to the end at 38. Cut at 35, the
    // second frame has only 3 of its 6 bytes.
    packet[0] = 7 << 3 | 4;
    packet[32] = 8 << 3 | 4;
    EXPECT_EQ(2, LAMRDecoder::CountFrames(packet.data(), packet.size()));
    // A cut-off last frame is not counted (the program would wait for it).
    EXPECT_EQ(1, LAMRDecoder::CountFrames(packet.data(), 35));
    bool failed = true;
    LAMRDecoder decoder(failed);
    ASSERT_FALSE(failed);
    std::vector<uint8_t> out;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(decoder.WriteSoundPacket(packet.data(), packet.size()));
        // Two frames of 160 samples at two bytes each make 640 bytes, so the second frame starts
        // at byte 320. The fake numbers its frames from 0, and seeing 0 again in the second run
        // proves that a new program was started.
        ASSERT_EQ(640u, decoder.ReadSound(out));
        EXPECT_EQ(0, out[0]);
        EXPECT_EQ(1, out[320]);
        if (run == 0) {
            ASSERT_TRUE(decoder.Restart());
        }
    }
    decoder.Restart(); // ends the second run, so its log is complete
    const std::string once = "#!AMR\n" + std::string(packet.begin(), packet.end());
    EXPECT_EQ(once + once, fake.Log());
}

// A refused length yields nothing, while a program that dies inside a block still yields the 100
// bytes that arrived. In both cases the decoder must close itself during the read, collect the
// child, and from then on refuse writes and return no sound.
TEST(LSoundDecoderFraming, OversizedLengthsAndDeathInsideABlockCloseThePipesAndReapTheProgram)
{
    ScratchFolder scratch;
    FakePrograms fake(scratch, "programs");
    const std::vector<uint8_t> packet(400, 9);
    struct Row {
        const char* mode;
        size_t bytes;
    };
    for (const Row& row : {Row {"oversize", 0}, Row {"die", 100}}) {
        SCOPED_TRACE(row.mode);
        fake.Mode(row.mode);
        bool failed = true;
        LAACDecoder decoder(48000, failed);
        ASSERT_FALSE(failed);
        // Taken while the program still runs, because the check for a collected child needs the
        // number after the decoder has closed.
        const pid_t pid = decoder.GetProcessId();
        ASSERT_TRUE(decoder.WriteSoundPacket(packet.data(), packet.size()));
        std::vector<uint8_t> out;
        EXPECT_EQ(row.bytes, decoder.ReadSound(out));
        EXPECT_FALSE(decoder.IsOpen());
        EXPECT_TRUE(Reaped(pid));
        EXPECT_FALSE(decoder.WriteSoundPacket(packet.data(), packet.size()));
        EXPECT_EQ(0u, decoder.ReadSound(out));
    }
}

// The folder name holds two commands that a shell would carry out, creating the files x and y.
// Decoding must work with the name taken literally, and neither file may appear.
TEST(LSoundDecoderFraming, AProgramFolderWithShellSyntaxRunsNoShell)
{
    ScratchFolder scratch;
    const std::string work = scratch.Path("work");
    mkdir(work.c_str(), 0700);
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    // A command run by a shell would create its files in the current folder, so the test moves to
    // an empty one where they would be noticed.
    ASSERT_EQ(0, chdir(work.c_str()));
    {
        // The inner block ends the decoder and the fake programs before the working folder is
        // changed back.
        FakePrograms fake(scratch, "$(touch x)`touch y`");
        fake.Mode("echo");
        bool failed = true;
        LAACDecoder decoder(44100, failed);
        EXPECT_FALSE(failed);
        const uint8_t packet[4] = {1, 2, 3, 4};
        ASSERT_TRUE(decoder.WriteSoundPacket(packet, 4));
        std::vector<uint8_t> out;
        EXPECT_EQ(4u, decoder.ReadSound(out));
    }
    ASSERT_EQ(0, chdir(previous));
    for (const char* name : {"x", "y"}) {
        EXPECT_NE(0, access((work + "/" + name).c_str(), F_OK)) << name;
        EXPECT_NE(0, access(scratch.Path(name).c_str(), F_OK)) << name;
    }
}

TEST(LSoundDecoderFraming, MissingProgramsFailTheDecoderAndGiveAnErrorSource)
{
    ScratchFolder scratch;
    LSoundDecoder::SetProgramFolderForTest(scratch.Path("nothing-here").c_str());
    // Starts as false here, the opposite of the other tests, so that the constructor has to raise
    // it.
    bool failed = false;
    LAACDecoder decoder(44100, failed);
    EXPECT_TRUE(failed);
    // The factory turns a failed start into an empty result, so a caller never receives a decoder
    // without a program.
    EXPECT_FALSE(LMakeSoundDecoder(AV_CODEC_ID_AC3, 48000, nullptr, 0));
    LSoundDecoder::SetProgramFolderForTest("");
}

// ---- real programs ----

class DecoderPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LFFMPEGManager::Get().CanDecodeSound());
        LSoundDecoder::SetProgramFolderForTest(VORN_DECODER_PROGRAMS);
    }
    // Googletest runs this even after a failed assertion, so neither the refusal of FFmpeg's
    // decoders nor the program folder leaks into the next test.
    void TearDown() override
    {
        LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(false);
        LSoundDecoder::SetProgramFolderForTest("");
    }

    // Empty samples mean that the file or its sound source could not be opened; the callers assert
    // on that before they compare.
    struct Decoded {
        std::string component;
        int rate = 0;
        int channels = 0;
        std::vector<int> samples;
    };
    static Decoded Decode(const std::string& path)
    {
        Decoded decoded;
        auto manager = std::make_shared<LFFMPEGSourceManager>();
        if (!manager->Open(path.c_str()))
            return decoded;
        char component[kMaxPathBytes];
        manager->GetSoundStreamComponent(0, component, true);
        decoded.component = component;
        LSoundSource source = manager->GetSoundSource(0, true);
        if (source.Error())
            return decoded;
        // The codec delay is handed over as the number of samples to drop before Init and before
        // the first read, so the priming at the start is not part of the samples compared.
        manager->SetSamplesToDrop(manager->GetCodecDelay());
        manager->Init();
        decoded.rate = source.GetSampleRate();
        decoded.channels = source.GetChannels();
        decoded.samples = ReadAll(source, 4096);
        return decoded;
    }

    // AMR narrow-band at 12.2 kbit/s of a tone, in the storage format.
    std::string MakeAmr(const std::string& name, double seconds)
    {
        const std::string path = scratch.Path(name);
        void* encoder = Encoder_Interface_init(0);
        std::string bytes = "#!AMR\n";
        short speech[160];
        unsigned char frame[64];
        // AMR works in frames of 20 ms, 160 samples at 8000 Hz, so there are 50 in a second and
        // two seconds make 100. The phase runs on f * 160 + i, which keeps the tone continuous
        // across frames.
        for (int f = 0; f < int(seconds * 50); ++f) {
            for (int i = 0; i < 160; ++i)
                speech[i] = short(8000 * std::sin(2 * M_PI * 440 * (f * 160 + i) / 8000.0));
            const int size = Encoder_Interface_Encode(encoder, MR122, speech, frame, 0);
            bytes.append(reinterpret_cast<char*>(frame), size_t(size));
        }
        Encoder_Interface_exit(encoder);
        WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
        return path;
    }

    ScratchFolder scratch;
};

// The error left after the best alignment within a few frames (the programs
// and FFmpeg trim starts differently), in percent of the reference's power.
double BestAlignedErrorPercent(const std::vector<int>& ours, const std::vector<int>& reference, int channels,
                               int maxLagFrames)
{
    // Every lag over the whole decoding: the overlap is worked out once per
    // lag and read through plain pointers, light work even unoptimised.
    const int* a = ours.data();
    const int* b = reference.data();
    const long aCount = long(ours.size()), bCount = long(reference.size());
    // If no lag can be compared, this value is returned and fails any tolerance in use.
    double best = 1e9;
    for (int lag = -maxLagFrames; lag <= maxLagFrames; ++lag) {
        double error = 0;
        double power = 0;
        // The lag counts whole frames, so that left is compared with left. A lag of -2 in stereo
        // gives a shift of -4, and the overlap then starts at a[4] against b[0].
        const long shift = long(lag) * channels;
        const long first = std::max(0L, -shift), end = std::min(aCount, bCount - shift);
        for (long i = first; i < end; ++i) {
            const double r = b[i + shift];
            const double d = double(a[i]) - r;
            error += d * d;
            power += r * r;
        }
        const size_t compared = end > first ? size_t(end - first) : 0;
        // More than half of our samples must overlap, or a short stretch could match by chance.
        // The power check prevents a division by zero on a silent reference.
        if (compared > ours.size() / 2 && power > 0)
            best = std::min(best, 100.0 * std::sqrt(error / power));
    }
    return best;
}

// amrdec2 run on the file itself (its standard input), in the graph's scale.
std::vector<int> AmrProgramOnFile(const ScratchFolder& scratch, const std::string& path)
{
    const std::string out = scratch.Path("amrdec2.raw");
    std::string program = std::string(VORN_DECODER_PROGRAMS) + "/amrdec2";
    std::vector<char*> argv = {program.data(), const_cast<char*>("-x"), const_cast<char*>("-"),
                               const_cast<char*>("-"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens take place in the child, as its descriptors 0 and 1, so this process keeps its
    // own input and output.
    posix_spawn_file_actions_addopen(&actions, 0, path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::vector<int> samples;
    if (spawned != 0)
        return samples;
    // The output is complete only after the program has ended, so the wait has to come before the
    // file is read.
    waitpid(pid, nullptr, 0);
    const Bytes bytes = ReadBytes(out);
    // Joins two bytes, low one first, into a signed 16-bit sample and multiplies by 16 for the
    // graph's scale. The bytes FF FF give -1 and then -16. A single byte left at the end is
    // skipped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(int(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8))) * 16);
    return samples;
}

TEST_F(DecoderPrograms, AmrThroughFFmpegMatchesTheFFmpegProgram)
{
    const std::string path = MakeAmr("tone.amr", 2);
    const Decoded decoded = Decode(path);
    // An empty component name means that FFmpeg decoded the stream itself, without a decoder
    // program.
    EXPECT_EQ("", decoded.component);
    EXPECT_EQ(8000, decoded.rate);
    std::vector<int> peer;
    for (int32_t value : PeerDecodeS32(scratch, path))
        peer.push_back(value >> kPeerShift);
    ASSERT_EQ(peer.size(), decoded.samples.size());
    int most = 0;
    for (size_t i = 0; i < peer.size(); ++i)
        most = std::max(most, std::abs(peer[i] - decoded.samples[i]));
    EXPECT_LE(most, 1);
}

// Each file is decoded twice by the same code, first by FFmpeg as the reference and then with its
// decoders refused, which leaves the work to the program named in the row. How the two are
// compared depends on the row: exactly for AMR, by length where the rate doubles, otherwise by the
// remaining error.
TEST_F(DecoderPrograms, StreamsFFmpegRefusesAreDecodedByThePrograms)
{
    struct Row {
        std::string name;
        std::vector<std::string> make; // empty: AMR made by the encoder library
        const char* component;
        int rate;
        int channels;
        int maxLagFrames;
        double tolerancePercent; // the programs' decoders differ from FFmpeg's
    };
    const std::string tone = "aevalsrc=0.4*sin(2*PI*440*t)|0.3*sin(2*PI*650*t):s=";
    const Row rows[] = {
        {"aac.m4a", {"-f", "lavfi", "-i", tone + "48000:d=2", "-c:a", "aac", "-aac_pns", "0"}, "aacdec3", 48000, 2,
         2048, 1},
        {"low.m4a", {"-f", "lavfi", "-i", tone + "22050:d=2", "-c:a", "aac", "-aac_pns", "0"}, "aacdec3", 44100, 2,
         0, 0},
        {"ac3.ac3", {"-f", "lavfi", "-i", tone + "48000:d=2", "-c:a", "ac3"}, "a52dec3", 48000, 2, 512, 1},
        {"speech.amr", {}, "amrdec2", 8000, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path;
        if (row.make.empty()) {
            path = MakeAmr(row.name, 2);
        } else {
            std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
            args.insert(args.end(), row.make.begin(), row.make.end());
            args.push_back(path = scratch.Path(row.name));
            ASSERT_TRUE(RunProgram(args));
        }
        const Decoded reference = Decode(path);
        ASSERT_FALSE(reference.samples.empty());
        // The refusal applies to the whole process, so it encloses just this one decoding and
        // spares the reference of the next row.
        LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(true);
        const Decoded piped = Decode(path);
        LFFMPEGSourceManager::RefuseFFmpegDecodersForTest(false);
        EXPECT_EQ(row.component, piped.component);
        EXPECT_EQ(row.rate, piped.rate);
        EXPECT_EQ(row.channels, piped.channels);
        ASSERT_FALSE(piped.samples.empty());
        if (row.make.empty()) {
            // FFmpeg's AMR decoder is not the reference decoder: the pipe
            // gives exactly what the program gives on the whole file.
            EXPECT_EQ(AmrProgramOnFile(scratch, path), piped.samples);
            continue;
        }
        if (piped.rate != reference.rate) {
            // Twice the rate (SBR): the length shows it; the samples differ.
            EXPECT_NEAR(double(reference.samples.size()) * 2, double(piped.samples.size()), 2 * 2048.0 * 2);
            continue;
        }
        // The allowance grows with the lag of the row: 2 * 2048 * 2 + 4096 = 12288 samples for AAC
        // and 6144 for AC-3, both channels counted.
        EXPECT_NEAR(double(reference.samples.size()), double(piped.samples.size()), 2.0 * row.maxLagFrames * 2 + 4096);
        EXPECT_LE(BestAlignedErrorPercent(piped.samples, reference.samples, row.channels, row.maxLagFrames),
                  row.tolerancePercent);
    }
}

} // namespace
