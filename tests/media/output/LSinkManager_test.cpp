/*
 * Runs the sink manager against fakes that log into one shared journal, so the order of packets,
 * flushes and the final finish can be compared across multiplexer and encoders. A test builds
 * settings, makes a manager with a FakeFactory, takes video and sound sinks from it and then reads
 * the journal. The fakes keep references into the factory, so it has to outlive the manager and
 * its sinks. The last tests leave the manager aside and check the PCM encoder's packets and the
 * output stream's progress notifications directly.
 */
#include "LQueuedNotifyDataHandler.h"
#include "LSinkManager.h"
#include "LSoundEncoderPCM.h"
#include "MainThreadDelivery.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Everything the fakes see, in order.
struct Journal {
    // Holds "packet <stream> pts <time>", "video flush", "sound flush" and "finish"; the tests
    // compare these texts literally.
    std::vector<std::string> events;
    std::vector<LMediaStreamInfo> videoStreams, soundStreams;
    struct H264Call {
        LEncoderVideoFormat format;
        double crf;
        bool globalHeader, transport1, transport2;
        int profile, level;
    };
    std::vector<H264Call> h264;
    std::vector<int> soundKbit;
    // Both flags are read at each WritePacket, so a test can start refusing in the middle of a
    // run.
    bool refuseSoundPackets = false;
    bool refuseVideoPackets = false;
};

class RecordingMultiplexer : public LMultiplexer {
public:
    explicit RecordingMultiplexer(Journal& j) : m_j(j) {}
    // Logged on destruction, so "finish" marks the moment the manager lets go of its multiplexer,
    // and anything logged after it would have come too late.
    ~RecordingMultiplexer() override { m_j.events.push_back("finish"); }
    bool Init() override { return true; }
    bool WritePacket(const LMediaPacket& p, int stream) override
    {
        // The packet is logged before it is accepted or refused, so refused packets appear in the
        // journal too.
        m_j.events.push_back("packet " + std::to_string(stream) + " pts " + std::to_string(p.pts));
        return stream == 0 ? !m_j.refuseVideoPackets : !m_j.refuseSoundPackets;
    }
    int AddVideoStream(const LMediaStreamInfo& info) override
    {
        m_j.videoStreams.push_back(info);
        // Video is stream 0 and sound is stream 1; WritePacket relies on this to choose which
        // refusal flag applies.
        return 0;
    }
    int AddSoundStream(const LMediaStreamInfo& info) override
    {
        m_j.soundStreams.push_back(info);
        return 1;
    }

private:
    Journal& m_j;
};

// One packet per frame, stamped with the frame's time; one held back until
// the flush, as an encoder with look-ahead would.
class FakeVideoEncoder : public LVideoEncoder {
public:
    explicit FakeVideoEncoder(Journal& j) : m_j(j) {}
    bool Encode(const LEncoderPicture& frame) override
    {
        m_out.push_back(frame.timeMs);
        // The newest frame stays back: after the frame at 0 nothing is ready, and after the one at
        // 40 the packet for 0 is. This is set to 1, not added to, so a caller has to fetch packets
        // after each Encode or the older ones wait until the flush.
        m_ready = m_out.size() > 1 ? 1 : 0;
        return true;
    }
    bool Flush() override
    {
        m_j.events.push_back("video flush");
        // Releases the held frame as well; a caller that doesn't fetch packets after the flush
        // loses the last picture.
        m_ready = static_cast<int>(m_out.size());
        return true;
    }
    bool GetNextPacket(LMediaPacket& p) override
    {
        if (m_ready == 0 || m_out.empty())
            return false;
        --m_ready;
        p.pts = m_out.front();
        m_out.erase(m_out.begin());
        p.size = 1;
        p.data = std::make_unique<unsigned char[]>(1);
        return true;
    }

private:
    Journal& m_j;
    std::vector<int64_t> m_out;
    int m_ready = 0;
};

