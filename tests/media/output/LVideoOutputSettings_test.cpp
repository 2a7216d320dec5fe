/*
 * Checks how a stored or default output configuration becomes what an encoder job works from:
 * codec ids, file extension, frame-rate rules, bitrates, picture limits and the components to
 * fetch. A typical test takes a garbage-filled record from Fresh, calls Load to fill the fields of
 * its format, changes a field or two and then queries the record. Load has to come before the
 * queries, because they read fields that would otherwise still hold garbage. The fixture's tests
 * share one section of the user settings, emptied before and after each of them, so two runs at
 * once against the same store would disturb each other.
 */
#include "LVideoOutputSettings.h"

#include "LProcessInterfaceVoid.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kSection = "VideoOutputTest";

class VideoOutputSettings : public ::testing::Test {
protected:
    // Deleting before the test as well as after it covers a run that was killed before TearDown; a
    // leftover key would break the test that expects nothing to be stored.
    void SetUp() override { LUserSettingDeleteSection(kSection); }
    void TearDown() override { LUserSettingDeleteSection(kSection); }

    // A record full of garbage, as a caller's uninitialised one would be.
    static LVideoOutputSettings Fresh(int format)
    {
        LVideoOutputSettings s;
        // The fill makes a field that Load forgets show up as 0x5A bytes instead of a lucky zero.
        // It has to precede the two assignments below, which it would otherwise wipe out.
        memset(static_cast<void*>(&s), 0x5A, sizeof s);
        s.OutputFormat = format;
        snprintf(s.SectionName, sizeof s.SectionName, "%s", kSection);
        return s;
    }
    // A failed ASSERT returns from Store only, not from the calling test, which then carries on
    // with the key unset but is still reported as failed.
    static void Store(const char* key, const char* value) { ASSERT_TRUE(LUserSettingSetString(kSection, key, value)); }
};

TEST_F(VideoOutputSettings, NothingStoredLoadsTheSameAsTheDefaults)
{
    // The range runs one below zero so that an id without a format of its own also has to load and
    // answer consistently.
    for (int format = -1; format <= 21; ++format) {
        SCOPED_TRACE(format);
        LVideoOutputSettings stored = Fresh(format), defaults = Fresh(format);
        stored.Load(false);
        defaults.Load(true);
        LVideoOutputSettings::tagCodecData a, b;
        EXPECT_EQ(stored.GetFFMPEGCodecData(a), defaults.GetFFMPEGCodecData(b));
        // Both records start uninitialised, so a bytewise match can be relied on only if
        // GetFFMPEGCodecData writes the whole record, also for the formats where it returns false.
        EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
        EXPECT_EQ(stored.EditOutput.Width, 768);
        EXPECT_EQ(stored.EditOutput.Height, 576);
        EXPECT_EQ(stored.EditOutput.ResizeType, 0);
        EXPECT_FALSE(stored.EditOutput.Resize);
        EXPECT_DOUBLE_EQ(stored.EditOutput.Framerate, 30.0);
        EXPECT_DOUBLE_EQ(defaults.EditOutput.Framerate, 30.0);
    }
    LVideoOutputSettings m2ts = Fresh(kVideoOutputM2TS);
    m2ts.Load(false);
    EXPECT_TRUE(m2ts.M2TS_BDAV);
    EXPECT_TRUE(m2ts.M2TS_WideScreen);
    EXPECT_DOUBLE_EQ(m2ts.M2TS_CRF, 23.0);
    EXPECT_EQ(m2ts.M2TS_AudioCodec, kStoredCodecPCMBluray);
    EXPECT_STREQ(m2ts.M2TS_Path, "");
    // Each format gets its own record because Load fills just the group of the current format; the
    // AVI fields of the M2TS record above would still be garbage.
    LVideoOutputSettings avi = Fresh(kVideoOutputAVI);
    avi.Load(false);
    EXPECT_EQ(avi.AVI_FFMPEG_Type, 2);
    EXPECT_EQ(avi.AVI_FFMPEG_Samplerate, 44100);
    EXPECT_EQ(avi.AVI_FFMPEG_Channels, 2);
    EXPECT_DOUBLE_EQ(avi.AVI_FFMPEG_CRF, 23.0);
    LVideoOutputSettings mp4 = Fresh(kVideoOutputMP4);
    mp4.Load(false);
    EXPECT_EQ(mp4.MP4.VideoCodec, kStoredCodecH264);
    EXPECT_DOUBLE_EQ(mp4.MP4.CRF_H264, 23.0);
    EXPECT_FALSE(mp4.MP4.PSPMuxer);
}

