// Creative Voice Files: the block chain (repeats, silence, extended and
// new-format blocks, more than 50 blocks), broken and cut files, every codec
// against sox's and ffmpeg's decoding, and seeking.
#include "support/FormatFixtures.h"
#include "LVocFile.h"
#include "LVocSource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fixtures;

namespace {

// Builds Creative Voice files byte by byte and checks the rate, channels, length, status and
// samples that LVocFile gives for them. A test starts with VocHeader, appends chain entries with
// Block, whose payloads come from the payload helpers and Ramp, then Open writes the file and Read
// pulls frames from it. Expected samples are worked out by hand or come from sox and ffmpeg
// through PeerS16, and Ours16 brings the reader's output to the same 16-bit scale. The reader's
// samples are 16-bit values times 16, so one step of 8-bit sound counts 4096.
Bytes VocHeader()
{
    Bytes b;
    PutText(b, "Creative Voice File");
    b.push_back(0x1A);
    // The offset of the first block, which equals the header's own length: 19 bytes of text, the
    // 0x1A and three 16-bit words make 26. The tests that truncate files count from this 26.
    PutLE16(b, 26);
    PutLE16(b, 0x010A);
    // The check word for the version before it: the complement of 0x010A is 0xFEF5, and adding
    // 0x1234 gives 0x1129 in 16 bits. Change the version and this has to change with it.
    PutLE16(b, 0x1129);
    return b;
}

// Appends one chain entry: a type byte, a 24-bit little-endian payload length, then the payload. A
// payload of 1002 bytes (0x3EA) stores EA 03 00. Payloads have to stay below 16 MiB, as the length
// has no fourth byte.
void Block(Bytes& file, std::uint8_t type, const Bytes& payload)
{
    file.push_back(type);
    file.push_back(static_cast<unsigned char>(payload.size()));
    file.push_back(static_cast<unsigned char>(payload.size() >> 8));
    file.push_back(static_cast<unsigned char>(payload.size() >> 16));
    file.insert(file.end(), payload.begin(), payload.end());
}

// Payload of a type 1 block: two field bytes, then the samples. The rate is 1000000 / (256 -
// timeConstant), so 156 gives 10000 Hz and 131 gives 8000 Hz, the two used throughout.
Bytes SoundPayload(std::uint8_t timeConstant, std::uint8_t codec, const Bytes& samples)
{
    Bytes p = {timeConstant, codec};
    p.insert(p.end(), samples.begin(), samples.end());
    return p;
}

// Payload of a type 9 block, which states rate, bits and channels outright. The fields take 4 + 1
// + 1 + 2 + 4 = 12 bytes before the first sample, a number the truncation test relies on.
Bytes NewFormatPayload(std::uint32_t rate, std::uint8_t bits, std::uint8_t channels, std::uint16_t codec,
                       const Bytes& samples)
{
    Bytes p;
    PutLE32(p, rate);
    p.push_back(bits);
    p.push_back(channels);
    PutLE16(p, codec);
    PutLE32(p, 0);
    p.insert(p.end(), samples.begin(), samples.end());
    return p;
}

// Gives 3, 10, 17 and so on, wrapping at 256. As 7 is odd, 256 bytes in a row take every byte
// value once, so a sample read from a wrong nearby place shows up as a different value.
Bytes Ramp(size_t count)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

// Each call writes the same f.voc, so a test must be done with one source before it opens the
// next. Tests that need their file left alone, or cut later, write it under another name.
LSoundSource Open(const ScratchFolder& scratch, const Bytes& file)
{
    WriteBytes(scratch.Path("f.voc"), file);
    return LVocFile::OpenSource(scratch.Path("f.voc").c_str());
}

// frames x channels values, the buffer filled with junk first.
std::vector<int> Read(const LSoundSource& source, int frames)
{
    // The junk value lies far above the peak ceiling of 0x7FFF0, so finding it after a Read means
    // that the slot was not written.
    std::vector<int> out(size_t(frames) * source.GetChannels(), 0x5A5A5A5A);
    source.Read(out.data(), frames);
    return out;
}

// Each case is a whole file with the rate, channels and frame count it must give. The frame counts
// are worked out from the payload sizes, so a case fails if a block is dropped, played too often
// or measured wrongly.
TEST(VocFile, BlockChainsGiveRateChannelsAndLength)
{
    ScratchFolder scratch;
    struct Case {
        const char* what;
        Bytes file;
        int rate;
        int channels;
        int end;
    } cases[] = {
        {"one sound block", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(156, 0, Ramp(1000)));
             Block(f, 0, {});
             return f;
         }(), 10000, 1, 1000},
        {"repeat of 2 extra passes, then a block after the loop", [] {
             Bytes f = VocHeader();
             // The stored count is the number of extra passes: 2 means three passes of 100 frames,
             // and the 50 frames after the loop make 350.
             Block(f, 6, {2, 0});
             Block(f, 1, SoundPayload(131, 0, Ramp(100)));
             Block(f, 7, {});
             Block(f, 2, Ramp(50));
             return f;
         }(), 8000, 1, 350},
        {"silence of stored length 499", [] {
             Bytes f = VocHeader();
             // Silence stores its length less one: 0x01F3 is 499, so 500 frames, and 10 of sound
             // make 510. Its time constant 156 also sets the file's rate to 10000, which the later
             // 131 does not change.
             Block(f, 3, {0xF3, 0x01, 156});
             Block(f, 1, SoundPayload(131, 0, Ramp(10)));
             return f;
         }(), 10000, 1, 510},
        {"extended block makes the next sound block stereo", [] {
             Bytes f = VocHeader();
             // The 16-bit time constant is 0xC180, followed by codec 0 and mode 1 for stereo. The
             // rate is 256000000 / (16000 * 2) = 8000, and 400 bytes make 200 stereo frames. The
             // sound block's own time constant 0 must be ignored, as it would give 3906 Hz.
             Block(f, 8, {0x80, 0xC1, 0, 1});
             Block(f, 1, SoundPayload(0, 0, Ramp(400)));
             return f;
         }(), 256000000 / ((65536 - 0xC180) * 2), 2, 200},
        {"new format 16-bit stereo", [] {
             Bytes f = VocHeader();
             // 400 bytes at two bytes a sample and two channels are 100 frames.
             Block(f, 9, NewFormatPayload(22050, 16, 2, 4, Ramp(400)));
             return f;
         }(), 22050, 2, 100},
        {"markers, text and unknown blocks are skipped", [] {
             Bytes f = VocHeader();
             Block(f, 5, {'h', 'i', 0});
             Block(f, 4, {1, 0});
             Block(f, 0x42, Ramp(9));
             Block(f, 1, SoundPayload(131, 7, Ramp(30)));
             return f;
         }(), 8000, 1, 30},
        {"ADPCM frame counts: 4-bit", [] {
             Bytes f = VocHeader();
             // The first byte is the starting sample and each of the other 99 holds two codes: 1 +
             // 99 * 2 = 199. The next two cases follow the same rule with three and four codes a
             // byte, giving 298 and 397.
             Block(f, 1, SoundPayload(131, 1, Ramp(100)));
             return f;
         }(), 8000, 1, 199},
        {"ADPCM frame counts: 2.6-bit", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(131, 2, Ramp(100)));
             return f;
         }(), 8000, 1, 298},
        {"ADPCM frame counts: 2-bit", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(131, 3, Ramp(100)));
             return f;
         }(), 8000, 1, 397},
        {"ADPCM frame counts: 16-bit", [] {
             Bytes f = VocHeader();
             // Here the whole payload counts at two frames a byte, 100 * 2 = 200, with nothing
             // taken off for the starting value.
             Block(f, 9, NewFormatPayload(16000, 4, 1, 0x0200, Ramp(100)));
             return f;
         }(), 16000, 1, 200},
        {"more than 50 blocks play to their end", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(131, 0, Ramp(10)));
             for (int i = 0; i < 79; ++i)
                 Block(f, 2, Ramp(10));
             return f;
         }(), 8000, 1, 800},
        {"a block cut short by the end of the file plays what is there", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(131, 0, Ramp(1000)));
             // The block still claims 1000 samples but only 300 are left in the file, and the
             // length must follow the file.
             f.resize(f.size() - 700);
             return f;
         }(), 8000, 1, 300},
        {"the first block to set the rate fixes it", [] {
             Bytes f = VocHeader();
             Block(f, 1, SoundPayload(131, 0, Ramp(10)));
             Block(f, 1, SoundPayload(156, 0, Ramp(10)));
             return f;
         }(), 8000, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LSoundSource source = Open(scratch, c.file);
        ASSERT_EQ(kSoundStatusOk, source.GetStatus());
        EXPECT_EQ(c.rate, source.GetSampleRate());
        EXPECT_EQ(c.channels, source.GetChannels());
        EXPECT_EQ(c.end, source.GetEndSample());
        // This is 32767 * 16, the 16-bit maximum on the reader's scale, and it is the same for
        // 8-bit and ADPCM files.
        EXPECT_EQ(0x7FFF0, source.GetPeakCeiling());
        // Every frame up to the end is delivered, and zeros after it.
        const std::vector<int> all = Read(source, c.end + 5);
        for (size_t i = 0; i < all.size(); ++i)
            ASSERT_NE(0x5A5A5A5A, all[i]) << i;
        for (size_t i = size_t(c.end) * c.channels; i < all.size(); ++i)
            ASSERT_EQ(0, all[i]) << i;
    }
}

