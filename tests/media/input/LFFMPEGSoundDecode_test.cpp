// The sound side of the FFmpeg source manager: samples equal the ffmpeg
// program's decoding in the graph's scale, the decoder delay, leading gaps
// and timestamp jumps follow their rules, blocks larger than the ring are
// not lost, and the stream choice, the file refusals and the dispatcher's
// use of media input hold on real files made by ffmpeg.
#include "LFFMPEGManager.h"
#include "LFFMPEGSoundSourceBase.h"
#include "LFFMPEGSourceManager.h"
#include "LFile.h"
#include "LMediaInputOpen.h"
#include "ProcessGenSourceOpenSource.h"
#include "support/OpenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace fixtures;
using namespace opentest;

namespace {

// ffmpeg's 32-bit samples in the graph's ±2^19 scale.
constexpr int kPeerShift = 12;

// What one decoding run leaves behind. The manager is kept beside the source because some tests
// ask it for stream indexes or the time offset afterwards. When opening fails, samples stays empty
// and the tests stop at the source's status.
struct Decoded {
    LSoundSource source;
    std::shared_ptr<LFFMPEGSourceManager> manager;
    std::vector<int> samples;
};

// Opens the way the dispatcher does and reads the whole sound.
Decoded Decode(const std::string& path, int number = 0, bool usableOnly = true)
{
    Decoded decoded;
    decoded.manager = std::make_shared<LFFMPEGSourceManager>();
    if (!decoded.manager->Open(path.c_str()))
        return decoded;
    char component[kMaxPathBytes];
    decoded.manager->GetSoundStreamComponent(number, component, usableOnly);
    decoded.source = decoded.manager->GetSoundSource(number, usableOnly);
    if (decoded.source.Error())
        return decoded;
    // The count has to be set before Init, because Init already decodes ahead: samples decoded by
    // then could no longer be left out at the start.
    decoded.manager->SetSamplesToDrop(decoded.manager->GetCodecDelay());
    EXPECT_TRUE(decoded.manager->Init());
    decoded.samples = ReadAll(decoded.source, 4096);
    return decoded;
}

// Turns the program's full-range 32-bit samples into the graph's scale: half of full scale, 2^30,
// becomes 2^18 after the shift by 12. A 16-bit sample fills only the upper 16 bits, so the shift
// loses nothing of it and PCM can be compared exactly.
std::vector<int> PeerInGraphScale(const ScratchFolder& scratch, const std::string& path)
{
    std::vector<int> samples;
    for (int32_t value : PeerDecodeS32(scratch, path))
        samples.push_back(value >> kPeerShift);
    return samples;
}

// Compares only the stretch both sides have: ours[0] with peer[peerOffset] and so on until one
// side ends. Surplus samples go unnoticed and an empty side gives 0, so callers check the lengths
// separately.
int MaxDifference(const std::vector<int>& ours, const std::vector<int>& peer, size_t peerOffset)
{
    int most = 0;
    for (size_t i = 0; i < ours.size() && i + peerOffset < peer.size(); ++i)
        most = std::max(most, std::abs(ours[i] - peer[i + peerOffset]));
    return most;
}

class FFmpegSoundDecode : public ::testing::Test {
protected:
    // Without a full FFmpeg table every decode below would fail for the same reason, so each test
    // stops here first.
    void SetUp() override { ASSERT_TRUE(LFFMPEGManager::Get().CanDecodeSound()); }