TEST_F(VideoOutputSettings, StoredTextsParseAsNumbersBoolsAndRates)
{
    struct Case {
        int format;
        const char* key;
        const char* value;
        std::function<void(const LVideoOutputSettings&)> check;
    };
    // The rows keep bare pointers, so this string has to outlive the table. Of its 400 characters
    // 259 are expected back, which means an overlong path is cut and not rejected.
    const std::string longPath(400, 'p');
    // CRF texts are in tenths, so "185" loads as 18.5, while the frame rate is read as a plain
    // decimal. Text that is no number gives 0 and not the default. Bools take both numbers and
    // words: "0" and "00" are false, "1", "yes" and "true" are true. The channel count 258 comes
    // out as 2, which is its low byte (258 - 256) and also the default.
    const std::vector<Case> cases = {
        {kVideoOutputMP4, "MP4_CRF_H264", "185", [](auto& s) { EXPECT_DOUBLE_EQ(s.MP4.CRF_H264, 18.5); }},
        {kVideoOutputM4V, "M4V_CRF_H264", "300", [](auto& s) { EXPECT_DOUBLE_EQ(s.M4V.CRF_H264, 30.0); }},
        {kVideoOutputAVI, "EditOutput_Framerate", "29.97",
         [](auto& s) { EXPECT_DOUBLE_EQ(s.EditOutput.Framerate, 29.97); }},
        {kVideoOutputAVI, "EditOutput_Framerate", "fast", [](auto& s) { EXPECT_EQ(s.EditOutput.Framerate, 0); }},
        {kVideoOutputAVI, "AVI_FFMPEG_Samplerate", "lots", [](auto& s) { EXPECT_EQ(s.AVI_FFMPEG_Samplerate, 0); }},
        {kVideoOutputAVI, "AVI_FFMPEG_Channels", "258", [](auto& s) { EXPECT_EQ(s.AVI_FFMPEG_Channels, 2); }},
        {kVideoOutputAVI, "EditOutput_Resize", "0", [](auto& s) { EXPECT_FALSE(s.EditOutput.Resize); }},
        {kVideoOutputAVI, "EditOutput_Resize", "00", [](auto& s) { EXPECT_FALSE(s.EditOutput.Resize); }},
        {kVideoOutputAVI, "EditOutput_Resize", "1", [](auto& s) { EXPECT_TRUE(s.EditOutput.Resize); }},
        {kVideoOutputAVI, "EditOutput_Resize", "yes", [](auto& s) { EXPECT_TRUE(s.EditOutput.Resize); }},
        {kVideoOutputAVI, "EditOutput_Resize", "true", [](auto& s) { EXPECT_TRUE(s.EditOutput.Resize); }},
        {kVideoOutputM2TS, "M2TS_BDAV", "", [](auto& s) { EXPECT_TRUE(s.M2TS_BDAV); }},
        {kVideoOutputM2TS, "M2TS_BDAV", "0", [](auto& s) { EXPECT_FALSE(s.M2TS_BDAV); }},
        {kVideoOutputDV, "DV_PAL", "", [](auto& s) { EXPECT_FALSE(s.DV_PAL); }},
        {kVideoOutputM2TS, "M2TS_Path", "/media/disc", [](auto& s) { EXPECT_STREQ(s.M2TS_Path, "/media/disc"); }},
        {kVideoOutputM2TS, "M2TS_Path", longPath.c_str(),
         [](auto& s) { EXPECT_EQ(strlen(s.M2TS_Path), 259u); }},
        // A profile without a table row keeps the default one.
        {kVideoOutputDIVX, "DIVX_Profile", "7", [](auto& s) { EXPECT_EQ(s.DIVX_Profile, 1); }},
        {kVideoOutputDIVX, "DIVX_Profile", "3", [](auto& s) { EXPECT_EQ(s.DIVX_Profile, 3); }},
        {kVideoOutputXVID, "XVID_Profile", "-1", [](auto& s) { EXPECT_EQ(s.XVID_Profile, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Several rows use the same format with different keys, so a key left from the row before
        // would be loaded along with the new one.
        LUserSettingDeleteSection(kSection);
        Store(c.key, c.value);
        LVideoOutputSettings s = Fresh(c.format);
        s.Load(false);
        c.check(s);
    }
}

// Both groups have a stored bitrate, but the record is set to MP4: its field takes the stored 256,
// while the MKV field keeps the 1 put there by hand although 96 is stored.
TEST_F(VideoOutputSettings, LoadTouchesOnlyTheCurrentFormatsGroupAndNeedsASection)
{
    Store("MP4_AudioBitrate", "256");
    Store("MKV_AudioBitrate", "96");
    LVideoOutputSettings s = Fresh(kVideoOutputMP4);
    s.MKV_AudioBitrate = 1;
    s.Load(false);
    EXPECT_EQ(s.MP4.AudioBitrate, 256);
    EXPECT_EQ(s.MKV_AudioBitrate, 1);

    s.Load(true); // defaults read nothing
    // The 256 is still in the store at this point, so 128 shows that the default replaced the
    // value loaded earlier.
    EXPECT_EQ(s.MP4.AudioBitrate, 128);

    // Without a section name Load leaves the fields alone. The 5 survives, where a read would give
    // the stored 256 and a fallback would give the default 128.
    s.SectionName[0] = 0;
    s.MP4.AudioBitrate = 5;
    s.Load(false);
    EXPECT_EQ(s.MP4.AudioBitrate, 5);
}

TEST_F(VideoOutputSettings, ExtensionsAndFrameRateRules)
{
    struct Case {
        int format;
        const char* extension;
        bool fixed, limit, minimum;
    };
    // No row has both fixed and limit set. The rows with limit are formats whose default video
    // codec is H.264, GIF is the one format without a minimum rate, and ids outside the known
    // formats, such as -7, answer as .avi with just the minimum rule.
    const Case cases[] = {
        {-1, ".avi", false, false, true},         {0, ".avi", false, true, true},
        {1, ".wmv", false, false, true},          {2, ".mpg", true, false, true},
        {3, ".3gp", false, false, true},          {4, ".mp4", false, true, true},
        {5, ".mov", false, true, true},           {6, ".flv", false, true, true},
        {7, ".avi", false, false, true},          {8, ".avi", false, false, true},
        {9, ".swf", true, false, true},           {10, ".rm", true, false, true},
        {11, ".gif", false, false, false},        {12, ".dv", true, false, true},
        {13, ".m2ts", false, true, true},         {14, ".avi", false, false, true},
        {15, ".mkv", false, true, true},          {16, ".ogv", false, false, true},
        {17, ".webm", false, false, true},        {18, ".m4v", false, true, true},
        {19, ".divx", false, false, true},        {20, ".xvid", false, false, true},
        {21, ".avi", false, false, true},         {-7, ".avi", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        LVideoOutputSettings s = Fresh(c.format);
        // The extension and the rate rules depend on format fields such as the codec or the
        // Windows Media type, so the garbage has to be replaced before asking.
        s.Load(true);
        EXPECT_STREQ(s.GetExtension(), c.extension);
        EXPECT_EQ(s.IsFixedFramerateRequired(), c.fixed);
        EXPECT_EQ(s.IsLimitFramerateRequired(), c.limit);
        EXPECT_EQ(s.IsMinimumFramerateRequired(), c.minimum);
    }
    LVideoOutputSettings s = Fresh(kVideoOutputWindowsMedia);
    s.Load(true);
    s.WindowsMedia_Format = 1;
    EXPECT_STREQ(s.GetExtension(), ".asf");
    s.WindowsMedia_Format = 2;
    EXPECT_STREQ(s.GetExtension(), ".wmv");
    s = Fresh(kVideoOutputMP4);
    s.Load(true);
    // With the default fields MP4 answers the other way round: no fixed rate, but a limit. The PSP
    // multiplexer together with MPEG-4 video swaps both answers.
    s.MP4.PSPMuxer = true;
    s.MP4.VideoCodec = kStoredCodecMPEG4;
    EXPECT_TRUE(s.IsFixedFramerateRequired());
    EXPECT_FALSE(s.IsLimitFramerateRequired());
    s = Fresh(kVideoOutputAVI);
    s.Load(true);
    // Type 0 selects MPEG-4 (stored id 13) in place of H.264, and the limit that AVI has by
    // default goes away with it.
    s.AVI_FFMPEG_Type = 0;
    EXPECT_FALSE(s.IsLimitFramerateRequired());
}

TEST_F(VideoOutputSettings, CodecRecordPerFormat)
{
    struct Case {
        int format;
        // Runs after Load(true), so a row needs to name only the fields in which it differs from
        // the defaults.
        std::function<void(LVideoOutputSettings&)> change;
        bool result;
        int video, audio;
        double crf;
        int audioBitrate, sampleRate, channels;
        bool globalHeader;
    };
    auto none = [](LVideoOutputSettings&) {};
    // Codec numbers are the stored ids, not FFmpeg's. Some choices pull others along: FLV with
    // video codec 22 switches the sound to MP3 at 22050 Hz mono, and RM at bitrate 14 drops to
    // 8000 Hz mono. The MP4 row assigns its group by position, so reordering the members of that
    // group changes what the row means; its 13, 96 and 20.0 return as video codec, audio bitrate
    // and CRF. Rows with a false result expect zeros throughout.
    const std::vector<Case> cases = {
        {0, none, true, 28, 86017, 23.0, 128, 44100, 2, false},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, true, 13, 86017, 0, 128, 44100, 2, false},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 1; }, true, 26, 86017, 0, 128, 44100, 2, false},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 9; }, true, 0, 86017, 0, 128, 44100, 2, false},
        {0, [](auto& s) { s.AVI_Type = 1; }, false, 0, 0, 0, 0, 0, 0, false},
        {1, none, true, 19, 86024, 0, 128, 48000, 2, false},
        {2, none, true, 2, 86016, 0, 128, 48000, 0, false},
        {3, none, true, 5, 73728, 0, 10200, 0, 0, true},
        {4, none, true, 28, 86018, 23.0, 128, 0, 0, true},
        {4, [](auto& s) { s.MP4 = {true, false, 13, false, 4, 768, 1024, 96, 20.0}; }, true, 13, 86018, 20.0, 96,
         24000, 0, true},
        {5, none, true, 28, 86018, 23.0, 128, 0, 0, true},
        {5, [](auto& s) { s.MOV_VideoCodec = 13; }, true, 13, 86018, 0, 128, 0, 0, true},
        {6, none, true, 28, 86018, 23.0, 128, 44100, 0, true},
        {6, [](auto& s) { s.FLV_VideoCodec = 22; }, true, 22, 86017, 0, 128, 22050, 1, true},
        {6, [](auto& s) { s.FLV_VideoCodec = 5; }, true, 5, 0, 0, 128, 0, 0, true},
        {7, none, false, 0, 0, 0, 0, 0, 0, false},
        {8, none, false, 0, 0, 0, 0, 0, 0, false},
        {9, none, true, 22, 86017, 0, 32, 0, 0, false},
        {10, [](auto& s) { s.RM_AudioBitrate = 14; }, true, 7, 77824, 0, 14, 8000, 1, false},
        {11, none, false, 0, 0, 0, 0, 0, 0, false},
        {12, none, true, 25, 65536, 0, 0, 48000, 2, false},
        {13, none, true, 28, 65560, 23.0, 0, 96000, 2, false},
        {14, none, true, 28, 86018, 0, 0, 22050, 0, false},
        {15, none, true, 28, 86018, 23.0, 128, 0, 0, true},
        {15, [](auto& s) { s.MKV_VideoCodec = 13; }, true, 13, 86018, 0, 128, 0, 0, true},
        {16, none, true, 31, 86021, 0, 0, 0, 0, false},
        {17, none, true, 141, 86021, 0, 0, 0, 0, false},
        {18, none, true, 28, 86018, 23.0, 128, 0, 0, true},
        {19, none, true, 13, 86019, 0, 0, 0, 0, false},
        {20, none, true, 13, 86019, 0, 0, 0, 0, false},
        {21, none, false, 0, 0, 0, 0, 0, 0, false},
        {-1, none, false, 0, 0, 0, 0, 0, 0, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i) + " format " + std::to_string(c.format));
        LVideoOutputSettings s = Fresh(c.format);
        s.Load(true);
        c.change(s);
        LVideoOutputSettings::tagCodecData d;
        // A nonzero fill proves that the call clears the record itself, even when it returns
        // false; a zeroed record would hide a field left unwritten.
        memset(&d, 0x77, sizeof d);
        EXPECT_EQ(s.GetFFMPEGCodecData(d), c.result);
        EXPECT_EQ(d.videoCodec, c.video);
        EXPECT_EQ(d.audioCodec, c.audio);
        EXPECT_DOUBLE_EQ(d.crf, c.crf);
        EXPECT_EQ(d.audioBitrate, c.audioBitrate);
        EXPECT_EQ(d.sampleRate, c.sampleRate);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.globalHeader, c.globalHeader);
        // The reserved field counts too, because the defaults test compares whole records with
        // memcmp.
        EXPECT_EQ(d.reserved0, 0);
    }
    LVideoOutputSettings s = Fresh(kVideoOutputOGG);
    s.Load(true);
    LVideoOutputSettings::tagCodecData d;
    s.GetFFMPEGCodecData(d);
    // The table has no quality columns, so the two quality fields are checked here with a format
    // that has neither a bitrate nor a CRF.
    EXPECT_EQ(d.videoQuality, 8);
    EXPECT_EQ(d.audioQuality, 8);
}

