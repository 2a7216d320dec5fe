/*
 * Checks the sound encoder pipes and the encoders built on them against a fake program that plays
 * a short script of steps, so the test decides which bytes arrive and when. Length-prefixed tests
 * pass the script as program arguments; the AMR, AAC and MP3 encoders build their own command
 * line, so theirs travels in an environment variable. Data goes in through the write calls,
 * EndOfStream or Flush closes the input, and packets are then read until none is left.
 * ReadSoundPacket is the call used while the program still runs, and it gives 0 when no whole
 * packet is there; ReadSound drains what remains after the end.
 */
#include "LSoundEncoderPipe.h"
#include "LSoundEncoderProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A length-prefixed encoder running the fake program with the given steps.
class Scripted : public LVariablePacketLengthEncoder {
public:
    // Takes the steps by value because it turns them into an argument list: the program goes in
    // front and a null pointer ends the list. The steps are string literals, so the pointers stay
    // valid for the child's start.
    explicit Scripted(std::vector<const char*> steps)
    {
        steps.insert(steps.begin(), VORN_FAKE_SOUND_ENCODER);
        steps.push_back(nullptr);
        started = Start(steps.data());
    }
    int GetInputSamplesNumber() const override { return 1024; }
    // Waits until the fake has written at least bytes (each step is one write).
    bool WaitFor(size_t bytes)
    {
        // A steady clock keeps the 20 second limit independent of changes to the system time. The
        // limit turns a fake that stops writing into a failed test instead of an endless loop.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Available() < bytes) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    // The single byte releases a fake that is held at a G step. A failing ASSERT here leaves only
    // Go, not the test that called it.
    void Go() { ASSERT_EQ(WriteSound("g", 1), 1); }
    bool started = false;
};

std::string Text(const unsigned char* buffer, int bytes)
{
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bytes));
}

TEST(LengthPrefixedReader, ReadsALengthAndItsBodyInOneCall)
{
    Scripted fake({"L5", "Bhello", "L3", "Babc", "E"});
    ASSERT_TRUE(fake.started);
    // Two 4-byte lengths plus bodies of 5 and 3 bytes make 16. Waiting for all of them rules out a
    // 0 that only means the data has not arrived yet.
    ASSERT_TRUE(fake.WaitFor(16));
    unsigned char buffer[LSoundEncoderPipe::kMaxPacketBytes];
    EXPECT_EQ(Text(buffer, fake.ReadSoundPacket(buffer)), "hello");
    EXPECT_EQ(Text(buffer, fake.ReadSoundPacket(buffer)), "abc");
    EXPECT_EQ(fake.ReadSoundPacket(buffer), 0);
    EXPECT_TRUE(fake.IsFinished()); // nothing waiting
    // The fake is held at its E step until its input closes, so it cannot exit, and has no exit
    // code, before this call.
    fake.EndOfStream();
    EXPECT_EQ(fake.ExitCode(), 0);
}

TEST(LengthPrefixedReader, KeepsALengthPendingUntilItsBodyArrives)
{
    Scripted fake({"L5", "G", "Bhel", "G", "Blo", "E"});
    ASSERT_TRUE(fake.WaitFor(4));
    unsigned char buffer[LSoundEncoderPipe::kMaxPacketBytes];
    EXPECT_EQ(fake.ReadSoundPacket(buffer), 0); // length taken, body missing
    fake.Go();
    // Only 3 bytes are expected, since the previous read already took the 4-byte length out of the
    // pipe.
    ASSERT_TRUE(fake.WaitFor(3));
    EXPECT_EQ(fake.ReadSoundPacket(buffer), 0); // still short
    fake.Go();
    // The count is 5, the 3 old bytes plus the 2 new ones: a read that finds a short body must
    // leave it in the pipe.
    ASSERT_TRUE(fake.WaitFor(5));
    EXPECT_EQ(Text(buffer, fake.ReadSoundPacket(buffer)), "hello");
    EXPECT_FALSE(fake.IsFailed());
}