// One packet per Encode call, stamped with the frames so far.
class FakeSoundEncoder : public LSoundEncoder {
public:
    explicit FakeSoundEncoder(Journal& j) : m_j(j) {}
    bool Encode(const int*, int frames) override
    {
        // The stamp is taken before the count grows, so the first packet gets 0 and, after 1152
        // frames, the second would get 1152.
        m_pending.push_back(m_frames);
        m_frames += frames;
        return true;
    }
    bool Flush() override
    {
        m_j.events.push_back("sound flush");
        return true;
    }
    bool GetNextPacket(LMediaPacket& p) override
    {
        if (m_pending.empty())
            return false;
        p.pts = m_pending.front();
        m_pending.erase(m_pending.begin());
        p.size = 1;
        p.data = std::make_unique<unsigned char[]>(1);
        return true;
    }

private:
    Journal& m_j;
    std::vector<int64_t> m_pending;
    int64_t m_frames = 0;
};

class FakeFactory : public LSinkManagerFactory {
public:
    // The multiplexer and encoders made below hold references to this, so declare the factory
    // before the manager in a test; locals are destroyed in reverse order.
    Journal j;
    bool noMultiplexer = false;
    bool encodersFail = false;

    std::unique_ptr<LMultiplexer> CreateMultiplexer(LMultiplexerKind, const LVideoOutputSettings&,
                                                    LOutputStreamFileNotify&, const char*) override
    {
        if (noMultiplexer)
            return nullptr;
        return std::make_unique<RecordingMultiplexer>(j);
    }
    std::unique_ptr<LVideoEncoder> CreateH264(const LEncoderVideoFormat& format, double crf, int, bool globalHeader,
                                              bool transport1, int profile, int level, bool transport2) override
    {
        // Logged before the failure check, so an empty list proves that the manager never asked
        // for an encoder, not merely that it got none.
        j.h264.push_back({format, crf, globalHeader, transport1, transport2, profile, level});
        if (encodersFail)
            return nullptr;
        return std::make_unique<FakeVideoEncoder>(j);
    }
    std::unique_ptr<LSoundEncoder> CreateMP3(int, int, int kbit) override
    {
        j.soundKbit.push_back(kbit);
        if (encodersFail)
            return nullptr;
        return std::make_unique<FakeSoundEncoder>(j);
    }
    std::unique_ptr<LSoundEncoder> CreateAAC(int, int, int kbit, bool, std::vector<unsigned char>& extra) override
    {
        j.soundKbit.push_back(kbit);
        // Any recognisable bytes will do: the AAC test looks for this pair again in the stream
        // description given to the multiplexer.
        extra = {0x12, 0x10};
        if (encodersFail)
            return nullptr;
        return std::make_unique<FakeSoundEncoder>(j);
    }
};

class SinkManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the end of the pattern in place, so it needs a writable buffer, and
        // afterwards the string holds the real folder name.
        std::string pattern = testsupport::TempPattern("vorn-sinks");
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The change runs after Load, so a test's own values are not overwritten by the loaded ones.
    // Format and section name are set before Load.
    static LVideoOutputSettings Settings(int format, const std::function<void(LVideoOutputSettings&)>& change = {})
    {
        LVideoOutputSettings s{};
        s.OutputFormat = format;
        snprintf(s.SectionName, sizeof s.SectionName, "SinkManagerTest");
        s.Load(true);
        if (change)
            change(s);
        return s;
    }
    // Shared ownership is needed because each sink keeps the manager alive; the output ends when
    // the last of them goes.
    std::shared_ptr<LSinkManager> Make(const LVideoOutputSettings& s, FakeFactory& factory)
    {
        return std::make_shared<LSinkManager>(s, false, (m_folder + "/out").c_str(), factory);
    }
    static LEncoderVideoFormat Format(int width, int height, double fps = 25)
    {
        LEncoderVideoFormat f;
        f.width = width;
        f.height = height;
        f.framerate = fps;
        f.pixelFormat = 3; // whatever the source delivers
        return f;
    }
    static LEncoderPicture Frame(int64_t ms)
    {
        LEncoderPicture f;
        f.timeMs = ms;
        return f;
    }

    std::string m_folder;
};

