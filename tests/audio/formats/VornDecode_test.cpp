// vorn-decode: a file opened through the readers comes out as a 16-bit or float
// WAV file holding the same audio; a file that does not open gives the failure
// text on stderr and exit status 1.
#include "ChildProgram.h"
#include "support/FormatFixtures.h"
#include "LAifFile.h"
#include "LWaveFile.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace fixtures;

namespace {

// Runs the built vorn-decode program as a child process and checks its exit status, its error text
// and the file it writes. Fixtures come from the AIFF sink, from sox and oggenc, or from bytes put
// together by hand, and RunTool starts the tool with stderr sent to a scratch file. Good inputs
// must come out with their audio intact. The table of hostile cases builds damaged files out of
// peer files read once per test, and each must give its own reason without leaving an output. The
// last test stops the tool in mid-write.
const std::string kTool = std::string(VORN_BINARY_DIR) + "/bin/vorn-decode";

// Exit status of the tool; its standard error goes to errPath.
int RunTool(std::vector<std::string> args, const std::string& errPath)
{
    // The arguments are taken by value, so the program's path can be put in front without touching
    // the caller's list.
    args.insert(args.begin(), kTool);
    return RunChildProgram(args, errPath);
}

// The input is 24-bit, yet the 16-bit output must equal it exactly. That works because each sample
// is a multiple of 160, and so of 16: the largest, 160000, is 10000 in 16 bits.
TEST(VornDecode, WritesTheAudioAs16BitOrFloatWave)
{
    ScratchFolder scratch;
    const std::string in = scratch.Path("in.aiff");
    std::vector<int> signal(3000 * 2);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (int(i % 2001) - 1000) * 160;
    {
        // The sink lives in a block of its own so that the AIFF file is finished and closed before
        // the tool opens it.
        LSoundSink sink = OpenAIFFSink(in.c_str(), 22050, 2, 24, kAIFFPCM);
        sink.Write(signal.data(), 3000);
    }
    ASSERT_EQ(0, RunTool({in, scratch.Path("out16.wav")}, scratch.Path("err")));
    LSoundSource pcm = LWaveFile::OpenSource(scratch.Path("out16.wav").c_str());
    ASSERT_FALSE(pcm.Error());
    EXPECT_EQ(22050, pcm.GetSampleRate());
    EXPECT_EQ(2, pcm.GetChannels());
    EXPECT_TRUE(ReadAll(pcm) == signal);

    ASSERT_EQ(0, RunTool({in, scratch.Path("outf.wav"), "--float"}, scratch.Path("err")));
    const Bytes header = ReadBytes(scratch.Path("outf.wav"));
    ASSERT_GT(header.size(), 46u);
    // Byte 20 is the low byte of the format tag, after 12 bytes of RIFF header and 8 of chunk
    // header.
    EXPECT_EQ(3, header[20]);  // IEEE float
    std::vector<float> floats = PeerDecodeF32(scratch, scratch.Path("outf.wav"));
    ASSERT_EQ(signal.size(), floats.size());
    // Full scale is 524288, or 32768 * 16. Dividing by a power of two is exact in a float, so the
    // values can be compared for equality.
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ(float(signal[i]) / 524288.0f, floats[i]) << i;
}

TEST(VornDecode, FailureTextGoesToStderrWithStatus1)
{
    ScratchFolder scratch;
    const std::string bad = scratch.Path("bad.wav");
    WriteBytes(bad, Bytes(50, 'x'));
    EXPECT_EQ(1, RunTool({bad, scratch.Path("o.wav")}, scratch.Path("err")));
    const Bytes err = ReadBytes(scratch.Path("err"));
    EXPECT_EQ("Cannot open the file \"" + bad + "\" because it is corrupt.\n", std::string(err.begin(), err.end()));
    // A missing input shares status 1 with a corrupt one; status 2 is kept for a wrong command
    // line, as in the next check.
    EXPECT_EQ(1, RunTool({scratch.Path("missing.au"), scratch.Path("o.wav")}, scratch.Path("err")));
    EXPECT_EQ(2, RunTool({bad}, scratch.Path("err"))) << "wrong arguments";
}

// Damaged and hostile files, made from files the peers wrote: each fails with
// exit status 1 and the reason, writes no output and leaves the input as it was.
struct HostileCase {
    const char* name;  // the file's name; its extension picks the reader
    // Gets the peer files by kind, "wav", "aiff" and "au", and returns the damaged file. Cases
    // made from nothing ignore the map.
    std::function<Bytes(const std::map<std::string, Bytes>&)> make;
    const char* reason;  // a part of the failure text
};

// Gives the offset of the first match of a four-character id; id must point to at least four
// characters. A result of 0 also means not found, so use it for chunks that are known to be in the
// file after its start.
size_t Find(const Bytes& b, const char* id)
{
    const auto at = std::search(b.begin(), b.end(), id, id + 4);
    return at == b.end() ? 0 : size_t(at - b.begin());
}

// Overwrites bytes in a copy, so the peer's file stays whole for the next case. The length does
// not change, and at plus the new bytes must fit inside b.
Bytes WithBytes(Bytes b, size_t at, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
}

// The 80-bit rate field of an AIFF file replaced.
Bytes AiffRate(const Bytes& aiff, const Bytes& rate) { return WithBytes(aiff, Find(aiff, "COMM") + 16, rate); }

// Wraps track events in a format 0 file with one track and 480 ticks a quarter note. The track
// length is taken from the events, so the damage lies in the events alone. In the running status
// case, after 10 ticks the note 62 reuses the status 0x90, and then 0x80 stands where its velocity
// belongs.
Bytes Midi(const Bytes& events)
{
    Bytes b;
    PutText(b, "MThd");
    PutBE32(b, 6);
    PutBE16(b, 0);
    PutBE16(b, 1);
    PutBE16(b, 480);
    PutText(b, "MTrk");
    PutBE32(b, std::uint32_t(events.size()));
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

// These are searched for as a part of the tool's message, which also names the file. The two keep
// a damaged file apart from one that is readable but holds no sound.
constexpr const char* kCorrupt = "because it is corrupt.";
constexpr const char* kNoAudio = "because it holds no audio that can be played.";

// The rate cases replace the 80-bit float 16 bytes into the COMM chunk. An exponent of all ones
// gives NaN or infinity. 0xC00B with 0xFA is -(2^12 * 1.953125) = -8000, and 0x4013 with 0xF424 is
// 2000000.
const HostileCase kHostileCases[] = {
    {"nan_rate.aiff", [](auto& peer) { return AiffRate(peer.at("aiff"), {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}); },
     kCorrupt},
    {"infinite_rate.aiff",
     [](auto& peer) { return AiffRate(peer.at("aiff"), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}); }, kCorrupt},
    {"negative_rate.aiff",
     [](auto& peer) { return AiffRate(peer.at("aiff"), {0xC0, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}); }, kCorrupt},
    {"two_megahertz.aiff",
     [](auto& peer) { return AiffRate(peer.at("aiff"), {0x40, 0x13, 0xF4, 0x24, 0, 0, 0, 0, 0, 0}); }, kCorrupt},
    {"chunk_size_wraps.aiff",
     [](auto& peer) {
         Bytes b = peer.at("aiff");
         Bytes junk;
         PutText(junk, "JUNK");
         // Added to the chunk's place in the file, this size passes the largest signed 32-bit
         // number. A reader that let the sum wrap could jump backwards; here the sample chunk
         // behind it must simply count as absent.
         PutBE32(junk, 0x7FFFFFFE);
         b.insert(b.begin() + long(Find(b, "SSND")), junk.begin(), junk.end());
         return b;
     },
     kNoAudio},
    {"sample_data_past_the_end.aiff",
     [](auto& peer) {
         // The offset field follows the SSND chunk's id and size, hence the 8. Its value puts the
         // first sample far beyond the end of the file.
         Bytes offset;
         PutBE32(offset, 0x7FFFFFF0);
         return WithBytes(peer.at("aiff"), Find(peer.at("aiff"), "SSND") + 8, offset);
     },
     kNoAudio},
    {"garbage_as_mp3.wav",
     [](auto&) {
         Bytes garbage(3000);
         for (size_t i = 0; i < garbage.size(); ++i)
             garbage[i] = static_cast<unsigned char>(i * 7919 >> 3);
         // 85 is the WAVE format tag for MP3, so the container is sound and the failure has to
         // come from decoding its contents.
         return MakeWave(85, 1, 8000, 0, garbage, 1);
     },
     kCorrupt},
    {"header_only.wav", [](auto& peer) { return Bytes(peer.at("wav").begin(), peer.at("wav").begin() + 44); }, kNoAudio},
    {"no_data.wav", [](auto&) { return MakeWave(1, 1, 8000, 16, {}); }, kNoAudio},
    {"header_only.au", [](auto& peer) { return Bytes(peer.at("au").begin(), peer.at("au").begin() + 24); }, kNoAudio},
    {"empty.gsm", [](auto&) { return Bytes(); }, kNoAudio},
    {"garbage.moh", [](auto&) { return Bytes(300, 0x5A); }, kNoAudio},
    {"bad_checksum.moh",
     [](auto&) {
         Bytes b(22, 0);          // header, no header block
         b.resize(22 + 12, 0);    // one segment of 0 samples...
         b.push_back(124);        // ...whose checksum should be 125
         return b;
     },
     "The MOH file is damaged: segment 1 fails its checksum"},
    {"running_status_slip.mid",
     [](auto&) { return Midi({0, 0x90, 60, 100, 10, 62, 0x80, 0, 62, 0, 0, 0xFF, 0x2F, 0}); },
     "The MIDI file is damaged: a channel message holds a status byte where its data belong."},
    {"garbage.ogg", [](auto&) { return Bytes(4000, 0x4F); }, "The decoder could not decode it: it is possibly corrupt or not a true Ogg file."},
    {"garbage.flac", [](auto&) { return Bytes(4000, 0x66); }, "The decoder could not decode it: it is possibly corrupt or not a true FLAC file."},
};

TEST(VornDecode, HostileFilesFailWithTheirReasonAndWriteNothing)
{
    ScratchFolder scratch;
    UseScratchHome(scratch);
    std::map<std::string, Bytes> peer;
    const std::string wav = scratch.Path("peer.wav");
    // The -D turns off sox's dither, which is random. The AIFF and AU files are then made from
    // this one WAV file.
    ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "8000", "-c", "1", "-b", "16", wav, "synth", "0.2", "sine", "440"}));
    ASSERT_TRUE(RunProgram({"sox", wav, scratch.Path("peer.aiff")}));
    ASSERT_TRUE(RunProgram({"sox", wav, scratch.Path("peer.au")}));
    for (const char* kind : {"wav", "aiff", "au"})
        peer[kind] = ReadBytes(scratch.Path(std::string("peer.") + kind));
    for (const HostileCase& c : kHostileCases) {
        const std::string in = scratch.Path(c.name);
        const Bytes bytes = c.make(peer);
        WriteBytes(in, bytes);
        // All cases share this output path. It must still be absent after each one, so an output
        // left by one case would fail the later ones too.
        const std::string out = scratch.Path("out.wav");
        EXPECT_EQ(1, RunTool({in, out}, scratch.Path("err"))) << c.name;
        const Bytes err = ReadBytes(scratch.Path("err"));
        const std::string text(err.begin(), err.end());
        EXPECT_NE(std::string::npos, text.find("\"" + in + "\"")) << c.name << ": " << text;
        EXPECT_NE(std::string::npos, text.find(c.reason)) << c.name << ": " << text;
        // The message must blame the input and not speak of trouble with writing the output.
        EXPECT_EQ(std::string::npos, text.find("write access")) << c.name << ": " << text;
        struct stat info;
        EXPECT_NE(0, stat(out.c_str(), &info)) << c.name << ": an output was left";
        EXPECT_TRUE(ReadBytes(in) == bytes) << c.name << ": the input changed";
    }
}