TEST(LengthPrefixedReader, ZeroLengthsCarryNoPacket)
{
    Scripted polled({"L0", "L3", "Babc", "E"});
    ASSERT_TRUE(polled.WaitFor(11));
    unsigned char buffer[LSoundEncoderPipe::kMaxPacketBytes];
    // The zero length is consumed and reported as 0, the same value as for no data, so a polling
    // caller has to ask again to reach "abc".
    EXPECT_EQ(polled.ReadSoundPacket(buffer), 0);
    EXPECT_EQ(Text(buffer, polled.ReadSoundPacket(buffer)), "abc");

    Scripted drained({"E", "L0", "L0", "L3", "Babc"});
    drained.EndOfStream();
    // After the end of the stream 0 means that nothing more comes, so ReadSound has to step over
    // both zero lengths instead of returning for them.
    EXPECT_EQ(Text(buffer, drained.ReadSound(buffer)), "abc");
    EXPECT_EQ(drained.ReadSound(buffer), 0);
}

TEST(LengthPrefixedReader, EndOfStreamKeepsMoreOutputThanAPipeHolds)
{
    // 100 packets written only after the input ends: 100 kB, more than the
    // pipe buffer, so waiting for the program without reading would hang.
    Scripted fake({"E", "P100", "X0"});
    ASSERT_EQ(fake.WriteSound(std::string(50000, 's').data(), 50000), 50000);
    fake.EndOfStream();
    // The exit code is already known here although no packet has been read, so EndOfStream must
    // have stored the output while the program was finishing.
    EXPECT_EQ(fake.ExitCode(), 0);
    unsigned char buffer[LSoundEncoderPipe::kMaxPacketBytes];
    int packets = 0;
    while (fake.ReadSound(buffer) == 1000)
        ++packets;
    EXPECT_EQ(packets, 100);
    EXPECT_EQ(fake.WriteSound("late", 4), -1); // the input is closed
}