TEST_F(SinkManager, KindFollowsFormatAndCodecs)
{
    struct Case {
        const char* name;
        LVideoOutputSettings settings;
        LMultiplexerKind kind;
    };
    const Case cases[] = {
        {"native AVI", Settings(kVideoOutputAVI), kMuxAVI},
        {"AVI through FFmpeg codecs", Settings(kVideoOutputAVI, [](auto& s) { s.AVI_FFMPEG_Type = 0; }), kMuxNone},
        {"Blu-ray H.264 and LPCM", Settings(kVideoOutputM2TS), kMuxTS},
        {"Blu-ray H.264 and AC-3", Settings(kVideoOutputM2TS, [](auto& s) { s.M2TS_AudioCodec = 86019; }), kMuxFFmpeg},
        {"plain transport stream MPEG-2 and AC-3",
         Settings(kVideoOutputM2TS,
                  [](auto& s) {
                      // AC-3 in the row above, with M2TS_BDAV left as loaded, goes to kMuxFFmpeg;
                      // with it off and this video codec the same sound ends at kMuxTS.
                      s.M2TS_BDAV = false;
                      s.M2TS_VideoCodec = 2;
                      s.M2TS_AudioCodec = 86019;
                  }),
         kMuxTS},
        {"MP4 with H.264", Settings(kVideoOutputMP4), kMuxFFmpeg},
        {"Matroska with MPEG-4", Settings(kVideoOutputMKV, [](auto& s) { s.MKV_VideoCodec = 13; }), kMuxNone},
        {"GIF", Settings(kVideoOutputGIF), kMuxNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFactory factory;
        auto manager = Make(c.settings, factory);
        EXPECT_EQ(manager->Kind(), c.kind);
        // Holds for kMuxNone as well: the stream is opened whatever kind is chosen.
        EXPECT_TRUE(manager->Stream().IsOpen());
        auto video = LSinkManager::GetVideoSink(manager, Format(640, 360));
        // Without a multiplexer the caller still gets a sink object, which reports the error
        // itself with code 2, so there is no null to check for.
        EXPECT_EQ(video.Error(), c.kind == kMuxNone);
        EXPECT_EQ(video.GetErrorCode(), c.kind == kMuxNone ? 2 : 0);
        if (c.kind == kMuxNone) {
            auto sound = LSinkManager::GetSoundSink(manager, 48000, 2);
            EXPECT_TRUE(sound.Error());
            // A sink in error still answers with a usable format, 44100 Hz mono, while its Write
            // fails even for zero frames.
            EXPECT_EQ(sound.SampleRate(), 44100);
            EXPECT_EQ(sound.Channels(), 1);
            EXPECT_FALSE(sound.Write(nullptr, 0));
        }
    }
}

TEST_F(SinkManager, NativeAVIStreamsAreEvenH264AndMP3)
{
    FakeFactory factory;
    auto manager = Make(Settings(kVideoOutputAVI), factory);
    // Odd sizes are rounded up to even ones, 1279 to 1280 and 719 to 720, and the sink's Format
    // tells the caller which size to deliver.
    auto video = LSinkManager::GetVideoSink(manager, Format(1279, 719));
    ASSERT_FALSE(video.Error());
    EXPECT_EQ(video.Format().width, 1280);
    EXPECT_EQ(video.Format().height, 720);
    // Format() passed 3, so the manager puts in its own pixel format and the source has to follow
    // the sink's.
    EXPECT_EQ(video.Format().pixelFormat, 7);
    ASSERT_EQ(factory.j.h264.size(), 1u);
    EXPECT_DOUBLE_EQ(factory.j.h264[0].crf, 23.0);
    EXPECT_EQ(factory.j.h264[0].profile, 100);
    EXPECT_EQ(factory.j.h264[0].level, 31); // 720p needs 3.1
    EXPECT_FALSE(factory.j.h264[0].globalHeader);
    const std::vector<unsigned char> bitmap = factory.j.videoStreams.at(0).header;
    ASSERT_EQ(bitmap.size(), 40u);
    // Only the first 24 of the 40 bytes are pinned here.
    EXPECT_EQ(std::vector<unsigned char>(bitmap.begin(), bitmap.begin() + 24),
              (std::vector<unsigned char>{40, 0, 0, 0, 0x00, 0x05, 0, 0, 0xD0, 0x02, 0, 0, 1, 0, 12, 0, 'H', '2', '6',
                                          '4', 0x00, 0x18, 0x15, 0x00}));

    auto sound = LSinkManager::GetSoundSink(manager, 22050, 1); // the settings' 44100 Hz stereo win
    ASSERT_FALSE(sound.Error());
    EXPECT_EQ(sound.SampleRate(), 44100);
    EXPECT_EQ(sound.Channels(), 2);
    const std::vector<unsigned char> wave = factory.j.soundStreams.at(0).header;
    EXPECT_EQ(wave, (std::vector<unsigned char>{0x55, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x80, 0x3E, 0, 0, 1, 0, 0, 0,
                                                12, 0, 1, 0, 4, 0, 0, 0, 0xA1, 0x01, 1, 0, 0, 0}));

    // Switched on after the first two sinks were made: an encoder that can't be created turns into
    // an error on the new sink, though the manager and its multiplexer are already in use.
    factory.encodersFail = true;
    EXPECT_TRUE(LSinkManager::GetVideoSink(manager, Format(64, 64)).Error());
    EXPECT_TRUE(LSinkManager::GetSoundSink(manager, 44100, 2).Error());
}

TEST_F(SinkManager, FFmpegKindPicksTheH264ProfileOfTheMuxerAndNeedsARateFactor)
{
    struct Case {
        const char* name;
        LVideoOutputSettings settings;
        int profile; // 0: no encoder
    };
    const Case cases[] = {
        {"MP4", Settings(kVideoOutputMP4), 100},
        {"MP4 for iPods", Settings(kVideoOutputMP4, [](auto& s) { s.MP4.iPodMuxer = true; }), 66},
        {"MP4 for the PSP", Settings(kVideoOutputMP4, [](auto& s) { s.MP4.PSPMuxer = true; }), 77},
        {"both: the iPod decides the profile",
         Settings(kVideoOutputMP4, [](auto& s) { s.MP4.PSPMuxer = s.MP4.iPodMuxer = true; }), 66},
        {"Matroska", Settings(kVideoOutputMKV), 100},
        {"no rate factor", Settings(kVideoOutputMKV, [](auto& s) { s.MKV_CRF = 0; }), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFactory factory;
        auto manager = Make(c.settings, factory);
        ASSERT_EQ(manager->Kind(), kMuxFFmpeg);
        auto video = LSinkManager::GetVideoSink(manager, Format(64, 48));
        EXPECT_EQ(video.Error(), c.profile == 0);
        // With a rate factor of 0 the factory isn't called at all, so the error comes from the
        // manager's own check and not from a failed encoder.
        ASSERT_EQ(factory.j.h264.size(), c.profile ? 1u : 0u);
        if (c.profile) {
            EXPECT_EQ(factory.j.h264[0].profile, c.profile);
            EXPECT_TRUE(factory.j.h264[0].globalHeader);
            // 64 x 48 is only 4 x 3 = 12 macroblocks, which far lower levels would hold, so 30
            // acts as a floor here.
            EXPECT_EQ(factory.j.h264[0].level, 30);
        }
    }
    // The level follows the picture: 1080p at 25 fps needs 4.0.
    FakeFactory factory;
    auto manager = Make(Settings(kVideoOutputMP4), factory);
    // 1920 x 1080 makes 120 x 68 = 8160 macroblocks, just under the 8192 that level 4.0 allows in
    // a frame.
    ASSERT_FALSE(LSinkManager::GetVideoSink(manager, Format(1920, 1080)).Error());
    ASSERT_EQ(factory.j.h264.size(), 1u);
    EXPECT_EQ(factory.j.h264[0].level, 40);
}

// For 44100 Hz stereo the cap is 4.5 x 44100 x 2 = 396900 bits per second, cut to 396 kbit. A
// request for 512 is lowered to that, and 320 lies below it and passes unchanged.
TEST_F(SinkManager, AACBitRateIsCappedAtFourAndAHalfBitsPerSample)
{
    for (auto [askedKbit, used] : {std::pair{512, 396}, std::pair{320, 320}}) {
        // A plain copy, because a C++17 lambda can't capture a structured binding.
        const int asked = askedKbit;
        FakeFactory factory;
        auto manager = Make(Settings(kVideoOutputMP4, [asked](auto& s) { s.MP4.AudioBitrate = asked; }), factory);
        auto sound = LSinkManager::GetSoundSink(manager, 44100, 2);
        ASSERT_FALSE(sound.Error());
        ASSERT_EQ(factory.j.soundKbit.size(), 1u);
        EXPECT_EQ(factory.j.soundKbit[0], used);
        // CreateAAC fills these bytes, so the encoder has to be created before the sound stream is
        // added, or the multiplexer would get an empty description.
        EXPECT_EQ(factory.j.soundStreams.at(0).extradata, (std::vector<unsigned char>{0x12, 0x10}));
    }
}

// A first frame at 40 is encoded twice, stamped 0 and then 40, so the film starts at zero. The
// fake holds one packet back: the first write yields packet 0, the frame at 80 yields packet 40,
// and the flush yields 80. A first frame at 0 gets no copy.
TEST_F(SinkManager, FFmpegKindWritesALateFirstFrameAlsoAtZero)
{
    for (int64_t first : {40, 0}) {
        FakeFactory factory;
        {
            auto manager = Make(Settings(kVideoOutputMP4), factory);
            auto video = LSinkManager::GetVideoSink(manager, Format(64, 48));
            // Leaves the video sink as the only owner, so the end of this block flushes the
            // encoder and finishes the file before the journal is compared.
            manager.reset();
            EXPECT_TRUE(video.WriteFrame(Frame(first)));
            EXPECT_TRUE(video.WriteFrame(Frame(80)));
            EXPECT_EQ(video.LastFrameTime(), 80);
        }
        const std::vector<std::string> expected =
            first == 40 ? std::vector<std::string>{"packet 0 pts 0", "packet 0 pts 40", "video flush", "packet 0 pts 80",
                                                   "finish"}
                        : std::vector<std::string>{"packet 0 pts 0", "video flush", "packet 0 pts 80", "finish"};
        EXPECT_EQ(factory.j.events, expected) << first;
    }
}

// The expected order follows from the held-back packet: the frame at 0 writes nothing, the sound
// goes out first, and the frame at 40 releases packet 0. Closing video adds nothing while sound
// still owns the manager. Closing sound then flushes video, writes packet 40, flushes sound and
// finishes.
TEST_F(SinkManager, LastReferenceDrainsVideoThenSoundThenFinishes)
{
    FakeFactory factory;
    auto manager = Make(Settings(kVideoOutputAVI), factory);
    auto video = LSinkManager::GetVideoSink(manager, Format(64, 48));
    auto sound = LSinkManager::GetSoundSink(manager, 44100, 2);
    manager.reset(); // the sinks keep it alive
    int samples[2 * 1152] = {};
    EXPECT_TRUE(video.WriteFrame(Frame(0)));
    EXPECT_TRUE(sound.Write(samples, 1152));
    EXPECT_TRUE(video.WriteFrame(Frame(40)));
    // Position counts frames, not values: the array holds 2304 ints for 1152 stereo frames.
    EXPECT_EQ(sound.Position(), 1152);
    video.Close();
    EXPECT_EQ(factory.j.events.size(), 2u); // nothing finished while the sound sink lives
    sound.Close();
    EXPECT_EQ(factory.j.events, (std::vector<std::string>{"packet 1 pts 0", "packet 0 pts 0", "video flush",
                                                          "packet 0 pts 40", "sound flush", "finish"}));
}

TEST_F(SinkManager, FailedWritesReachTheCallers)
{
    FakeFactory factory;
    auto manager = Make(Settings(kVideoOutputAVI), factory);
    auto video = LSinkManager::GetVideoSink(manager, Format(64, 48));
    auto sound = LSinkManager::GetSoundSink(manager, 44100, 2);
    int samples[2 * 16] = {};
    factory.j.refuseSoundPackets = true;
    EXPECT_FALSE(sound.Write(samples, 16));
    EXPECT_TRUE(video.WriteFrame(Frame(0))); // held back: nothing written yet
    factory.j.refuseVideoPackets = true;
    // This frame pushes out the packet for time 0, and it is that packet's refusal which fails the
    // call.
    EXPECT_FALSE(video.WriteFrame(Frame(40)));
    // A frame whose write failed doesn't move the time on, so it stays at the last one that
    // succeeded.
    EXPECT_EQ(video.LastFrameTime(), 0);
}

TEST_F(SinkManager, TransportStreamSoundIsBlurayPCMOnlyForItsRates)
{
    FakeFactory factory;
    auto manager = Make(Settings(kVideoOutputM2TS), factory);
    auto video = LSinkManager::GetVideoSink(manager, Format(1920, 1080, 29.97));
    ASSERT_FALSE(video.Error());
    ASSERT_EQ(factory.j.h264.size(), 1u);
    EXPECT_TRUE(factory.j.h264[0].transport1);
    EXPECT_TRUE(factory.j.h264[0].transport2);
    // Unlike the AVI and MP4 cases, no level is worked out here, even for 1080p; 0 is passed on.
    EXPECT_EQ(factory.j.h264[0].level, 0);
    auto sound = LSinkManager::GetSoundSink(manager, 44100, 2); // the settings give 96 kHz stereo
    ASSERT_FALSE(sound.Error());
    EXPECT_EQ(sound.SampleRate(), 96000);
    // The fake returned 1 from AddSoundStream, so the manager's number is one higher than the
    // multiplexer's index.
    EXPECT_EQ(manager->SoundStream(), 2);

    struct Case {
        int rate, channels;
        bool configured;
    };
    // One or two channels pass at the listed rates, while 44100 Hz, three channels and none are
    // refused. A refused encoder can still be called; its Encode just returns false.
    for (const Case c : {Case{48000, 2, true}, Case{96000, 1, true}, Case{192000, 2, true}, Case{44100, 2, false},
                         Case{96000, 3, false}, Case{96000, 0, false}}) {
        LSoundEncoderPCM pcm(c.rate, c.channels);
        EXPECT_EQ(pcm.IsConfigured(), c.configured) << c.rate << " Hz, " << c.channels;
        // Three values, enough for one frame of the widest case.
        int frame[3] = {};
        EXPECT_EQ(pcm.Encode(frame, 1), c.configured);
    }
}

// At 96 kHz a block is 480 frames, and stereo at 3 bytes a value makes 480 x 2 x 3 = 2880 bytes,
// plus 4 in front, 2884 in all. The 1000 frames therefore give two whole packets and leave 40
// frames for the flush.
TEST(SoundEncoderPCM, PacketsAreByteExact)
{
    LSoundEncoderPCM pcm(96000, 2);
    std::vector<int> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 ? -0x1234 : 0x1234) << 4; // 16-bit sound as the sources give it
    ASSERT_TRUE(pcm.Encode(samples.data(), 1000));
    LMediaPacket p;
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(pcm.GetNextPacket(p));
        EXPECT_EQ(p.size, 2884);
        // Stamps count frames in units of 1/96000 s, so the second packet is at 480 and the padded
        // one at 960.
        EXPECT_EQ(p.pts, 480 * n);
        EXPECT_EQ(p.timeBaseDen, 96000);
        EXPECT_EQ(p.flags, 1u);
        const unsigned char* d = p.data.get();
        // 0x0B40 is 2880, the packet's size without its first four bytes.
        EXPECT_EQ(d[0], 0x0B);
        EXPECT_EQ(d[1], 0x40);
        EXPECT_EQ(d[2], 0x34);
        EXPECT_EQ(d[3], n == 0 ? 0xE0 : 0xC0);
        // The left value 0x1234 << 4 comes out as 12 34 00 and the right one, its negative, as ED
        // CC 00: three bytes each, highest first, the 16 original bits on top.
        EXPECT_EQ(std::vector<unsigned char>(d + 4, d + 10), (std::vector<unsigned char>{0x12, 0x34, 0x00, 0xED, 0xCC, 0x00}));
    }
    EXPECT_FALSE(pcm.GetNextPacket(p)); // 40 frames left: not a whole block
    EXPECT_TRUE(pcm.Flush());
    // The flush turns the 40 leftover frames into a full-size packet: 40 x 6 = 240 bytes of sound
    // from offset 4 to 243, then zeros up to 2884.
    ASSERT_TRUE(pcm.GetNextPacket(p));
    EXPECT_EQ(p.size, 2884);
    EXPECT_EQ(p.pts, 960);
    const unsigned char* d = p.data.get();
    EXPECT_EQ(d[4], 0x12);
    EXPECT_EQ(d[4 + 40 * 6 - 1], 0x00);
    EXPECT_EQ(d[4 + 40 * 6 - 3], 0xED);
    for (int i = 4 + 40 * 6; i < 2884; ++i)
        ASSERT_EQ(d[i], 0) << i; // padded
    EXPECT_FALSE(pcm.GetNextPacket(p));

    // More than the ring holds is refused whole.
    LSoundEncoderPCM small(48000, 2);
    std::vector<int> lots(LSoundEncoderPCM::kCapacity + 1);
    EXPECT_FALSE(small.Encode(lots.data(), int(lots.size() / 2)));
    // Nothing of the refused call may stay in the ring, so no packet comes out even after a flush.
    EXPECT_FALSE(small.Flush() && small.GetNextPacket(p));
    // The frame count rounds down, so this fill stays below kCapacity; the next frame's two values
    // would reach or pass it and are refused until packets are fetched.
    EXPECT_TRUE(small.Encode(lots.data(), (LSoundEncoderPCM::kCapacity - 1) / 2));
    EXPECT_FALSE(small.Encode(lots.data(), 1));
}

