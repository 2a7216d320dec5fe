// The real encoder programs from tools/, driven through their front ends;
// what they write is decoded again with Debian's ffmpeg.
#include "LChildProcess.h"
#include "LSoundEncoderPipe.h"
#include "LSoundEncoderProgram.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kPrograms = VORN_ENCODER_PROGRAMS;

// Each sound test goes the same way round: Sine makes a tone, a front end encodes it, the packets
// are written to a file in a scratch folder of the test's own, and Decode turns that file back
// into samples. Lossy coding changes the sample values, so only the length and the pitch are
// compared.
class EncoderPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the pattern in place, so the pattern is
        // copied to m_folder only afterwards. If it fails, m_folder stays empty and TearDown has
        // nothing to remove.
        std::string pattern = testsupport::TempPattern("vorn-encoders");
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string Path(const char* name) const { return m_folder + "/" + name; }

    // 16-bit sine at amplitude 0.5, in the sound encoders' 32-bit form.
    static std::vector<int> Sine(int rate, int channels, double hz, double seconds)
    {
        const int frames = static_cast<int>(rate * seconds);
        std::vector<int> samples(static_cast<size_t>(frames) * channels);
        // The value is cut to a 16-bit integer before it is multiplied by 16, so the low four bits
        // are zero: the peak 16384 becomes 262144, and a shift right by 4 gives back exactly
        // 16384. Every channel gets the same value.
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[size_t(i) * channels + c] =
                    static_cast<int>(16384 * std::sin(2 * M_PI * hz * i / rate)) * 16;
        return samples;
    }

    // The first channel of a decoded file as 16-bit samples at its own rate.
    static std::vector<int16_t> Decode(const std::string& file, const char* format)
    {
        const std::string raw = file + ".raw";
        // The format before -i makes ffmpeg read the file as that kind instead of probing it. -ac
        // 1 mixes the channels down, which keeps the pitch because Sine fills them alike, and with
        // no -ar the rate stays the file's own.
        const char* argv[] = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f",  format, "-i",
                              file.c_str(), "-ac", "1", "-f", "s16le", raw.c_str(), nullptr};
        LChildProcess ffmpeg;
        int status = -1;
        // A failure at any step gives an empty result, which the callers' length check then
        // reports as 0 seconds instead of 2.
        if (!ffmpeg.Start(argv) || !ffmpeg.Wait(status) || LChildProcess::ExitCode(status) != 0)
            return {};
        std::ifstream in(raw, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int16_t> samples(bytes.size() / 2);
        memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // Frequency from the rising zero crossings of the middle of the sound.
    static double Frequency(const std::vector<int16_t>& s, int rate)
    {
        // Only the middle half counts, which keeps the encoder's delay and padding at the two ends
        // out of the measurement.
        const size_t from = s.size() / 4, to = s.size() * 3 / 4;
        int crossings = 0;
        size_t first = 0, last = 0;
        for (size_t i = from + 1; i < to; ++i)
            if (s[i - 1] < 0 && s[i] >= 0) {
                if (!crossings)
                    first = i;
                last = i;
                ++crossings;
            }
        // N crossings enclose N - 1 periods: at 48000 Hz, crossings at 100, 148 and 196 give 2 *
        // 48000 / 96 = 1000 Hz. With fewer than two there is no distance to divide by, so the
        // answer is 0.
        return crossings > 1 ? (crossings - 1) * double(rate) / double(last - first) : 0;
    }

    // Encodes, flushes and collects every packet in order.
    static std::vector<std::string> Run(LSoundEncoderProgram& encoder, const std::vector<int>& samples, int channels,
                                        int frameSamples, std::vector<int64_t>& stamps)
    {
        std::vector<std::string> packets;
        LMediaPacket packet;
        const int frames = static_cast<int>(samples.size()) / channels;
        for (int at = 0; at < frames; at += frameSamples) {
            // The last piece may be short: 88200 frames in steps of 1152 leave 648 for the 77th
            // call.
            const int n = std::min(frameSamples, frames - at);
            // EXPECT, not ASSERT, because gtest's fatal checks can't be used in a function that
            // returns a value.
            EXPECT_TRUE(encoder.Encode(samples.data() + size_t(at) * channels, n));
            while (encoder.GetNextPacket(packet)) {
                packets.emplace_back(reinterpret_cast<char*>(packet.data.get()), size_t(packet.size));
                stamps.push_back(packet.pts);
            }
        }
        // Flush must come before the last round of reading, since it makes the encoder hand over
        // the sound it still holds.
        EXPECT_TRUE(encoder.Flush());
        while (encoder.GetNextPacket(packet)) {
            packets.emplace_back(reinterpret_cast<char*>(packet.data.get()), size_t(packet.size));
            stamps.push_back(packet.pts);
        }
        return packets;
    }

    std::string m_folder;
};