TEST(LengthPrefixedReader, BrokenStreamsFailWithoutOverrunningTheBuffer)
{
    struct Case {
        const char* name;
        std::vector<const char*> steps;
        // True closes the input and drains with ReadSound; false polls a program that is still
        // running with ReadSoundPacket.
        bool blocking;
    };
    // L10 promises 10 bytes and 3 follow; A0100 is two bytes of a 4-byte length. The 65537 cases
    // rely on kMaxPacketBytes being smaller than that, so raising the limit means changing them
    // too.
    const std::vector<Case> cases = {
        {"output ends inside a body", {"L10", "Babc", "X0"}, true},
        {"output ends inside a length", {"A0100", "X0"}, true},
        {"length above the packet buffer", {"L65537", "F65537", "E"}, false},
        {"length above the packet buffer, drained", {"L65537", "F65537", "E"}, true},
        {"huge length", {"L2147483647", "E"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted fake(c.steps);
        fake.SetReadRetries(3, 1);
        // The 16 extra bytes act as a guard. A read that goes one byte too far changes the byte at
        // index kMaxPacketBytes, which is compared below.
        std::vector<unsigned char> buffer(LSoundEncoderPipe::kMaxPacketBytes + 16, 0xEE);
        int result;
        if (c.blocking) {
            fake.EndOfStream();
            result = fake.ReadSound(buffer.data());
        } else {
            ASSERT_TRUE(fake.WaitFor(4));
            result = fake.ReadSoundPacket(buffer.data());
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(fake.IsFailed());
        EXPECT_EQ(buffer[LSoundEncoderPipe::kMaxPacketBytes], 0xEE);
        // A failure is final: both read calls keep returning 0, because after a bad length the
        // next packet's start can no longer be found.
        EXPECT_EQ(fake.ReadSound(buffer.data()), 0);
        EXPECT_EQ(fake.ReadSoundPacket(buffer.data()), 0);
    }
}

TEST(LengthPrefixedReader, AWriteToADeadProgramFails)
{
    Scripted fake({"X0"});
    const std::string block(1 << 20, 'x'); // more than a pipe holds
    // The pipe cannot absorb the whole block, so the write has to notice that the reader is gone.
    // It must return -1 and not let SIGPIPE end the test process.
    EXPECT_EQ(fake.WriteSound(block.data(), block.size()), -1);
    // These 16 bytes would fit into a pipe, so -1 shows that the earlier failure is remembered. An
    // empty write still counts as done and gives 0.
    EXPECT_EQ(fake.WriteSound(block.data(), 16), -1);
    EXPECT_EQ(fake.WriteSound(block.data(), 0), 0);
}

TEST(AMRReader, SkipsTheHeaderAndReadsWholeFrames)
{
    // The child inherits the variable when the constructor starts it, so it is set just before and
    // removed right after. G holds the frames back while the header is checked; one whole frame
    // and 7 stray bytes follow the end of input.
    setenv("FAKE_ENCODER_SCRIPT", "A2321414d520a G F20 F20 E F20 F7", 1);
    bool failed = true;
    LAMREncoder amr(6000, failed, VORN_FAKE_SOUND_ENCODER); // not a mode: MR74
    unsetenv("FAKE_ENCODER_SCRIPT");
    ASSERT_FALSE(failed);
    EXPECT_EQ(amr.FrameBytes(), 20);
    unsigned char buffer[LSoundEncoderPipe::kMaxPacketBytes];
    EXPECT_EQ(amr.ReadSoundPacket(buffer), 0); // header alone is not a frame
    ASSERT_EQ(amr.WriteSound("g", 1), 1);
    amr.EndOfStream();
    // AMR frames carry no length here, so the reader cuts the output by FrameBytes. The header
    // must be gone first, or each cut would be shifted by its 6 bytes.
    EXPECT_EQ(amr.ReadSound(buffer), 20);
    EXPECT_EQ(amr.ReadSound(buffer), 20);
    EXPECT_EQ(amr.ReadSound(buffer), 20);
    EXPECT_EQ(amr.ReadSound(buffer), 0); // a partial frame is no frame
}

TEST(AMRReader, ModesByBitRate)
{
    struct Case {
        int bits;
        const char* name;
        int bytes;
    };
    // A frame covers 20 ms and starts with one header byte: 4750 bit/s gives 95 bits, rounded up
    // to 12 bytes, plus 1 makes 13. Rates that match no mode exactly, such as 6000 and 0, fall
    // back to MR74.
    const Case cases[] = {{4750, "MR475", 13}, {5150, "MR515", 14}, {5900, "MR59", 16},  {6700, "MR67", 18},
                          {7400, "MR74", 20},  {7950, "MR795", 21}, {10200, "MR102", 27}, {12200, "MR122", 32},
                          {6000, "MR74", 20},  {0, "MR74", 20}};
    for (const Case& c : cases) {
        const LAMRMode& mode = kAMRModes[LAMRModeIndex(c.bits)];
        EXPECT_STREQ(mode.name, c.name) << c.bits;
        EXPECT_EQ(mode.frameBytes, c.bytes) << c.bits;
    }
}

TEST(AACSetup, AudioSpecificConfigBytes)
{
    struct Case {
        int rate, channels;
        unsigned char first, second;
    };
    // Five bits of object type, four of rate index, four of channel configuration and three zero
    // bits. For 44100 Hz stereo that is 00010 0100 0010 000, or 0x12 0x10. Eight channels are
    // written as configuration 7, hence 0x38.
    const Case cases[] = {{44100, 2, 0x12, 0x10}, {48000, 2, 0x11, 0x90}, {22050, 1, 0x13, 0x88},
                          {8000, 1, 0x15, 0x88},  {44100, 8, 0x12, 0x38}, {44100, 7, 0x12, 0x40},
                          {96000, 2, 0x10, 0x10}, {88200, 2, 0x10, 0x90}};
    for (const Case& c : cases) {
        unsigned char bytes[2];
        LMakeAACAudioSpecificConfig(c.rate, c.channels, bytes);
        EXPECT_EQ(bytes[0], c.first) << c.rate << " Hz, " << c.channels;
        EXPECT_EQ(bytes[1], c.second) << c.rate << " Hz, " << c.channels;
    }
    // The capped results equal 4.5 bits per sample and channel, cut to whole kbit: 44100 * 2 * 4.5
    // is 396.9 kbit and gives 396, 8000 * 4.5 gives 36. A request below the cap passes unchanged.
    EXPECT_EQ(LAACEncoder::CapBitrate(44100, 2, 448), 396);
    EXPECT_EQ(LAACEncoder::CapBitrate(44100, 2, 512), 396);
    EXPECT_EQ(LAACEncoder::CapBitrate(8000, 1, 64), 36);
    EXPECT_EQ(LAACEncoder::CapBitrate(48000, 2, 128), 128);
}

// The sound encoders over the fake: the command line comes back as the
// first packet, then the fake sends three 1000-byte packets.
TEST(SoundEncoderProgram, CommandLinesAndFrameCountStamps)
{
    struct Case {
        const char* name;
        bool aac;
        int rate, channels, kbit;
        const char* arguments;
        int frameSamples;
    };
    // The AAC request of 512 kbit shows up as -b 396 because of the cap. MP3 rates are written in
    // kHz with three decimals, and a 22050 Hz frame holds 576 samples instead of 1152.
    const Case cases[] = {
        {"AAC", true, 44100, 2, 512, "-C 2 -R 44100 -b 396 -r -X -Z -o - -", 1024},
        {"MP3 low rate mono", false, 22050, 1, 64, "-r -x -s 22.050 -m m -S -b 64 --cbr --nores --orvvideo - -", 576},
        {"MP3", false, 48000, 2, 128, "-r -x -s 48.000 -m j -S -b 128 --cbr --nores --orvvideo - -", 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("FAKE_ENCODER_SCRIPT", "E R P3", 1);
        std::unique_ptr<LSoundEncoderProgram> encoder;
        bool failed = true;
        if (c.aac)
            encoder = std::make_unique<LSoundEncoderAAC>(c.rate, c.channels, c.kbit, true, VORN_FAKE_SOUND_ENCODER);
        else
            encoder = std::make_unique<LSoundEncoderMP3>(c.rate, c.channels, c.kbit, failed, VORN_FAKE_SOUND_ENCODER);
        unsetenv("FAKE_ENCODER_SCRIPT");
        ASSERT_FALSE(encoder->failed);
        // Encode counts samples per channel while the buffer is interleaved, so it needs 2048
        // times the channel count.
        std::vector<int> samples(2048 * c.channels, 16 << 4);
        EXPECT_TRUE(encoder->Encode(samples.data(), 2048));
        LMediaPacket packet;
        EXPECT_FALSE(encoder->GetNextPacket(packet)); // nothing before the input ends
        EXPECT_EQ(packet.size, 0);
        EXPECT_TRUE(encoder->Flush());
        ASSERT_TRUE(encoder->GetNextPacket(packet));
        EXPECT_EQ(Text(packet.data.get(), packet.size), c.arguments);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(encoder->GetNextPacket(packet));
            EXPECT_EQ(packet.size, 1000);
            // Stamps come from counting packets, not from their contents. The command line took
            // number 0, so the first 1000-byte AAC packet is stamped 1024.
            EXPECT_EQ(packet.pts, int64_t(i) * c.frameSamples);
            EXPECT_EQ(packet.timeBaseNum, 1);
            EXPECT_EQ(packet.timeBaseDen, c.rate);
            EXPECT_EQ(packet.flags, LMediaPacket::kFlagKey);
        }
        EXPECT_FALSE(encoder->GetNextPacket(packet));
    }
    setenv("FAKE_ENCODER_SCRIPT", "X0", 1);
    LSoundEncoderAAC aac(44100, 2, 128, true, VORN_FAKE_SOUND_ENCODER);
    unsetenv("FAKE_ENCODER_SCRIPT");
    // The two setup bytes are there although the program exits at once, so they do not depend on
    // its output.
    EXPECT_EQ(aac.ExtraInfoSize(), 2);
    EXPECT_EQ(aac.ExtraInfo()[0], 0x12);
    std::vector<int> samples(1 << 20, 0);
    EXPECT_FALSE(aac.Encode(samples.data(), 1 << 19)); // the program is gone
}

TEST(SoundEncoderProgram, AMissingProgramRefusesEverything)
{
    bool failed = false;
    LSoundEncoderMP3 mp3(44100, 2, 128, failed, "/nonexistent/mp3el2");
    // The constructor reports through the reference that the program did not start. The object
    // still exists, and every call on it has to return false.
    EXPECT_TRUE(failed);
    int sample = 0;
    LMediaPacket packet;
    EXPECT_FALSE(mp3.Encode(&sample, 1));
    EXPECT_FALSE(mp3.Flush());
    EXPECT_FALSE(mp3.GetNextPacket(packet));
}

} // namespace