TEST(VideoOutputCodecs, SoundFrameSizes)
{
    struct Case {
        int codec, rate, samples;
    };
    // MP3 changes its frame size at 32000 Hz: 31999 still gives 576 samples and 32000 gives 1152.
    // The 160 samples of AMR at 8000 Hz last 20 ms. Vorbis and PCM report 0, so a caller has to
    // handle 0 before dividing by the result.
    const Case cases[] = {{73728, 8000, 160}, {86017, 24000, 576}, {86017, 31999, 576}, {86017, 32000, 1152},
                          {86017, 48000, 1152}, {86018, 48000, 1024}, {86019, 48000, 256}, {86021, 48000, 0},
                          {65536, 48000, 0}};
    for (const Case& c : cases) {
        // The braces zero the rest of the record, so the result can depend on nothing but the
        // codec and the rate set below.
        LVideoOutputSettings::tagCodecData d{};
        d.audioCodec = c.codec;
        d.sampleRate = c.rate;
        EXPECT_EQ(d.GetSoundFrameSize(), c.samples) << c.codec << " at " << c.rate;
    }
}

TEST(VideoOutputCodecs, StoredIdsMapToTodaysFFmpegIds)
{
    struct Case {
        int stored;
        AVCodecID id;
    };
    // Settings keep their own fixed numbers, which have to be translated before they reach FFmpeg.
    // The last rows cover numbers without a counterpart: 27 and 86020 lie right beside known ids,
    // so the translation must go by exact match and not by range.
    const Case cases[] = {
        {1, AV_CODEC_ID_MPEG1VIDEO}, {2, AV_CODEC_ID_MPEG2VIDEO}, {5, AV_CODEC_ID_H263},
        {7, AV_CODEC_ID_RV20},       {13, AV_CODEC_ID_MPEG4},     {19, AV_CODEC_ID_WMV2},
        {22, AV_CODEC_ID_FLV1},      {25, AV_CODEC_ID_DVVIDEO},   {26, AV_CODEC_ID_HUFFYUV},
        {28, AV_CODEC_ID_H264},      {31, AV_CODEC_ID_THEORA},    {108, AV_CODEC_ID_AMV},
        {141, AV_CODEC_ID_VP8},      {65536, AV_CODEC_ID_PCM_S16LE}, {65560, AV_CODEC_ID_PCM_BLURAY},
        {73728, AV_CODEC_ID_AMR_NB}, {77824, AV_CODEC_ID_RA_144}, {86016, AV_CODEC_ID_MP2},
        {86017, AV_CODEC_ID_MP3},    {86018, AV_CODEC_ID_AAC},    {86019, AV_CODEC_ID_AC3},
        {86021, AV_CODEC_ID_VORBIS}, {86024, AV_CODEC_ID_WMAV2},  {0, AV_CODEC_ID_NONE},
        {27, AV_CODEC_ID_NONE},      {-5, AV_CODEC_ID_NONE},      {86020, AV_CODEC_ID_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LStoredCodecToAVCodecID(c.stored), c.id) << c.stored;
    // The old numbering of video codecs no longer matches today's.
    EXPECT_NE(static_cast<int>(AV_CODEC_ID_H264), 28);
}

TEST(VideoOutputCodecs, BitratesFollowThePictureSize)
{
    struct Case {
        AVCodecID codec;
        int width, height;
        unsigned average, maximum;
    };
    // Upper bounds belong to their step: 640x360 still gets 1536, and one more column moves it to
    // 2048. An empty picture gets the lowest step. For MPEG-2 video and for an audio codec the
    // passed-in 1 and 2 come back, whatever the size.
    const Case cases[] = {
        {AV_CODEC_ID_H264, 640, 360, 1536, 3072},    {AV_CODEC_ID_H264, 641, 360, 2048, 4096},
        {AV_CODEC_ID_MPEG4, 853, 480, 2048, 4096},   {AV_CODEC_ID_FLV1, 1280, 720, 8192, 12288},
        {AV_CODEC_ID_VP8, 1920, 1080, 12288, 16384}, {AV_CODEC_ID_H263, 2560, 1440, 16384, 24576},
        {AV_CODEC_ID_RV20, 3840, 2160, 24576, 32768}, {AV_CODEC_ID_H264, 0, 0, 1536, 3072},
        {AV_CODEC_ID_MPEG2VIDEO, 640, 360, 1, 2},    {AV_CODEC_ID_AAC, 3840, 2160, 1, 2},
    };
    for (const Case& c : cases) {
        // No step yields 1 or 2, so finding them afterwards means that the function left its
        // arguments untouched.
        unsigned average = 1, maximum = 2;
        LCalculateCodecBitrate(c.codec, c.width, c.height, average, maximum);
        EXPECT_EQ(average, c.average) << c.width << "x" << c.height;
        EXPECT_EQ(maximum, c.maximum) << c.width << "x" << c.height;
    }
}

TEST_F(VideoOutputSettings, DivxAndXvidPicturesFitTheirProfile)
{
    struct Case {
        int format, profile;
        LEncoderVideoFormat in, out;
        bool resized;
    };
    // The picture shrinks to fit inside the profile with its proportions kept: 1920 to 720 is a
    // factor of 0.375, so 1080 becomes 405. For the upright 480x640 the height decides, 240 / 640
    // = 0.375, which gives a width of 180. A rate above the profile's limit comes out halved in
    // these rows, 50 to 25 and 60 to 30, and is not simply cut to the maximum.
    const Case cases[] = {
        {kVideoOutputXVID, kXvidHome, {1920, 1080, 25}, {720, 405, 25}, true},
        {kVideoOutputXVID, kXvidHome, {1920, 1080, 50}, {720, 405, 25}, true},
        {kVideoOutputDIVX, kDivxMobile, {640, 480, 30}, {320, 240, 30}, true},
        {kVideoOutputDIVX, kDivxMobile, {480, 640, 60}, {180, 240, 30}, true},
        {kVideoOutputDIVX, kDivxHD720p, {1280, 720, 24}, {1280, 720, 24}, false},
        {kVideoOutputXVID, 9, {1920, 1080, 25}, {720, 405, 25}, true}, // unknown profile: the default
        {kVideoOutputXVID, kXvidHD1080, {100000, 100000, 30}, {1080, 1080, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.width) + "x" + std::to_string(c.in.height));
        LVideoOutputSettings s = Fresh(c.format);
        s.Load(true);
        // Both profile fields get the value, so one table can serve either format.
        s.DIVX_Profile = s.XVID_Profile = c.profile;
        // A value other than the default 0 tells the two outcomes apart: a resize resets the type
        // to 0, and a picture that already fits leaves the 3 in place.
        s.EditOutput.ResizeType = 3;
        LEncoderVideoFormat f = c.in;
        LSetVideoFormatDivxCompatible(f, s);
        EXPECT_EQ(f.width, c.out.width);
        EXPECT_EQ(f.height, c.out.height);
        EXPECT_DOUBLE_EQ(f.framerate, c.out.framerate);
        EXPECT_EQ(s.EditOutput.Resize, c.resized);
        EXPECT_EQ(s.EditOutput.ResizeType, c.resized ? 0 : 3);
        // The size is written back even without a resize: the 1280x720 row replaces the default
        // 768x576.
        EXPECT_EQ(s.EditOutput.Width, c.out.width);
        EXPECT_EQ(s.EditOutput.Height, c.out.height);
    }
    // Any other format has no such profile, so both the picture and the edit settings must stay as
    // they were, 768 being the default width.
    LVideoOutputSettings s = Fresh(kVideoOutputMP4);
    s.Load(true);
    LEncoderVideoFormat f{1920, 1080, 60};
    LSetVideoFormatDivxCompatible(f, s);
    EXPECT_EQ(f.width, 1920);
    EXPECT_EQ(s.EditOutput.Width, 768);

    // The lookups return null for a value outside the enum instead of falling back to a default as
    // the fitting above does, so their callers have to check the result.
    EXPECT_EQ(LGetDivxProfileSpec(LVideoDivxProfile(-1)), nullptr);
    EXPECT_EQ(LGetXvidProfileSpec(LVideoXvidProfile(4)), nullptr);
    EXPECT_STREQ(LGetXvidProfileSpec(kXvidHD720)->displayName, "Xvid HD 720");
    EXPECT_EQ(LGetDivxProfileSpec(kDivxHD1080p)->bufferSize, 16776);
}

// Records which components a job asks for.
class FakeStore : public LVideoComponentStore {
public:
    // Kept in call order, since the job's order of requests is part of what is tested.
    std::vector<std::string> asked;
    std::string missing;
    bool ffmpegEncodes = false;

    bool GetComponent(LProcessInterface&, const char* name) override
    {
        // Noted before the answer is given, so a refused component is listed as well.
        asked.push_back(name);
        return missing != name;
    }
    // One answer for every codec; a row cannot make FFmpeg encode the sound but not the picture.
    bool HasFFmpegEncoder(int) override { return ffmpegEncodes; }
};

TEST_F(VideoOutputSettings, ComponentJobAsksForWhatTheOutputNeeds)
{
    using P = ProcessDataInstallVideoComponents;
    struct Case {
        int format;
        std::function<void(LVideoOutputSettings&)> change;
        uint8_t flags;
        bool ffmpegEncodes;
        const char* missing;
        LProcessResult result;
        std::vector<std::string> asked;
    };
    auto none = [](LVideoOutputSettings&) {};
    // Bit 1 of the flags asks for the video encoder, bit 2 for the audio encoder and bit 4 for the
    // multiplexer, which AVI gets without FFmpeg. The first refusal ends the job: with x264enc8
    // missing, mp3el2 is not requested any more. H.264 and AAC need their own components even if
    // FFmpeg could encode them, whereas AMR and AC-3 are then not asked for. Format 11 fails with
    // no flags at all, as it has no codec record.
    const std::vector<Case> cases = {
        {-1, none, 7, false, "", kProcessDone, {}},
        {0, none, 7, false, "", kProcessDone, {"x264enc8", "mp3el2"}},
        {0, none, 7, false, "x264enc8", kProcessFailed, {"x264enc8"}},
        {0, none, 2, false, "", kProcessDone, {"mp3el2"}},
        {0, [](auto& s) { s.AVI_Type = 1; }, 7, false, "", kProcessDone, {}},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, 1, false, "", kProcessDone, {}},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, 2, true, "", kProcessDone, {"ffmpeg17"}},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, 2, false, "", kProcessDone, {"ffmpeg17", "mp3el2"}},
        {0, [](auto& s) { s.AVI_FFMPEG_Type = 0; }, 2, false, "ffmpeg17", kProcessFailed, {"ffmpeg17"}},
        {4, none, 7, true, "", kProcessDone, {"ffmpeg17", "x264enc8", "aacenc4"}},
        {4, none, 3, true, "aacenc4", kProcessFailed, {"x264enc8", "aacenc4"}},
        {4, none, 4, false, "", kProcessDone, {"ffmpeg17"}},
        {4, none, 5, false, "ffmpeg17", kProcessFailed, {"ffmpeg17"}},
        {3, none, 3, false, "", kProcessDone, {"amrenc2"}},
        {3, none, 3, true, "", kProcessDone, {}},
        {9, none, 3, false, "", kProcessDone, {"mp3el2"}},
        {19, none, 2, false, "", kProcessDone, {"ac3enc"}},
        {19, none, 2, true, "", kProcessDone, {}},
        {16, none, 7, false, "", kProcessDone, {"ffmpeg17"}},
        {7, none, 7, false, "", kProcessFailed, {"ffmpeg17"}},
        {11, none, 0, false, "", kProcessFailed, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("row " + std::to_string(i) + " format " + std::to_string(c.format));
        LVideoOutputSettings s = Fresh(c.format);
        s.Load(true);
        c.change(s);
        FakeStore store;
        store.missing = c.missing;
        store.ffmpegEncodes = c.ffmpegEncodes;
        LProcessInterfaceVoid job;
        // The job gets the settings and the store by pointer, so both have to live until Process
        // returns.
        EXPECT_EQ(Process(job, P{&s, c.flags, &store}), c.result);
        EXPECT_EQ(store.asked, c.asked);
    }
}

} // namespace