TEST_F(EncoderPrograms, MP3SineDecodesToItsLengthAndPitch)
{
    struct Case {
        int rate, channels, kbit, frameSamples;
    };
    // MPEG-1 Layer III at 44100 Hz has 1152 samples in a frame, MPEG-2 at 22050 Hz only 576, so
    // both frame sizes are covered.
    for (const Case c : {Case{44100, 2, 128, 1152}, Case{22050, 1, 64, 576}}) {
        SCOPED_TRACE(c.rate);
        const std::string program = kPrograms + "/mp3el2";
        // Starts as true, so a constructor that never sets it can't pass for a success.
        bool failed = true;
        LSoundEncoderMP3 mp3(c.rate, static_cast<unsigned char>(c.channels), c.kbit, failed, program.c_str());
        ASSERT_FALSE(failed);
        std::vector<int64_t> stamps;
        const auto packets = Run(mp3, Sine(c.rate, c.channels, 1000, 2.0), c.channels, c.frameSamples, stamps);
        ASSERT_GT(packets.size(), 10u);
        // Stamps count samples per channel, with no gap or offset: 0, 1152, 2304 for the first
        // case.
        for (size_t i = 0; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i], int64_t(i) * c.frameSamples);
        const std::string file = Path("sine.mp3");
        std::ofstream out(file, std::ios::binary);
        for (const std::string& p : packets)
            out << p; // each packet is one whole frame
        // Closed before decoding, or bytes still in the stream's buffer would be missing from the
        // file ffmpeg reads.
        out.close();
        const auto decoded = Decode(file, "mp3");
        EXPECT_NEAR(decoded.size() / double(c.rate), 2.0, 0.1);
        EXPECT_NEAR(Frequency(decoded, c.rate), 1000, 5);
    }
}

TEST_F(EncoderPrograms, AACSineDecodesToItsLengthAndPitch)
{
    const std::string program = kPrograms + "/aacenc4";
    // Without a global header each packet carries an ADTS header, so the
    // packets one after the other are a playable AAC stream.
    LSoundEncoderAAC aac(48000, 2, 128, false, program.c_str());
    ASSERT_FALSE(aac.failed);
    EXPECT_EQ(aac.ExtraInfoSize(), 2);
    std::vector<int64_t> stamps;
    const auto packets = Run(aac, Sine(48000, 2, 1000, 2.0), 2, 1024, stamps);
    // Two seconds are 96000 samples, or 93.75 frames of 1024, so this bound allows hardly any
    // loss.
    ASSERT_GT(packets.size(), 90u);
    for (size_t i = 0; i < stamps.size(); ++i)
        ASSERT_EQ(stamps[i], int64_t(i) * 1024);
    const std::string file = Path("sine.aac");
    std::ofstream out(file, std::ios::binary);
    for (const std::string& p : packets)
        out << p;
    out.close();
    const auto decoded = Decode(file, "aac");
    EXPECT_NEAR(decoded.size() / 48000.0, 2.0, 0.1);
    EXPECT_NEAR(Frequency(decoded, 48000), 1000, 5);
}