TEST(VornDecode, OpensAnyFileTheDispatcherOpens)
{
    ScratchFolder scratch;
    const std::string wav = scratch.Path("in.wav");
    ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5", "sine", "440"}));
    const std::string ogg = scratch.Path("in.ogg");
    // Without oggenc there is no file to decode, so the test is skipped and not failed.
    if (!RunProgram({"oggenc", "-Q", "-o", ogg, wav}))
        GTEST_SKIP() << "oggenc makes the fixture";
    const std::string out = scratch.Path("out.wav");
    ASSERT_EQ(0, RunTool({ogg, out}, scratch.Path("err")));
    LSoundSource written = LWaveFile::OpenSource(out.c_str());
    // This is a length, not a rate: half a second at 44100 Hz is 22050 frames, and the Ogg round
    // trip must keep it exactly.
    EXPECT_EQ(22050, written.GetEndSample());
    EXPECT_TRUE(ReadBytes(scratch.Path("err")).empty());

    const std::string junk = scratch.Path("junk.ogg");
    WriteBytes(junk, Bytes(100, 'j'));
    EXPECT_EQ(1, RunTool({junk, out}, scratch.Path("err")));
    const Bytes err = ReadBytes(scratch.Path("err"));
    EXPECT_NE(std::string::npos, std::string(err.begin(), err.end()).find("The decoder could not decode it"));
}

}