    // ffmpeg with lavfi inputs; args after the inputs, then the output.
    std::string Make(const std::string& name, std::vector<std::string> args)
    {
        const std::string path = scratch.Path(name);
        // The common switches go in front of the caller's arguments and the output path goes last,
        // where ffmpeg expects it. The switches keep the program from waiting for keyboard input
        // and let it overwrite an existing file.
        args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
        args.push_back(path);
        // A failed run marks the test as failed but still returns the path; the caller goes on and
        // meets a file that cannot be opened.
        EXPECT_TRUE(RunProgram(args)) << name;
        return path;
    }
    // Two seconds of stereo at 44100 Hz, that is 88200 frames or 176400 samples. The channels
    // differ in pitch and level, so swapped or mixed channels would show up in a comparison.
    std::string MakeFromTone(const std::string& name, std::vector<std::string> codec)
    {
        std::vector<std::string> args = {"-f", "lavfi", "-i",
                                         "aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*650*t+1):s=44100:d=2"};
        args.insert(args.end(), codec.begin(), codec.end());
        return Make(name, args);
    }

    ScratchFolder scratch;
};

TEST_F(FFmpegSoundDecode, SamplesMatchTheFFmpegProgram)
{
    struct Row {
        const char* name;
        std::vector<std::string> codec;
        int rate;
        int tolerance;      // in the graph's scale
        size_t peerOffset;  // samples of the peer's output before ours starts
    };
    // Only the two PCM rows must match exactly; the others may differ by one step of the graph's
    // scale. Opus is expected at 48000 although its input is at 44100, since FFmpeg decodes Opus
    // at 48 kHz.
    const Row rows[] = {
        {"pcm.mkv", {"-c:a", "pcm_s16le"}, 44100, 0, 0},
        {"pcm.avi", {"-c:a", "pcm_s16le"}, 44100, 0, 0},
        {"flac.flac", {"-c:a", "flac"}, 44100, 1, 0},
        // The LAME header tells FFmpeg to trim the start itself ...
        {"tagged.mp3", {"-c:a", "libmp3lame"}, 44100, 1, 0},
        // ... without it the decoder's 1105 frames (2210 stereo samples) are dropped here.
        {"untagged.mp3", {"-c:a", "libmp3lame", "-write_xing", "0"}, 44100, 1, 2210},
        {"aac.m4a", {"-c:a", "aac"}, 44100, 1, 0},
        {"ac3.ac3", {"-c:a", "ac3"}, 44100, 1, 0},
        {"opus.opus", {"-c:a", "libopus"}, 48000, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = MakeFromTone(row.name, row.codec);
        const Decoded decoded = Decode(path);
        ASSERT_EQ(kSoundStatusOk, decoded.source.GetStatus());
        EXPECT_EQ(row.rate, decoded.source.GetSampleRate());
        EXPECT_EQ(2, decoded.source.GetChannels());
        const std::vector<int> peer = PeerInGraphScale(scratch, path);
        // Guards the two checks that follow: an empty peer output would make the difference 0, and
        // a short one would let the unsigned subtraction of peerOffset wrap around.
        ASSERT_GT(peer.size(), size_t(row.rate));
        // For untagged.mp3 the program keeps the 2210 samples that are dropped here, so its output
        // is longer by just that many; in the other rows both have the same length.
        EXPECT_EQ(peer.size() - row.peerOffset, decoded.samples.size());
        EXPECT_LE(MaxDifference(decoded.samples, peer, row.peerOffset), row.tolerance);
        // Once everything has been read, the source must no longer claim that more sound may come.
        EXPECT_FALSE(decoded.source.IsStreaming());
    }
}

TEST_F(FFmpegSoundDecode, LateSoundStartsWithSilenceOfAtMostAMinute)
{
    // A picture stream from 0 s and a constant sound that starts later.
    struct Row {
        const char* offset;
        int silentFrames;
    };
    // The sound is mono at 8000 Hz, so frames and samples are the same number: a start at 0.5 s
    // gives 4000 silent frames, while 90 s is held to 60 s, 480000 frames.
    const Row rows[] = {{"0.5", 4000}, {"90", 60 * 8000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offset);
        const std::string path =
            Make(std::string("late") + row.offset + ".mkv",
                 {"-f", "lavfi", "-i", "testsrc=d=1:s=32x32:r=5", "-itsoffset", row.offset, "-f", "lavfi", "-i",
                  "aevalsrc=0.25:s=8000:d=1", "-c:v", "mjpeg", "-c:a", "pcm_s16le"});
        const Decoded decoded = Decode(path);
        ASSERT_EQ(kSoundStatusOk, decoded.source.GetStatus());
        // The sound is a constant 0.25, never zero, so the first non-zero sample marks where the
        // filled-in silence ends.
        const auto firstSound =
            std::find_if(decoded.samples.begin(), decoded.samples.end(), [](int s) { return s != 0; });
        EXPECT_EQ(row.silentFrames, firstSound - decoded.samples.begin());
        // The one second of real sound, 8000 frames, must follow the silence complete, also when
        // the silence was shortened.
        EXPECT_EQ(size_t(row.silentFrames + 8000), decoded.samples.size());
    }
}

TEST_F(FFmpegSoundDecode, JumpsOfMoreThanTenSecondsAreAbsorbedShorterOnesKept)
{
    struct Row {
        const char* jump;
        int64_t offsetUs;
    };
    // The filter adds the jump to each timestamp from 1 s on. A jump of 10.5 s is cancelled by an
    // offset of -10500000 microseconds; one of 9 s stays under the limit and leaves the offset at
    // 0.
    const Row rows[] = {{"10.5", -10500000}, {"9", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.jump);
        const std::string path = Make(std::string("jump") + row.jump + ".mkv",
                                      {"-f", "lavfi", "-i", "aevalsrc=0.25:s=8000:d=2", "-af",
                                       std::string("asetpts=PTS+gte(T\\,1)*") + row.jump + "/TB", "-c:a",
                                       "pcm_s16le"});
        const Decoded decoded = Decode(path);
        ASSERT_EQ(kSoundStatusOk, decoded.source.GetStatus());
        // Either way no gap is filled in: the sound plays on.
        EXPECT_EQ(16000u, decoded.samples.size());
        // Matroska stores these times in milliseconds, hence the tolerance of 1000 microseconds.
        EXPECT_NEAR(double(row.offsetUs), double(decoded.manager->GetSoundTimeOffsetUs()), 1000.0);
    }
}

TEST_F(FFmpegSoundDecode, UsableOnlyChoiceSkipsASoundStreamWithoutBitRate)
{
    // FLAC in Matroska reports no bit rate; the PCM stream does.
    const std::string path = Make("two.mkv", {"-f", "lavfi", "-i", "aevalsrc=0.25:s=8000:d=1", "-f", "lavfi", "-i",
                                              "aevalsrc=-0.5:s=16000:d=1", "-map", "0", "-map", "1", "-c:a:0",
                                              "flac", "-c:a:1", "pcm_s16le"});
    // The two sounds differ in sample rate, so the rate tells which stream was picked: 8000 for
    // stream 0, 16000 for stream 1.
    const Decoded usable = Decode(path, 0, true);
    EXPECT_EQ(16000, usable.source.GetSampleRate());
    const Decoded first = Decode(path, 0, false);
    EXPECT_EQ(8000, first.source.GetSampleRate());
    // With usableOnly set, the number counts only the streams that pass the choice, so number 0 is
    // the file's stream 1. Without it, the number follows the file's own order of sound streams.
    EXPECT_EQ(1, usable.manager->GetSoundStreamIndex(0, true));
    EXPECT_EQ(0, usable.manager->GetSoundStreamIndex(0, false));
    EXPECT_EQ(1, usable.manager->GetSoundStreamIndex(1, false));
}

TEST_F(FFmpegSoundDecode, FileRefusalsByNameAndHeader)
{
    const std::string tone = "aevalsrc=0.1:s=8000:d=0.2";
    const std::string picture = "testsrc=d=0.2:s=32x32:r=5";
    struct Row {
        std::string name;
        std::vector<std::string> args; // empty: the bytes below
        std::string bytes;             // with args: the video handler written over "xvid"
        bool supported;
    };
    // TIFF and JPEG 2000 names are refused, whatever the case of the extension. A .ram file is
    // judged by its first bytes, so the one holding a text address is refused. The handler "TsCc"
    // in mixed case, behind a sound stream's list, must be found and refused like "tscc".
    const Row rows[] = {
        {"clip.TIF", {}, "II*\0", false},
        {"clip.tif", {}, "II*\0", false},
        {"clip.jp2", {}, "x", false},
        {"refer.ram", {}, ".RMF....", true},
        {"lower.ram", {}, ".ra\xfd", true},
        {"text.ram", {}, "rtsp://x", false},
        {"tscc.avi", {"-f", "lavfi", "-i", picture, "-c:v", "mpeg4", "-vtag", "xvid"}, "tscc", false},
        {"xvid.avi", {"-f", "lavfi", "-i", picture, "-c:v", "mpeg4", "-vtag", "xvid"}, "", true},
        {"TsCc.avi", {"-f", "lavfi", "-i", tone, "-f", "lavfi", "-i", picture, "-c:v", "mpeg4", "-vtag", "xvid",
                      "-c:a", "pcm_s16le"}, "TsCc", false},
        {"sound.avi", {"-f", "lavfi", "-i", tone, "-c:a", "pcm_s16le"}, "", true},
        {"clip.mkv", {}, "not even a file of its kind", true}, // refused later, by FFmpeg
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = scratch.Path(row.name);
        if (row.args.empty()) {
            WriteBytes(path, Bytes(row.bytes.begin(), row.bytes.end()));
        } else {
            // ffmpeg writes no "tscc" video; its handler code is put over "xvid".
            path = Make(row.name, row.args);
            if (!row.bytes.empty()) {
                Bytes bytes = ReadBytes(path);
                // Stream type and handler stand side by side in the stream header. Searching for
                // both together finds that place and not another "xvid" in the file, such as the
                // one in the bitmap header.
                const std::string handler = "vidsxvid";
                auto at = std::search(bytes.begin(), bytes.end(), handler.begin(), handler.end());
                ASSERT_NE(bytes.end(), at);
                // Skips the four characters of "vids", so the stream keeps its type and only the
                // handler changes. The codes have the same length, so no chunk size has to be
                // adjusted.
                std::copy(row.bytes.begin(), row.bytes.end(), at + 4);
                WriteBytes(path, bytes);
            }
        }
        EXPECT_EQ(row.supported, LFFMPEGSourceManager::IsFileSupported(path.c_str()));
    }
    // One manager takes both failures in a row: clip.mkv passes the name check but FFmpeg cannot
    // open it, and tscc.avi is refused outright. With nothing open, a request for a stream index
    // gives -1.
    LFFMPEGSourceManager manager;
    EXPECT_FALSE(manager.Open(scratch.Path("clip.mkv").c_str()));
    EXPECT_FALSE(manager.Open(scratch.Path("tscc.avi").c_str()));
    EXPECT_EQ(-1, manager.GetSoundStreamIndex(0, true));
}

TEST_F(FFmpegSoundDecode, FlashFilesGetTheirDurationFromTheHeader)
{
    // The demultiplexer reports none: 50 frames at 25 per second are 2 s.
    const std::string path = Make("clip.swf", {"-f", "lavfi", "-i", "testsrc=d=2:s=64x48:r=25", "-f", "lavfi", "-i",
                                               "aevalsrc=0.1:s=22050:d=2", "-c:v", "flv1", "-c:a", "libmp3lame"});
    LFFMPEGSourceManager manager;
    ASSERT_TRUE(manager.Open(path.c_str()));
    // FFmpeg's container duration counts in microseconds, so the 2 s have to appear as 2000000.
    EXPECT_EQ(2000000, manager.GetFormatContext()->duration);
}

TEST_F(FFmpegSoundDecode, EndMovesWithDecodingAndReadsPastItAreZeros)
{
    const std::string path = MakeFromTone("tone.flac", {"-c:a", "flac"});
    auto manager = std::make_shared<LFFMPEGSourceManager>();
    ASSERT_TRUE(manager->Open(path.c_str()));
    LSoundSource source = manager->GetSoundSource(0, false);
    ASSERT_TRUE(manager->Init());
    // A fresh source decodes half a second ahead.
    EXPECT_GE(source.GetEndSample(), 22050);
    EXPECT_TRUE(source.IsStreaming());
    // Reads in blocks of 1000 frames although the length, 88200, is no multiple of that; the
    // result must still end at the exact frame.
    const std::vector<int> all = ReadAll(source, 1000);
    EXPECT_EQ(88200u * 2, all.size());
    EXPECT_FALSE(source.IsStreaming());
    // A reader that reads on past the end (a look-ahead stage) gets zeros
    // and does not drag the end along.
    for (int block = 0; block < 3; ++block) {
        // The sevens show that Read really writes the zeros and does not just leave the caller's
        // buffer alone.
        std::vector<int> tail(2000, 7);
        source.Read(tail.data(), 1000);
        EXPECT_EQ(std::vector<int>(2000, 0), tail);
        EXPECT_EQ(88200, source.GetEndSample());
    }
    // The reading position moves on past the end by the three blocks of 1000 frames, to 91200,
    // while the end itself stays at 88200.
    EXPECT_EQ(88200 + 3000, source.GetPositionSample());
}

TEST_F(FFmpegSoundDecode, SeekingForwardAndBackGivesWhatReadingFromTheStartGives)
{
    // Perceptual noise substitution is switched off because its decoder fills bands with generated
    // noise. That noise depends on what was decoded before, so a run after a seek could not equal
    // one from the start.
    const std::string path = MakeFromTone("seek.m4a", {"-c:a", "aac", "-aac_pns", "0"});
    const Decoded whole = Decode(path);
    ASSERT_EQ(kSoundStatusOk, whole.source.GetStatus());
    // A second decoder does the seeking and is compared with the first one's samples. Decode has
    // already read it to the end, so the first seek, to 30000, goes backwards.
    const Decoded decoded = Decode(path);
    LSoundSource source = decoded.source;
    // The targets cover a step back, the very start, a place before it and a long step forward.
    // The last block ends at frame 61000, still inside the 88200 frames.
    for (int frame : {30000, 500, 0, -300, 60000}) {
        SCOPED_TRACE(frame);
        source.Seek(frame);
        std::vector<int> block(2000);
        source.Read(block.data(), 1000);
        for (int i = 0; i < 1000; ++i) {
            const int at = frame + i;
            // Frames before the start count as silence: after the seek to -300 the first 300
            // frames are zero and frame 0 follows at index 300. Only the left channel is compared,
            // hence the factor 2 in both indexes.
            const int left = at < 0 ? 0 : whole.samples[size_t(at) * 2];
            ASSERT_EQ(left, block[size_t(i) * 2]) << i;
        }
    }
}

TEST_F(FFmpegSoundDecode, BlocksLargerThanTheRingArePlayedWithoutHoles)
{
    // Eight channels at 192 kHz stored in one-second chunks: each decoded
    // block is larger than the whole ring.
    const std::string path =
        Make("chunks.avi", {"-f", "lavfi", "-i", "aevalsrc=sin(2*PI*1000*t):s=192000:d=2:c=7.1", "-af",
                            "asetnsamples=n=192000:p=0", "-c:a", "pcm_s16le"});
    const Decoded decoded = Decode(path);
    ASSERT_EQ(kSoundStatusOk, decoded.source.GetStatus());
    ASSERT_EQ(8, decoded.source.GetChannels());
    const std::vector<int> peer = PeerInGraphScale(scratch, path);
    // Two seconds at 192000 frames and 8 channels are 3072000 samples, and each one-second chunk
    // holds half of them. Confirming the length first makes sure the comparison below covers the
    // whole sound.
    ASSERT_EQ(size_t(192000 * 2 * 8), peer.size());
    EXPECT_EQ(peer, decoded.samples);
}

TEST_F(FFmpegSoundDecode, DispatcherOpensAviAndDvThroughMediaInput)
{
    LMediaInputInstall();
    TempFolderScope temp {scratch};
    const std::string picture = "testsrc=d=1:s=720x576:r=25";
    const std::string tone = "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*300*t):s=48000:d=1";
    const std::string avi = Make("clip.avi", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-c:v",
                                              "mpeg4", "-c:a", "pcm_s16le"});
    const std::string dv = Make("clip.dv", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-target",
                                            "pal-dv", "-pix_fmt", "yuv420p"});
    // Both files carry uncompressed sound, so the samples have to equal the program's exactly. The
    // lengths are checked as well, since MaxDifference ignores a surplus on either side.
    for (const std::string& path : {avi, dv}) {
        SCOPED_TRACE(path);
        RecordingJob job;
        LGenSourceOpenInterfaceProcess openInterface(job);
        LSoundSource source;
        ASSERT_EQ(kProcessDone, ProcessGenSourceOpenSource(source, path.c_str(), openInterface, false, ""));
        EXPECT_EQ(48000, source.GetSampleRate());
        const std::vector<int> ours = ReadAll(source, 4096);
        const std::vector<int> peer = PeerInGraphScale(scratch, path);
        EXPECT_EQ(peer.size(), ours.size());
        EXPECT_EQ(0, MaxDifference(ours, peer, 0));
    }
}