// The stream's progress: one notification per MiB written, carrying the
// count, on the main thread; nothing without a handler.
class StreamProgress : public testsupport::MainThreadDeliveryTest {
protected:
    struct Receiver : LQueuedNotifyDataHandler {
        std::vector<std::pair<uint32_t, uint64_t>> received;
        // A payload that is missing or not eight bytes long is recorded with count 0, so it shows
        // up as a mismatch instead of being read past its end. The bytes are copied out because
        // the pointer carries no promise of alignment.
        void EvQueuedNotifyData(uint32_t id, const void* data, uint32_t size) override
        {
            uint64_t count = 0;
            if (data != nullptr && size == sizeof count)
                std::memcpy(&count, data, sizeof count);
            received.push_back({ id, count });
        }
    };
};

TEST_F(StreamProgress, EveryMebibyteWrittenIsReportedWithTheCount)
{
    std::string folder = testsupport::TempPattern("vorn-stream");
    ASSERT_TRUE(mkdtemp(folder.data()));
    // Declared before the stream, which is given its address, so that it is destroyed after it.
    Receiver receiver;
    LOutputStreamFileNotify stream;
    ASSERT_TRUE(stream.Open((folder + "/out.bin").c_str()));
    stream.SetNotifyHandler(&receiver);
    const std::vector<unsigned char> piece(300000, 7);
    for (int i = 0; i < 8; ++i) // 2.4 MB: past 1 MiB and 2 MiB
        ASSERT_TRUE(stream.Write(piece.data(), piece.size()));
    // Notifications are queued, so the list can only be compared once the waiting ones have been
    // delivered.
    testsupport::DeliverWaiting();
    // The distance is measured from the last report, not from multiples of 1 MiB. The fourth write
    // reaches 1200000, past 1048576. The seventh, at 2100000, is past 2 MiB but only 900000 beyond
    // that report, so the second one comes with the eighth, at 2400000.
    const std::vector<std::pair<uint32_t, uint64_t>> expected { { 500, 1200000 }, { 500, 2400000 } };
    EXPECT_EQ(receiver.received, expected);

    // Headers filled in later are not new bytes.
    ASSERT_TRUE(stream.WriteAt(0, piece.data(), piece.size()));
    LOutputStreamFileNotify quiet;
    ASSERT_TRUE(quiet.Open((folder + "/quiet.bin").c_str()));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(quiet.Write(piece.data(), piece.size()));
    testsupport::DeliverWaiting();
    EXPECT_EQ(receiver.received, expected);
    // Still eight pieces of 300000: the WriteAt above went over existing bytes and isn't counted.
    EXPECT_EQ(stream.BytesWritten(), 2400000u);
    std::filesystem::remove_all(folder);
}

} // namespace