// An output file that already exists must keep its old contents when the tool dies while writing.
// The tool therefore must not empty or overwrite the target before the new audio is complete.
TEST(VornDecode, ARunCutOffHalfWayLeavesTheOutputAsItWas)
{
    ScratchFolder scratch;
    const std::string in = scratch.Path("in.aiff");
    // 20000 stereo frames take 80000 bytes in 16 bits, well over the 16384 allowed below, so the
    // tool cannot finish.
    std::vector<int> signal(20000 * 2, 1000);
    {
        LSoundSink sink = OpenAIFFSink(in.c_str(), 44100, 2, 16, kAIFFPCM);
        sink.Write(signal.data(), 20000);
    }
    const std::string out = scratch.Path("out.wav");
    WriteBytes(out, Bytes(7, 'p'));
    // The file size limit stops the tool part-way through its output, as a
    // full disk or a kill would.
    rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit small = old;
    // Only the soft limit goes down. The hard limit stays, so the test may raise the soft one
    // again without special rights. The child process inherits the limit.
    small.rlim_cur = 16384;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const int status = RunTool({in, out}, scratch.Path("err"));
    // Put back before the results are checked, because the limit also holds for this process and
    // the tests that run after it.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));
    // Just nonzero, since the limit may end the tool by a signal or make its write fail.
    EXPECT_NE(0, status);
    EXPECT_TRUE(ReadBytes(out) == Bytes(7, 'p'));
}
