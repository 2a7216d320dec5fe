// One fixture of every extension this system claims and can make here,
// opened the way a deck opens a track and compared with the ffmpeg program's
// decoding: rate, channels, length and the samples themselves (identical
// where both run the same decoder, a high signal-to-noise ratio where another
// decoder program decodes the same stream). vorn-decode's own tests are in
// tests/audio/formats/VornDecode_test.cpp.
#include "LGenSourceSupport.h"
#include "LWaveFile.h"
#include "ProcessGenSourceOpenSource.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace fixtures;
using namespace opentest;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 22050; // 0.5 s
// Graph samples are 16-bit values scaled by 16: 1000 in a file is 16000 in the graph.
constexpr int kGraphShift = 4;
// The program may keep one codec frame of encoder padding that we trim.
constexpr int kPeerPaddingFrames = 1152;

// Selects the comparison: Same compares checksums over the common length, Close searches for the
// best signal-to-noise ratio over a range of delays.
enum class Match {
    Same,  // our samples equal the ffmpeg program's from the start
    Close, // another decoder: equal up to a small delay and coding noise
};

// One file to make, open and compare. The words IN, OUT, MONO and MONO16 in make are matched by
// their text as whole items and replaced by paths. A tolerance of 0 demands the exact length, and
// minimumSnrDb is read for Match::Close alone.
struct FixtureRow {
    const char* name;
    std::vector<std::string> make; // program and arguments; IN and OUT stand for the paths
    int rate;
    int channels;
    int frames;    // the length we must report
    int tolerance; // frames the length may be off (decoder priming)
    Match match;
    double minimumSnrDb;
};

// Reads raw s16le bytes in the host's byte order, so it expects a little-endian machine. An odd
// last byte is dropped.
std::vector<int16_t> S16(const Bytes& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Decodes one file with the ffmpeg program, converted to the given rate and channel count. An
// empty result means that the run failed or produced nothing, so callers have to check the size
// before they compare.
std::vector<int16_t> PeerS16(const ScratchFolder& scratch, const std::string& path, int rate, int channels)
{
    const std::string out = scratch.Path("peer.raw");
    if (!RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", path, "-f", "s16le", "-ar", std::to_string(rate), "-ac",
                     std::to_string(channels), out}))
        return {};
    return S16(ReadBytes(out));
}

struct PeerInput {
    std::string path;
    int rate;
    int channels;
};

// The ffmpeg program's decoding of several files in one run (its start-up
// is slow), each into its own raw file as PeerS16 decodes it alone.
std::vector<std::vector<int16_t>> PeerS16Many(const ScratchFolder& scratch, const std::vector<PeerInput>& inputs)
{
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "quiet", "-y"};
    for (const PeerInput& input : inputs)
        args.insert(args.end(), {"-i", input.path});
    std::vector<std::string> outputs;
    // ffmpeg applies options to the next output named after them, so the map, format, rate and
    // channels of an input must come directly before its own raw file. For input 2 the map is
    // "2:a", the audio of the third file.
    for (size_t i = 0; i < inputs.size(); ++i) {
        outputs.push_back(scratch.Path("peer" + std::to_string(i) + ".raw"));
        args.insert(args.end(), {"-map", std::to_string(i) + ":a", "-f", "s16le", "-ar",
                                 std::to_string(inputs[i].rate), "-ac", std::to_string(inputs[i].channels),
                                 outputs.back()});
    }
    // Sized before the run so that a failure still gives one entry per input, each empty. The
    // caller can then index by row and report the empty entry.
    std::vector<std::vector<int16_t>> decoded(inputs.size());
    if (inputs.empty() || !RunProgram(args))
        return decoded;
    for (size_t i = 0; i < inputs.size(); ++i)
        decoded[i] = S16(ReadBytes(outputs[i]));
    return decoded;
}

// Brings graph samples back to 16 bits for comparison with the peer. Values beyond the range are
// held at its ends, since the cast alone would wrap them: 600000 becomes 32767.
std::vector<int16_t> ToS16(const std::vector<int>& samples)
{
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out[i] = int16_t(std::clamp(samples[i] >> kGraphShift, -32768, 32767));
    return out;
}