TEST_F(EncoderPrograms, AMRSineDecodesToItsLengthAndPitch)
{
    const std::string program = kPrograms + "/amrenc2";
    bool failed = true;
    LAMREncoder amr(12200, failed, program.c_str());
    ASSERT_FALSE(failed);
    const auto sine = Sine(8000, 1, 440, 2.0);
    std::vector<int16_t> pcm(sine.size());
    // Undoes Sine's factor of 16, as this encoder takes plain 16-bit samples.
    for (size_t i = 0; i < sine.size(); ++i)
        pcm[i] = static_cast<int16_t>(sine[i] >> 4);
    std::string stream = "#!AMR\n";
    unsigned char frame[LSoundEncoderPipe::kMaxPacketBytes];
    // One AMR frame is 20 ms: 160 samples, 320 bytes. The 16000 samples divide evenly into 100
    // frames; a length that did not would make the last write read past the end of pcm.
    for (size_t at = 0; at < pcm.size(); at += 160) {
        ASSERT_EQ(amr.WriteSound(pcm.data() + at, 320), 320);
        for (int n; (n = amr.ReadSoundPacket(frame)) > 0;)
            stream.append(reinterpret_cast<char*>(frame), size_t(n));
    }
    // The input ends first; what the encoder still had to give is then read with ReadSound until
    // nothing is left.
    amr.EndOfStream();
    EXPECT_EQ(amr.ExitCode(), 0);
    for (int n; (n = amr.ReadSound(frame)) > 0;)
        stream.append(reinterpret_cast<char*>(frame), size_t(n));
    // A 12.2 kbit/s frame takes 32 bytes, one header byte and 31 of speech, so the whole is 6 +
    // 3200 = 3206 bytes.
    EXPECT_EQ(stream.size(), 6u + 100 * 32);
    const std::string file = Path("sine.amr");
    std::ofstream(file, std::ios::binary) << stream;
    const auto decoded = Decode(file, "amr");
    EXPECT_NEAR(decoded.size() / 8000.0, 2.0, 0.05);
    EXPECT_NEAR(Frequency(decoded, 8000), 440, 5);
}

TEST_F(EncoderPrograms, ProgramsRefuseBadArgumentsAndPathsAreNeverShellText)
{
    // A program path holding shell syntax is only a file name.
    const std::string marker = Path("x");
    const std::string hostile = m_folder + "/\"$(touch " + marker + ")\"/mp3el2";
    // Starts as false here, the opposite of the expected result, so the constructor itself has to
    // report the failure.
    bool failed = false;
    LSoundEncoderMP3 mp3(44100, 2, 128, failed, hostile.c_str());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(std::filesystem::exists(marker));

    struct Case {
        const char* program;
        std::vector<const char*> arguments;
    };
    // The rows vary the mode name, the sample rate, an unknown option, and file names where the
    // other rows have "-".
    const std::vector<Case> cases = {
        {"amrenc2", {"MR99", "-", "-"}},
        {"amrenc2", {"MR74", "in.raw", "-"}},
        {"mp3el2", {"-r", "-s", "44.100", "-b", "128", "out.mp3"}},
        {"mp3el2", {"-r", "-s", "96.000", "-b", "128", "-", "-"}},
        {"mp3el2", {"--bogus", "-", "-"}},
        {"aacenc4", {"-C", "2", "-R", "44000", "-b", "128", "-X", "-Z", "-o", "-", "-"}},
        {"aacenc4", {"-C", "2", "-R", "44100", "-b", "128", "-o", "out.aac", "-"}},
    };
    for (const Case& c : cases) {
        const std::string program = kPrograms + "/" + c.program;
        // These pointers borrow from program and c, which both outlive the child's run.
        std::vector<const char*> argv = {program.c_str()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        argv.push_back(nullptr);
        LChildProcess child;
        int status = -1;
        ASSERT_TRUE(child.Start(argv.data(), LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kNull));
        ASSERT_TRUE(child.Wait(status));
        EXPECT_NE(LChildProcess::ExitCode(status), 0) << c.program << " " << c.arguments[0];
    }
}

TEST(EncoderProgramPaths, OurProgramsAreFoundBesideTheRunningProgramOnly)
{
    char path[kMaxPathBytes];
    // The test program does not live in bin/, so none is found beside it,
    // and a name that is not ours never resolves to anything.
    EXPECT_FALSE(LEncoderProgramPath("mp3el", path));
    EXPECT_FALSE(LEncoderProgramPath("../bin/mp3el2", path));
    // The whole name has to match: "mp3el", one character short, is refused below.
    EXPECT_TRUE(LIsEncoderProgram("mp3el2"));
    EXPECT_FALSE(LIsEncoderProgram("mp3el"));
    EXPECT_FALSE(LIsEncoderProgram("ffmpeg17"));
}

} // namespace