// Checks exact values over a repeat, a silence and a continuation block. Two passes of two
// samples, three frames of silence (stored as 2) and one last sample make 8 frames; the ninth
// frame read lies past the end and must be 0.
TEST(VocFile, RepeatsSilenceAndLaterBlocksPlayInOrder)
{
    ScratchFolder scratch;
    Bytes f = VocHeader();
    Block(f, 6, {1, 0});
    Block(f, 1, SoundPayload(131, 0, {0x90, 0xA0}));
    Block(f, 7, {});
    Block(f, 3, {0x02, 0x00, 131});
    Block(f, 2, {0x70});
    LSoundSource source = Open(scratch, f);
    // Unsigned 8-bit sound has its zero at 0x80, so 0x90 is +0x10 and the 0x70 of the last block
    // is -0x10, each times 4096.
    const int a = 0x10 * 4096;
    const int b = 0x20 * 4096;
    EXPECT_EQ((std::vector<int>{a, b, a, b, 0, 0, 0, -0x10 * 4096, 0}), Read(source, 9));
}

// The blocks of a loop repeat together, in their order.
TEST(VocFile, LoopsOfSeveralBlocksRepeatAsAWhole)
{
    ScratchFolder scratch;
    Bytes f = VocHeader();
    Block(f, 1, SoundPayload(131, 0, {0x80}));
    Block(f, 6, {2, 0});
    Block(f, 2, {0x81, 0x82});
    // A stored length of 0 is still one frame of silence, so a pass is 2 + 1 + 1 = 4 frames.
    Block(f, 3, {0x00, 0x00, 131});
    Block(f, 2, {0x83});
    Block(f, 7, {});
    Block(f, 2, {0x7F});
    LSoundSource source = Open(scratch, f);
    ASSERT_EQ(1 + 3 * 4 + 1, source.GetEndSample());
    const int k = 4096;
    const std::vector<int> pass = {1 * k, 2 * k, 0, 3 * k};
    std::vector<int> expected = {0};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), pass.begin(), pass.end());
    expected.push_back(-k);
    EXPECT_EQ(expected, Read(source, 14));
    // Frame 0 is before the loop, 2 is inside a block of the first pass, 5 starts the second pass,
    // 8 ends it, 11 is the silence of the third pass, 12 is the last looped frame and 13 comes
    // after the loop.
    for (int frame : {0, 2, 5, 8, 11, 12, 13}) {
        source.Seek(frame);
        EXPECT_EQ(std::vector<int>(expected.begin() + frame, expected.end()), Read(source, 14 - frame)) << frame;
    }
}