// Reduces a decoding to one number, so a mismatch prints two values and not thousands of samples.
// The result depends on the order of the samples as well as their values.
uint64_t Checksum(const int16_t* samples, size_t count)
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (size_t i = 0; i < count; ++i) {
        // Cast to unsigned first: -1 enters as 0xFFFF and is not sign-extended over all 64 bits.
        hash ^= uint16_t(samples[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The best signal-to-noise ratio of ours against the peer over delays of up
// to maxDelay frames either way.
double BestSnrDb(const std::vector<int16_t>& ours, const std::vector<int16_t>& peer, int channels, int maxDelay)
{
    // Thousands of delays over the whole decoding: the overlap is worked out
    // once per delay and read through plain pointers, so that even an
    // unoptimised test build makes light work of it.
    const int16_t* a = ours.data();
    const int16_t* b = peer.data();
    const long aCount = long(ours.size()), bCount = long(peer.size());
    // Also the result when no delay overlaps any signal, such as for an empty or silent peer, so
    // that case falls short of any real minimum.
    double best = -1e9;
    for (int delay = -maxDelay; delay <= maxDelay; delay += 1) {
        double signal = 0, noise = 0;
        // Samples are interleaved, so a delay is moved by whole frames to keep left against left:
        // 3 frames of stereo are 6 values.
        const long shift = long(delay) * channels;
        // Keeps both i and i + shift inside their vectors. With 100 values on each side, a shift
        // of 6 covers 0 to 93 and a shift of -6 covers 6 to 99. Where nothing overlaps, the loop
        // does not run and the delay is ignored.
        const long first = std::max(0L, -shift), end = std::min(aCount, bCount - shift);
        for (long i = first; i < end; ++i) {
            const double p = b[i + shift];
            signal += p * p;
            const double d = double(a[i]) - p;
            noise += d * d;
        }
        // The noise is raised to at least 1, so identical samples give a large finite ratio and no
        // division by zero. A signal of 1000000 over a noise of 100 gives 40 dB.
        if (signal > 0)
            best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
    }
    return best;
}

// Looks in /usr/bin and not along PATH, so a program installed elsewhere counts as absent.
bool Have(const char* program)
{
    return access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

class OpenAnyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so the tests below can rely on
        // both programs and both WAVs.
        if (!Have("ffmpeg") || !Have("sox"))
            GTEST_SKIP() << "sox and ffmpeg make the fixtures";
        // The channels carry different sweeps, so swapped or mixed channels show up in a
        // comparison. Dither is off (-D) to avoid random noise in the source.
        ASSERT_TRUE(RunProgram({"sox", "-D", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16", stereo, "synth",
                                "0.5", "sine", "200-2000", "sine", "300-3000", "vol", "0.5"}));
        ASSERT_TRUE(RunProgram({"sox", "-D", stereo, "-r", "8000", "-c", "1", mono8k}));
    }

    // Opens a path through the same entry point for all tests here. The job collects the error and
    // status texts, and tests that check error texts pass quiet as false.
    LProcessResult Open(const std::string& path, LSoundSource& source, RecordingJob& job, bool quiet = true)
    {
        LGenSourceOpenInterfaceProcess openInterface(job);
        return ProcessGenSourceOpenSource(source, path.c_str(), openInterface, quiet, "");
    }

    ScratchFolder scratch;
    // Declared after scratch because it is built from it: members are initialised in this order
    // and destroyed in the reverse one.
    TempFolderScope temp {scratch};
    const std::string stereo = scratch.Path("stereo.wav");
    const std::string mono8k = scratch.Path("mono8k.wav");
};

// Makes an ffmpeg recipe for a fixture row. The codec options stand between IN and OUT, so they
// apply to the output; the test below relies on that when it cuts the recipe after its input.
std::vector<std::string> FFmpeg(std::vector<std::string> codec)
{
    std::vector<std::string> args = {"ffmpeg", "-v", "quiet", "-y", "-i", "IN"};
    args.insert(args.end(), codec.begin(), codec.end());
    args.emplace_back("OUT");
    return args;
}

// Works in three passes: make all files, decode them all with ffmpeg in one run, then open each
// file and compare. The list of rows really made ties the passes together, and its order is the
// order of the peers.
TEST_F(OpenAnyFile, EveryClaimedExtensionOpensLikeTheFFmpegProgramDecodesIt)
{
    const int m = 4000; // 0.5 s at 8000 Hz
    const std::vector<FixtureRow> rows = {
        {"a.wav", {"cp", "IN", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"b.WAV", {"sox", "IN", "-b", "24", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.aif", {"sox", "IN", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.aiff", {"sox", "IN", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.aifc", {"sox", "IN", "-t", "aifc", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.au", {"sox", "IN", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.snd", {"sox", "IN", "-t", "au", "OUT"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.flac", {"flac", "-s", "-o", "OUT", "IN"}, kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.mp3", {"lame", "--quiet", "-b", "192", "IN", "OUT"}, kRate, 2, kFrames, 0, Match::Close, 40},
        {"a.ogg", {"oggenc", "-Q", "-q", "6", "-o", "OUT", "IN"}, kRate, 2, kFrames, 0, Match::Close, 25},
        {"a.oga", {"oggenc", "-Q", "-q", "6", "-o", "OUT", "IN"}, kRate, 2, kFrames, 0, Match::Close, 25},
        {"a.aac", FFmpeg({"-c:a", "aac", "-b:a", "192k", "-f", "adts"}), kRate, 2, kFrames, 2048, Match::Close, 25},
        {"a.m4a", FFmpeg({"-c:a", "aac", "-b:a", "192k"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.m4r", FFmpeg({"-c:a", "aac", "-f", "ipod"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.mp4", FFmpeg({"-c:a", "aac"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.mov", FFmpeg({"-c:a", "alac"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.3gp", FFmpeg({"-c:a", "aac", "-ar", "8000", "-ac", "1"}), 8000, 1, m, 0, Match::Same, 0},
        {"a.wma", FFmpeg({"-c:a", "wmav2"}), kRate, 2, kFrames, 2048, Match::Same, 0},
        {"a.asf", FFmpeg({"-c:a", "wmav2"}), kRate, 2, kFrames, 2048, Match::Same, 0},
        {"a.wmv", FFmpeg({"-c:a", "wmav2", "-f", "asf"}), kRate, 2, kFrames, 2048, Match::Same, 0},
        {"a.mkv", FFmpeg({"-c:a", "flac"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.caf", FFmpeg({"-c:a", "pcm_s16le"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.mp2", FFmpeg({"-c:a", "mp2"}), kRate, 2, kFrames, 1152, Match::Same, 0},
        {"a.mpga", FFmpeg({"-c:a", "mp2", "-f", "mp2"}), kRate, 2, kFrames, 1152, Match::Same, 0},
        {"a.mpg", FFmpeg({"-c:a", "mp2", "-f", "mpeg"}), kRate, 2, kFrames, 1152, Match::Same, 0},
        {"a.mpeg", FFmpeg({"-c:a", "mp2", "-f", "mpeg"}), kRate, 2, kFrames, 1152, Match::Same, 0},
        {"a.flv", FFmpeg({"-c:a", "pcm_s16le"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.wv", FFmpeg({"-c:a", "wavpack"}), kRate, 2, kFrames, 0, Match::Same, 0},
        {"a.voc", {"sox", "IN", "-t", "voc", "OUT"}, kRate, 2, kFrames, 2, Match::Same, 0},
        {"a.rm", FFmpeg({"-c:a", "real_144", "-ar", "8000", "-ac", "1"}), 8000, 1, m, 160, Match::Same, 0},
        {"a.ra", FFmpeg({"-c:a", "real_144", "-ar", "8000", "-ac", "1", "-f", "rm"}), 8000, 1, m, 160, Match::Same,
         0},
        {"a.opus", FFmpeg({"-c:a", "libopus", "-ar", "48000"}), 48000, 2, 24000, 0, Match::Same, 0},
        {"a.gsm", {"sox", "MONO", "OUT"}, 8000, 1, m, 160, Match::Close, 30},
        {"a.spx", {"speexenc", "--quiet", "-w", "MONO16", "OUT"}, 16000, 1, 8000, 2000, Match::Close, 8},
        {"a.mpc", {"mpcenc", "--silent", "--overwrite", "IN", "OUT"}, kRate, 2, kFrames, 2000, Match::Close, 25},
    };
    const std::string mono16k = scratch.Path("mono16k.wav");
    ASSERT_TRUE(RunProgram({"sox", "-D", stereo, "-r", "16000", "-c", "1", mono16k}));
    // The fixtures first: those of the ffmpeg program are all encoded by one
    // run of it (one input, an output per row, each with the row's options).
    std::vector<const FixtureRow*> made;
    std::vector<std::string> ffmpegOutputs = {"ffmpeg", "-v", "quiet", "-y", "-i", stereo};
    for (const FixtureRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The .snd and .opus rows are excused from being claimed as supported, but they are still
        // opened and compared below.
        EXPECT_TRUE(LGenSourceIsSupported(std::strrchr(row.name, '.')) || std::strcmp(row.name, "a.snd") == 0 ||
                    std::strcmp(row.name, "a.opus") == 0);
        // An absent encoder fails the test without ending it: the row is left out of the later
        // passes and the others are still checked.
        if (!Have(row.make[0].c_str())) {
            ADD_FAILURE() << row.make[0] << " is missing (scripts/deps/open-any.txt)";
            continue;
        }
        const std::string path = scratch.Path(row.name);
        std::vector<std::string> make = row.make;
        for (std::string& item : make)
            item = item == "IN" ? stereo : item == "OUT" ? path : item == "MONO" ? mono8k : item == "MONO16" ? mono16k : item;
        // Points into rows, which is const and outlives this list. Rows that are left out do not
        // take a place, so later indexes are those of this list and not of the table.
        made.push_back(&row);
        if (make[0] == "ffmpeg") {
            // What follows the input is the row's own options and output path. Appending just that
            // part to the shared command gives one more output, with options that do not reach the
            // other rows.
            const auto input = std::find(make.begin(), make.end(), stereo);
            ASSERT_NE(input, make.end());
            ffmpegOutputs.insert(ffmpegOutputs.end(), input + 1, make.end());
            continue;
        }
        ASSERT_TRUE(RunProgram(make));
    }
    // Must come before the peer decoding: until this run ends, the ffmpeg rows have been collected
    // but their files do not exist.
    ASSERT_TRUE(RunProgram(ffmpegOutputs));
    std::vector<PeerInput> peerInputs;
    for (const FixtureRow* row : made)
        peerInputs.push_back({scratch.Path(row->name), row->rate, row->channels});
    const std::vector<std::vector<int16_t>> peers = PeerS16Many(scratch, peerInputs);

    for (size_t i = 0; i < made.size(); ++i) {
        const FixtureRow& row = *made[i];
        SCOPED_TRACE(row.name);
        const std::string path = scratch.Path(row.name);
        RecordingJob job;
        LSoundSource source;
        // Not quiet, so that the check for an empty error list means something.
        ASSERT_EQ(kProcessDone, Open(path, source, job, false));
        EXPECT_TRUE(job.errors.empty());
        EXPECT_EQ(row.rate, source.GetSampleRate());
        EXPECT_EQ(row.channels, source.GetChannels());
        const std::vector<int16_t> ours = ToS16(ReadAll(source));
        // ReadAll gives interleaved values, so 44100 of them in stereo are 22050 frames.
        const int frames = int(ours.size()) / row.channels;
        EXPECT_NEAR(row.frames, frames, row.tolerance);
        EXPECT_NEAR(row.frames, source.GetEndSample(), row.tolerance);

        const std::vector<int16_t>& peer = peers[i];
        ASSERT_FALSE(peer.empty());
        if (row.match == Match::Same) {
            // The program may trim the stream's end to its container's timing.
            const size_t common = std::min(ours.size(), peer.size());
            // Counted in values, not frames: a stereo row with a tolerance of 2048 may differ by
            // (2048 + 1152) * 2 = 6400.
            EXPECT_NEAR(double(peer.size()), double(ours.size()), (row.tolerance + kPeerPaddingFrames) * row.channels);
            EXPECT_EQ(Checksum(peer.data(), common), Checksum(ours.data(), common));
        } else {
            // Another decoder may start earlier or later, so delays of up to 2200 frames either
            // way are tried, about 50 ms at 44100 Hz.
            EXPECT_GE(BestSnrDb(ours, peer, row.channels, 2200), row.minimumSnrDb);
        }
        source.Close();
        EXPECT_TRUE(temp.List().empty()); // temporary WAVs go with their sources
    }
}

TEST_F(OpenAnyFile, AnMP3StreamInAFileNamedWAVOpensThroughTheMP3Reader)
{
    const std::string mp3 = scratch.Path("a.mp3");
    ASSERT_TRUE(RunProgram({"lame", "--quiet", stereo, mp3}));
    const std::string wav = scratch.Path("REALLY_AN_MP3.WAV");
    WriteBytes(wav, ReadBytes(mp3));
    RecordingJob job;
    LSoundSource viaWave, direct;
    ASSERT_EQ(kProcessDone, Open(wav, viaWave, job));
    ASSERT_EQ(kProcessDone, Open(mp3, direct, job));
    EXPECT_EQ(kFrames, viaWave.GetEndSample());
    // The same bytes under both names must give the same samples, so the extension has no
    // influence on the decoding.
    EXPECT_EQ(ReadAll(direct), ReadAll(viaWave));
    EXPECT_TRUE(job.statuses.empty()); // no decoder beyond the readers ran
}

TEST_F(OpenAnyFile, AWaveWhoseCodecWeLackIsNeverReadAsMP3)
{
    // A WAV header that names MS ADPCM over bytes that happen to be MPEG
    // frames: the file is a WAV, whatever its data looks like.
    const std::string mp3 = scratch.Path("a.mp3");
    ASSERT_TRUE(RunProgram({"lame", "--quiet", stereo, mp3}));
    const std::string wav = scratch.Path("adpcm.wav");
    // The header says 8000 Hz while the MPEG frames inside were encoded at 44100 Hz, so the rate
    // reported by the source tells which of the two was believed.
    WriteBytes(wav, MakeWave(2, 1, 8000, 4, ReadBytes(mp3), 256));
    RecordingJob job;
    LSoundSource source;
    // Whether such a file opens is left open. If it does, it must have the header's rate, and in
    // either case the rate of the MPEG frames must not appear.
    if (Open(wav, source, job) == kProcessDone) {
        EXPECT_EQ(8000, source.GetSampleRate());
    }
    EXPECT_NE(kRate, source.GetSampleRate());
}

TEST_F(OpenAnyFile, AWaveOfACompressionOurReaderLacksOpensThroughFFmpeg)
{
    const std::string adpcm = scratch.Path("adpcm.wav");
    ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", stereo, "-c:a", "adpcm_ms", adpcm}));
    RecordingJob job;
    LSoundSource source;
    ASSERT_EQ(kProcessDone, Open(adpcm, source, job));
    EXPECT_EQ(2, source.GetChannels());
    const std::vector<int16_t> ours = ToS16(ReadAll(source));
    const std::vector<int16_t> peer = PeerS16(scratch, adpcm, kRate, 2);
    // Guarantees that the checksum below, taken over our length, stays inside the peer's samples.
    ASSERT_LE(ours.size(), peer.size());
    EXPECT_EQ(Checksum(peer.data(), ours.size()), Checksum(ours.data(), ours.size()));
}

TEST_F(OpenAnyFile, HostileNamesOpenThroughEveryPath)
{
    // Quotes, shell characters, option-like words and a protocol-like prefix, spread over
    // extensions that are encoded in different ways below.
    for (const std::string name : {"it's \"$HOME\" `id`.ogg", "-rf --version.flac", "a b;c|d&e.m4a",
                                   "-i x.wma", "file:fake.mp2"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch.Path(name);
        // Taken from the last dot, as the names may contain others.
        const std::string ext = name.substr(name.rfind('.'));
        if (ext == ".ogg")
            ASSERT_TRUE(RunProgram({"oggenc", "-Q", "-o", path, stereo}));
        else if (ext == ".flac")
            ASSERT_TRUE(RunProgram({"flac", "-s", "-f", "-o", path, stereo}));
        else
            ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "quiet", "-y", "-i", stereo, "-f",
                                    ext == ".m4a" ? "mp4" : ext == ".wma" ? "asf" : "mp2", "file:" + path}));
        RecordingJob job;
        LSoundSource source;
        ASSERT_EQ(kProcessDone, Open(path, source, job));
        // The tolerance allows for codec padding; this test is about the names, and exact lengths
        // are checked in the table above.
        EXPECT_NEAR(kFrames, source.GetEndSample(), 2048);
    }
}

TEST_F(OpenAnyFile, AFileNothingOpensGetsTheFailureTextAndStaysIntact)
{
    // A file's name and content with a part of the message it must produce. The contents are runs
    // of a single byte, so none of them carries a valid header.
    struct Row {
        const char* name;
        Bytes content;
        const char* text;
    };
    const Row rows[] = {
        {"noise.xyz", Bytes(3000, 0x33),
         "It is possible the file format is not supported by this program. Please see "
         "\"https://www.orvsoftware.com/formats.html\" for more information."},
        {"broken.wav", Bytes(50, 'x'), "because it is corrupt."},
        {"short.mp3", Bytes(10, 0), "It is possibly either corrupt or not a true layer-3 MPEG file."},
        // The decoder's output folder is writable: the file itself is named as the cause.
        {"bad.ogg", Bytes(500, 'O'), "The decoder could not decode it: it is possibly corrupt or not a true Ogg file."},
        {"bad.m4a", Bytes(500, 'M'), "FFmpeg was unable to decode the file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = scratch.Path(row.name);
        WriteBytes(path, row.content);
        RecordingJob job;
        LSoundSource source;
        // Not quiet, since the texts themselves are under test.
        EXPECT_EQ(kProcessFailed, Open(path, source, job, false));
        EXPECT_TRUE(source.Error());
        // Exactly one message, even where several ways of opening the file were tried; the
        // assertion also protects the index below.
        ASSERT_EQ(1u, job.errors.size());
        EXPECT_NE(std::string::npos, job.errors[0].find(row.text)) << job.errors[0];
        EXPECT_EQ(row.content, ReadBytes(path)); // the file is left as it was
        EXPECT_TRUE(temp.List().empty());
    }
}

} // namespace