TEST_F(FFmpegSoundDecode, WithoutFFmpegMediaInputFailsAndTheOwnReadersStillOpen)
{
    LMediaInputInstall();
    TempFolderScope temp {scratch};
    // Every library gets a name that cannot be loaded, so the table built from this array has no
    // entry points at all.
    platform::FFmpegLibrary::Soname missing[platform::FFmpegLibrary::kLibraryCount];
    for (auto& soname : missing)
        soname = {"libvorn-missing.so.1", 1};
    const platform::FFmpegLibrary empty(missing);
    LFFMPEGManager::SetLibraryForTest(&empty);
    // These files can still be made with the empty table in place, because ffmpeg runs as a
    // separate program and does not go through the manager.
    const std::string wave = MakeFromTone("tone.wav", {"-c:a", "pcm_s16le"});
    const std::string mp3 = MakeFromTone("tone.mp3", {"-c:a", "libmp3lame"});
    const std::string avi = MakeFromTone("tone.avi", {"-c:a", "pcm_s16le"});
    RecordingJob job;
    const LSoundSource direct = LMediaInputOpenSound(job, avi.c_str());
    EXPECT_TRUE(direct.Error());
    ASSERT_FALSE(job.errors.empty());
    // The job must be told which package to install, and not merely that opening failed.
    EXPECT_NE(std::string::npos, job.errors.back().find("libavformat59")) << job.errors.back();
    for (const std::string& path : {wave, mp3}) {
        RecordingJob openJob;
        LGenSourceOpenInterfaceProcess openInterface(openJob);
        LSoundSource source;
        EXPECT_EQ(kProcessDone, ProcessGenSourceOpenSource(source, path.c_str(), openInterface, true, "")) << path;
        // The tone has 88200 frames. The lower bound leaves an MP3 reader room to count the
        // encoder's padding differently, but not to lose much of the sound.
        EXPECT_GT(source.GetEndSample(), 80000) << path;
    }
    // The manager must drop the pointer before the local table goes out of scope; this fixture has
    // no TearDown that does it.
    LFFMPEGManager::SetLibraryForTest(nullptr);
}

} // namespace