TEST(VocFile, BrokenFilesGiveTheirStatus)
{
    ScratchFolder scratch;
    Bytes other = VocHeader();
    // Only bytes 6 to 14 of the identifying text change; the rest of the header and the sound
    // block stay good. The text alone must therefore decide between kSoundStatusNeedsCodec and
    // kSoundStatusBadFormat.
    std::copy_n("_VOC_File", 9, other.begin() + 6);
    Block(other, 1, SoundPayload(131, 0, Ramp(10)));
    Bytes noSound = VocHeader();
    Block(noSound, 5, {'x', 0});
    Block(noSound, 0, {});
    Bytes shortFields = VocHeader();
    Block(shortFields, 1, {131});  // no codec byte: the chain ends
    Bytes zeroChannels = VocHeader();
    // A complete block whose channel count is 0. It and the zero rate below have to be refused
    // when the file is opened, since frame sizes and times are divided by these numbers.
    Block(zeroChannels, 9, NewFormatPayload(8000, 8, 0, 0, Ramp(10)));
    Bytes zeroRate = VocHeader();
    Block(zeroRate, 9, NewFormatPayload(0, 8, 1, 0, Ramp(10)));
    struct Case {
        const char* what;
        Bytes file;
        unsigned char status;
    } cases[] = {
        {"the other kind of voc file", other, kSoundStatusNeedsCodec},
        {"a WAV file", MakeWave(1, 1, 8000, 16, Bytes(100, 0)), kSoundStatusBadFormat},
        {"a short header", [] {
             Bytes h = VocHeader();
             // Leaves the text and its 0x1A whole but cuts off the block offset, version and check
             // word.
             h.resize(20);
             return h;
         }(), kSoundStatusBadFormat},
        {"no sound block", noSound, kSoundStatusBadFormat},
        {"a block too short for its fields", shortFields, kSoundStatusBadFormat},
        {"no channels", zeroChannels, kSoundStatusBadFormat},
        {"rate 0", zeroRate, kSoundStatusBadFormat},
        {"an empty file", Bytes(), kSoundStatusBadFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, Open(scratch, c.file).GetStatus());
    }
    // A file that is not there has a status of its own, apart from the one for an empty file
    // above.
    EXPECT_EQ(kSoundStatusCannotOpen, LVocFile::OpenSource(scratch.Path("missing.voc").c_str()).GetStatus());
}

// Frames that the reader cannot produce, because the codec is unknown or the file shrank after
// opening, must come back as zeros. Read's junk filling makes an untouched buffer fail the
// comparison.
TEST(VocFile, UnknownCodecsAndCutFilesReadAsZerosNeverOldBuffer)
{
    ScratchFolder scratch;
    Bytes f = VocHeader();
    Block(f, 1, SoundPayload(131, 5, Ramp(40)));
    EXPECT_EQ(std::vector<int>(40, 0), Read(Open(scratch, f), 40));

    // Cut after opening.
    Bytes g = VocHeader();
    Block(g, 9, NewFormatPayload(8000, 16, 2, 4, Ramp(4000)));
    WriteBytes(scratch.Path("g.voc"), g);
    LSoundSource cut = LVocFile::OpenSource(scratch.Path("g.voc").c_str());
    ASSERT_EQ(1000, cut.GetEndSample());
    // Keeps the file header, block header, 12 field bytes and 400 bytes of samples. These are 100
    // stereo frames or 200 values, so the other 1800 of the 2000 values must be 0, while value 199
    // still has to be real sound.
    ASSERT_EQ(0, truncate(scratch.Path("g.voc").c_str(), 26 + 4 + 12 + 400));
    const std::vector<int> all = Read(cut, 1000);
    EXPECT_EQ(std::vector<int>(1800, 0), std::vector<int>(all.begin() + 200, all.end()));
    EXPECT_NE(0, all[199]);

    // ADPCM cut after opening.
    Bytes h = VocHeader();
    Block(h, 1, SoundPayload(131, 1, Ramp(400)));
    WriteBytes(scratch.Path("h.voc"), h);
    LSoundSource adpcm = LVocFile::OpenSource(scratch.Path("h.voc").c_str());
    // Leaves 100 of the 400 ADPCM bytes, good for 1 + 99 * 2 = 199 frames of the 799 promised at
    // opening. The check starts at 200, and it would fail if the decoder went on holding its last
    // value instead of giving zeros.
    ASSERT_EQ(0, truncate(scratch.Path("h.voc").c_str(), 26 + 6 + 100));
    const std::vector<int> decoded = Read(adpcm, 799);
    EXPECT_EQ(std::vector<int>(599, 0), std::vector<int>(decoded.begin() + 200, decoded.end()));
}

// Samples of the peer's 16-bit decoding.
std::vector<int> PeerS16(const ScratchFolder& scratch, const std::string& path)
{
    std::vector<int> out;
    // The peer's samples are 32-bit with the 16-bit value in the upper half, so the shift drops
    // only the lower half.
    for (std::int32_t v : PeerDecodeS32(scratch, path))
        out.push_back(v >> 16);
    return out;
}

// Undoes the reader's factor of 16 with a shift of 4, so the result compares directly with
// PeerS16.
std::vector<int> Ours16(const std::string& path, int shiftDown = 4)
{
    std::vector<int> out;
    for (int v : ReadAll(LVocFile::OpenSource(path.c_str())))
        out.push_back(v >> shiftDown);
    return out;
}

// The peer both writes each file and decodes it again, so the comparison is between two decodings
// of the same bytes and any loss in the encoding does not matter.
TEST(VocFile, SoxAndFfmpegFilesOfEveryPcmCodecDecodeAsTheyDo)
{
    ScratchFolder scratch;
    struct Case {
        const char* what;
        std::vector<std::string> make;
        int channels;
    } cases[] = {
        {"sox 8-bit unsigned mono", {"sox", "-n", "-r", "8000", "-c", "1", "-b", "8", "-e", "unsigned"}, 1},
        {"sox 8-bit unsigned stereo", {"sox", "-n", "-r", "11025", "-c", "2", "-b", "8", "-e", "unsigned"}, 2},
        {"sox 16-bit stereo", {"sox", "-n", "-r", "22050", "-c", "2", "-b", "16"}, 2},
        {"sox 16-bit mono", {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16"}, 1},
        {"ffmpeg A-law", {"ffmpeg", "pcm_alaw"}, 1},
        {"ffmpeg mu-law", {"ffmpeg", "pcm_mulaw"}, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch.Path("t" + std::to_string(n++) + ".voc");
        std::vector<std::string> make = c.make;
        // The sox rows hold the start of a real command line. The ffmpeg rows hold just a tag and
        // a codec name, from which the full command is built in the other branch.
        if (make[0] == "sox") {
            make.insert(make.end(), {path, "synth", "0.3", "sine", "440", "sine", "1250", "vol", "0.8"});
        } else {
            make = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=8000:duration=0.3", "-c:a", c.make[1], "-f", "voc", path};
        }
        ASSERT_TRUE(RunProgram(make));
        const std::vector<int> peer = PeerS16(scratch, path);
        const std::vector<int> ours = Ours16(path);
        // Two empty decodings would compare equal, so an empty one from the peer must stop the
        // case here.
        ASSERT_FALSE(peer.empty());
        ASSERT_EQ(peer.size(), ours.size());
        EXPECT_EQ(peer, ours);
        EXPECT_EQ(c.channels, LVocFile::OpenSource(path.c_str()).GetChannels());
    }
}

// sox writes its new-format sound block 8 bytes shorter than it is, so the
// block chain goes on inside the last samples. Here those samples are chosen
// to read as an extended block of 252 channels: the file still decodes as the
// stereo sox and ffmpeg make of it. A format block after sound, made by hand,
// changes nothing either.
TEST(VocFile, ABlockAfterSoundNeverChangesTheFormatOfWhatCameBefore)
{
    ScratchFolder scratch;
    Bytes raw;
    for (int i = 0; i < 2000; ++i)
        PutLE16(raw, static_cast<std::uint16_t>(int(std::lround(9000 * std::sin(i * 0.05)))));
    // Read as a block this is type 8 with length 4, time constant 0xD2A6, codec 0 and mode 251,
    // which stands for 252 channels. Read as sound it is just two 16-bit stereo frames.
    const Bytes tail = {0x08, 0x04, 0x00, 0x00, 0xA6, 0xD2, 0x00, 0xFB};
    raw.insert(raw.end(), tail.begin(), tail.end());
    WriteBytes(scratch.Path("in.raw"), raw);
    const std::string path = scratch.Path("sox.voc");
    ASSERT_TRUE(RunProgram({"sox", "-t", "s16", "-r", "22050", "-c", "2", scratch.Path("in.raw"), path}));
    const std::vector<int> peer = PeerS16(scratch, path);
    const std::vector<int> ours = Ours16(path);
    EXPECT_EQ(LVocFile::OpenSource(path.c_str()).GetChannels(), 2);
    ASSERT_FALSE(peer.empty());
    EXPECT_EQ(peer, ours);

    Bytes file = VocHeader();
    Block(file, 1, SoundPayload(156, 0, Ramp(100)));  // 10 kHz mono 8-bit
    Bytes extended;
    // 65536 - 0xD2A6 is 11610, and 256000000 / (11610 * 2) is about 11025 Hz, so the block asks
    // for both another rate and another channel count than the first sound block.
    PutLE16(extended, 0xD2A6);
    extended.push_back(0);
    extended.push_back(1);  // stereo
    Block(file, 8, extended);
    Block(file, 1, SoundPayload(156, 0, Ramp(50)));
    const LSoundSource source = Open(scratch, file);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_EQ(source.GetSampleRate(), 10000);
    // Both sound blocks count as mono, 100 + 50. Taking the second as stereo would give 125.
    EXPECT_EQ(source.GetEndSample(), 150);
}

// Creative ADPCM made by hand: random codes after a starting byte of 0x80. The
// 4-bit and 2-bit decoders match ffmpeg's Sound Blaster Pro decoders sample for
// sample (ffmpeg scales 8-bit audio by 128, the graph by 4096).
TEST(VocFile, Creative8BitAdpcmMatchesFfmpeg)
{
    ScratchFolder scratch;
    Bytes codes(3000);
    std::uint32_t state = 99;
    for (auto& b : codes) {
        state = state * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // a short cycle. The fixed seed makes the codes the same on each run.
        b = static_cast<unsigned char>(state >> 16);
    }
    codes[0] = 0x80;
    for (std::uint8_t codec : {1, 3}) {
        SCOPED_TRACE(int(codec));
        Bytes f = VocHeader();
        Block(f, 1, SoundPayload(131, codec, codes));
        const std::string path = scratch.Path("adpcm" + std::to_string(codec) + ".voc");
        WriteBytes(path, f);
        const std::vector<int> peer = PeerS16(scratch, path);
        const std::vector<int> ours = ReadAll(LVocFile::OpenSource(path.c_str()));
        ASSERT_FALSE(peer.empty());
        const size_t common = std::min(peer.size(), ours.size());
        // The peer may stop up to four samples early, as many as one byte of 2-bit codes holds.
        // Only the common part is compared.
        EXPECT_GE(common + 4, ours.size());
        // The factor 32 is 4096 / 128, the ratio of the two scales.
        for (size_t i = 0; i < common; ++i)
            ASSERT_EQ(peer[i] * 32, ours[i]) << i;
    }
}

TEST(VocFile, AdpcmDecodingOfFixedBytesIsPinned)
{
    ScratchFolder scratch;
    // 2.6-bit: start 0x80; byte 0x49 = codes +2, +2, +1, each moving the step
    // up; byte 0xB6 = -1, -1 (at the top step, 3) and -0, which moves it down.
    Bytes f = VocHeader();
    // 0x49 splits into bits 010 010 01 and 0xB6 into 101 101 10, a sign bit and then the size in
    // each code. The size is shifted left by the step, which runs 0, 1, 2, 3, 3, so the output
    // goes 0, 2, 6, 10, 2, -6 and the last code leaves it at -6.
    Block(f, 1, SoundPayload(131, 2, {0x80, 0x49, 0xB6}));
    const int k = 4096;
    EXPECT_EQ((std::vector<int>{0, 2 * k, (2 + 4) * k, (6 + 4) * k, (10 - 8) * k, (2 - 8) * k, (2 - 8) * k}),
              Read(Open(scratch, f), 7));
    // 16-bit: start 1000, then codes 0 and 8 (+-step/8 with the step floor 511).
    Bytes g = VocHeader();
    Bytes words;
    PutLE16(words, 1000);
    // Taken from the top nibble of the word down, this gives code 0 and then code 8; only these
    // two are read.
    PutLE16(words, 0x0800);
    Block(g, 9, NewFormatPayload(8000, 4, 1, 0x0200, words));
    const int p1 = 1000 * 254 / 256 + 0;
    // In whole numbers, p1 is 254000 / 256 = 992, and p2 is 251968 / 256 = 984 less 63, which is
    // 921.
    const int p2 = p1 * 254 / 256 - 511 / 8;
    EXPECT_EQ((std::vector<int>{1000 * 16, p1 * 16, p2 * 16}), Read(Open(scratch, g), 3));
}

// Compares reads after a seek with the same stretch of one straight read. The chain is 100 frames
// of sound, four passes of 10, 10 of silence and 20 of sound, 170 in all.
TEST(VocFile, SeeksLandOnTheFrameEvenInsideRepeats)
{
    ScratchFolder scratch;
    Bytes f = VocHeader();
    Block(f, 9, NewFormatPayload(8000, 16, 2, 4, Ramp(400)));
    Block(f, 6, {3, 0});
    Block(f, 2, Ramp(40));
    Block(f, 7, {});
    Block(f, 3, {9, 0, 131});
    Block(f, 2, Ramp(80));
    LSoundSource source = Open(scratch, f);
    ASSERT_EQ(100 + 4 * 10 + 10 + 20, source.GetEndSample());
    const std::vector<int> all = Read(source, source.GetEndSample());
    // These are the edges of each part and points within it. Frame 117, for example, is frame 7 of
    // the loop's second pass, as the loop starts at 100.
    for (int frame : {0, 1, 99, 100, 105, 117, 139, 140, 149, 150, 169}) {
        SCOPED_TRACE(frame);
        source.Seek(frame);
        EXPECT_EQ(frame, source.GetPositionSample());
        // Up to 13 frames is longer than a pass of the loop, so many of these reads also cross
        // from one pass or block into the next.
        const int n = std::min(13, source.GetEndSample() - frame);
        EXPECT_EQ(std::vector<int>(all.begin() + frame * 2, all.begin() + (frame + n) * 2), Read(source, n));
    }
    // A seek before the start stops at frame 0, and one past the end reads as silence.
    source.Seek(-5);
    EXPECT_EQ(0, source.GetPositionSample());
    source.Seek(1000);
    EXPECT_EQ(std::vector<int>(20, 0), Read(source, 10));
}

// ADPCM samples depend on those before them, so the decoder must go on exactly where the last Read
// stopped, and Seek(0) must put it back to its starting state.
TEST(VocFile, AdpcmReadsInPiecesAndFromFrameZeroRepeatTheSamples)
{
    ScratchFolder scratch;
    for (std::uint8_t codec : {1, 2, 3}) {
        SCOPED_TRACE(int(codec));
        Bytes f = VocHeader();
        Block(f, 8, {0x00, 0xD0, codec, 1});  // stereo
        Block(f, 1, SoundPayload(0, codec, Ramp(1001)));
        Block(f, 2, Ramp(301));
        LSoundSource source = Open(scratch, f);
        const int end = source.GetEndSample();
        const std::vector<int> whole = Read(source, end);
        // Short pieces can end between the codes of one byte, and 333 gives reads that stop at
        // other places around the change of block.
        for (int piece : {1, 2, 5, 333}) {
            source.Seek(0);
            std::vector<int> pieces;
            for (int at = 0; at < end; at += piece) {
                const std::vector<int> part = Read(source, std::min(piece, end - at));
                pieces.insert(pieces.end(), part.begin(), part.end());
            }
            EXPECT_EQ(whole, pieces) << piece;
        }
    }
}

}
