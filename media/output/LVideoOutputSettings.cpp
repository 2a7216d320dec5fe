#include "LVideoOutputSettings.h"

#include "LComponent.h"
#include "LSoundEncoderPipe.h"
#include "LUserSetting.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const LVideoProfileSpec arXvidProfileList[4] = {
    {"XvidMobile", "Xvid Mobile", 352, 240, 30, 1334, 8000, 1048},
    {"XvidHome", "Xvid Home", 720, 576, 25, 4854, 8000, 3145},
    {"XvidHD720", "Xvid HD 720", 1280, 720, 30, 9708, 16000, 6291},
    {"XvidHD1080", "Xvid HD 1080", 1920, 1080, 30, 20480, 36000, 16769},
};

const LVideoProfileSpec arDivxProfileList[4] = {
    {"DivxMobile", "Divx Mobile", 320, 240, 30, 600, 12500, 640},
    {"DivxHomeTheater", "Divx Home Theater", 720, 576, 25, 4000, 8000, 3080},
    {"DivxHD720p", "Divx HD 720p", 1280, 720, 30, 8000, 32000, 6144},
    {"DivxHD1080p", "Divx HD 1080p", 1920, 1080, 30, 20000, 36000, 16776},
};

namespace {

constexpr int kDefaultProfile = 1;

struct CodecIdRow {
    int stored;
    AVCodecID id;
};

constexpr CodecIdRow kCodecIds[] = {
    {kStoredCodecMPEG1Video, AV_CODEC_ID_MPEG1VIDEO}, {kStoredCodecMPEG2Video, AV_CODEC_ID_MPEG2VIDEO},
    {kStoredCodecH263, AV_CODEC_ID_H263},             {kStoredCodecRV20, AV_CODEC_ID_RV20},
    {kStoredCodecMPEG4, AV_CODEC_ID_MPEG4},           {kStoredCodecWMV2, AV_CODEC_ID_WMV2},
    {kStoredCodecFLV1, AV_CODEC_ID_FLV1},             {kStoredCodecDVVideo, AV_CODEC_ID_DVVIDEO},
    {kStoredCodecHuffYUV, AV_CODEC_ID_HUFFYUV},       {kStoredCodecH264, AV_CODEC_ID_H264},
    {kStoredCodecTheora, AV_CODEC_ID_THEORA},         {kStoredCodecAMV, AV_CODEC_ID_AMV},
    {kStoredCodecVP8, AV_CODEC_ID_VP8},               {kStoredCodecPCMS16LE, AV_CODEC_ID_PCM_S16LE},
    {kStoredCodecPCMBluray, AV_CODEC_ID_PCM_BLURAY},  {kStoredCodecAMRNB, AV_CODEC_ID_AMR_NB},
    {kStoredCodecRA144, AV_CODEC_ID_RA_144},          {kStoredCodecMP2, AV_CODEC_ID_MP2},
    {kStoredCodecMP3, AV_CODEC_ID_MP3},               {kStoredCodecAAC, AV_CODEC_ID_AAC},
    {kStoredCodecAC3, AV_CODEC_ID_AC3},               {kStoredCodecVorbis, AV_CODEC_ID_VORBIS},
    {kStoredCodecWMAV2, AV_CODEC_ID_WMAV2},
};

// Reads one key into a field, or sets the field's default.
class KeyReader {
public:
    KeyReader(const char* section, bool defaults) : m_section(section), m_defaults(defaults) {}

    void Int(const char* key, int& field, int def)
    {
        if (m_defaults || !Read(key) || !m_text[0])
            field = def;
        else
            field = static_cast<int>(strtol(m_text, nullptr, 10));
    }
    void Byte(const char* key, uint8_t& field, int def)
    {
        int value;
        Int(key, value, def);
        field = static_cast<uint8_t>(value);
    }
    // Empty text is false unless trueWhenEmpty; otherwise a leading '0' is false.
    void Bool(const char* key, bool& field, bool def = false, bool trueWhenEmpty = false)
    {
        if (m_defaults || !Read(key))
            field = def;
        else
            field = m_text[0] ? m_text[0] != '0' : trueWhenEmpty;
    }
    // Stored as ten times the factor.
    void Crf(const char* key, double& field)
    {
        int tenths;
        Int(key, tenths, 230);
        field = tenths * 0.1;
    }
    void Text(const char* key, char (&field)[LVideoOutputSettings::kTextBytes])
    {
        if (m_defaults || !Read(key))
            field[0] = 0;
        else
            snprintf(field, sizeof field, "%s", m_text);
    }
    // Text that does not parse as a number gives 0.
    void Double(const char* key, double& field, const char* def)
    {
        const char* text = def;
        if (!m_defaults && Read(key, def))
            text = m_text;
        field = 0;
        sscanf(text, "%lf", &field);
    }

private:
    bool Read(const char* key, const char* def = "")
    {
        m_text[0] = 0;
        _LUserSettingGetString(m_section, key, def, m_text);
        return true;
    }

    const char* m_section;
    bool m_defaults;
    char m_text[kSettingValueBytes];
};

void LoadMP4(KeyReader& r, LVideoOutputSettings::tagMP4& g, bool m4v)
{
    char key[64];
    const char* prefix = m4v ? "M4V_" : "MP4_";
    auto k = [&](const char* name) {
        snprintf(key, sizeof key, "%s%s", prefix, name);
        return key;
    };
    r.Bool(k("PSPMuxer"), g.PSPMuxer);
    r.Bool(k("iPodMuxer"), g.iPodMuxer);
    r.Int(k("VideoCodec"), g.VideoCodec, kStoredCodecH264);
    r.Bool(k("CustomBitrate"), g.CustomBitrate);
    r.Int(k("MPEG4Quality"), g.MPEG4Quality, 4);
    r.Int(k("AverageBitrate"), g.AverageBitrate, 768);
    r.Int(k("MaximumBitrate"), g.MaximumBitrate, 1024);
    r.Int(k("AudioBitrate"), g.AudioBitrate, 128);
    r.Crf(k("CRF_H264"), g.CRF_H264);
}

// A profile outside the tables has no row to size the picture by.
int ValidProfile(int profile)
{
    return profile >= 0 && profile <= 3 ? profile : kDefaultProfile;
}

void FillMP4(const LVideoOutputSettings::tagMP4& g, LVideoOutputSettings::tagCodecData& data)
{
    data.videoCodec = g.VideoCodec;
    data.audioCodec = kStoredCodecAAC;
    data.crf = g.CRF_H264;
    data.audioBitrate = g.AudioBitrate;
    if (g.PSPMuxer && g.VideoCodec != kStoredCodecH264)
        data.sampleRate = 24000;
    data.globalHeader = true;
}

} // namespace

AVCodecID LStoredCodecToAVCodecID(int stored)
{
    for (const CodecIdRow& row : kCodecIds)
        if (row.stored == stored)
            return row.id;
    return AV_CODEC_ID_NONE;
}

const LVideoProfileSpec* LGetDivxProfileSpec(LVideoDivxProfile profile)
{
    return profile >= 0 && profile <= 3 ? &arDivxProfileList[profile] : nullptr;
}

const LVideoProfileSpec* LGetXvidProfileSpec(LVideoXvidProfile profile)
{
    return profile >= 0 && profile <= 3 ? &arXvidProfileList[profile] : nullptr;
}

void LVideoOutputSettings::Load(bool defaults)
{
    if (!SectionName[0])
        return;
    KeyReader r(SectionName, defaults);
    tagEditOutput& e = EditOutput;
    r.Bool("EditOutput_Resize", e.Resize);
    r.Bool("EditOutput_ChangeFramerate", e.ChangeFramerate);
    r.Bool("EditOutput_ForceFixedFramerate", e.ForceFixedFramerate);
    r.Int("EditOutput_ResizeType", e.ResizeType, 0);
    r.Int("EditOutput_Width", e.Width, 768);
    r.Int("EditOutput_Height", e.Height, 576);
    r.Bool("EditOutput_ResizeKeepRatio", e.ResizeKeepRatio);
    r.Double("EditOutput_Framerate", e.Framerate, "30.00");

    switch (OutputFormat) {
    case kVideoOutputDIVX:
        r.Int("DIVX_Profile", DIVX_Profile, kDefaultProfile);
        DIVX_Profile = ValidProfile(DIVX_Profile);
        r.Int("DIVX_AudioBitrate", DIVX_AudioBitrate, 128);
        break;
    case kVideoOutputXVID:
        r.Int("XVID_Profile", XVID_Profile, kDefaultProfile);
        XVID_Profile = ValidProfile(XVID_Profile);
        r.Int("XVID_AudioBitrate", XVID_AudioBitrate, 128);
        break;
    case kVideoOutputAVI:
        r.Int("AVI_Type", AVI_Type, 0);
        r.Int("AVI_FFMPEG_Type", AVI_FFMPEG_Type, 2);
        r.Bool("AVI_FFMPEG_CustomBitrate", AVI_FFMPEG_CustomBitrate);
        r.Int("AVI_FFMPEG_Quality", AVI_FFMPEG_Quality, 4);
        r.Int("AVI_FFMPEG_AverageBitrate", AVI_FFMPEG_AverageBitrate, 8192);
        r.Int("AVI_FFMPEG_MaximumBitrate", AVI_FFMPEG_MaximumBitrate, 16384);
        r.Int("AVI_FFMPEG_AudioBitrate", AVI_FFMPEG_AudioBitrate, 128);
        r.Int("AVI_FFMPEG_Samplerate", AVI_FFMPEG_Samplerate, 44100);
        r.Byte("AVI_FFMPEG_Channels", AVI_FFMPEG_Channels, 2);
        r.Crf("AVI_FFMPEG_CRF", AVI_FFMPEG_CRF);
        break;
    case kVideoOutputWindowsMedia:
        r.Int("WindowsMedia_Format", WindowsMedia_Format, 0);
        r.Int("WindowsMedia_AverageBitrate", WindowsMedia_AverageBitrate, 4096);
        r.Int("WindowsMedia_MaximumBitrate", WindowsMedia_MaximumBitrate, 8192);
        r.Int("WindowsMedia_AudioBitrate", WindowsMedia_AudioBitrate, 128);
        r.Bool("WindowsMedia_LiveSource", WindowsMedia_LiveSource);
        break;
    case kVideoOutputMPG:
        r.Int("MPG_VideoCodec", MPG_VideoCodec, kStoredCodecMPEG2Video);
        r.Int("MPG_AverageBitrate", MPG_AverageBitrate, 4000);
        r.Int("MPG_MaximumBitrate", MPG_MaximumBitrate, 9000);
        r.Int("MPG_AudioBitrate", MPG_AudioBitrate, 128);
        r.Int("MPG_Samplerate", MPG_Samplerate, 48000);
        break;
    case kVideoOutput3GP:
        r.Int("3GP_VideoCodec", _3GP_VideoCodec, kStoredCodecH263);
        r.Bool("3GP_CustomBitrate", _3GP_CustomBitrate);
        r.Int("3GP_MPEG4Quality", _3GP_MPEG4Quality, 4);
        r.Int("3GP_AverageBitrate", _3GP_AverageBitrate, 128);
        r.Int("3GP_MaximumBitrate", _3GP_MaximumBitrate, 256);
        r.Int("3GP_Width", _3GP_Width, 176);
        r.Int("3GP_Height", _3GP_Height, 144);
        r.Int("3GP_SoundCodec", _3GP_SoundCodec, kStoredCodecAMRNB);
        r.Int("3GP_AudioBitrate", _3GP_AudioBitrate, 10200);
        break;
    case kVideoOutputMP4:
        LoadMP4(r, MP4, false);
        break;
    case kVideoOutputM4V:
        LoadMP4(r, M4V, true);
        break;
    case kVideoOutputMOV:
        r.Int("MOV_VideoCodec", MOV_VideoCodec, kStoredCodecH264);
        r.Bool("MOV_CustomBitrate", MOV_CustomBitrate);
        r.Int("MOV_MPEG4Quality", MOV_MPEG4Quality, 4);
        r.Int("MOV_AverageBitrate", MOV_AverageBitrate, 1024);
        r.Int("MOV_MaximumBitrate", MOV_MaximumBitrate, 2048);
        r.Int("MOV_AudioBitrate", MOV_AudioBitrate, 128);
        r.Crf("MOV_CRF", MOV_CRF);
        break;
    case kVideoOutputFLV:
        r.Int("FLV_VideoCodec", FLV_VideoCodec, kStoredCodecH264);
        r.Bool("FLV_CustomBitrate", FLV_CustomBitrate);
        r.Int("FLV_AverageBitrate", FLV_AverageBitrate, 512);
        r.Int("FLV_MaximumBitrate", FLV_MaximumBitrate, 1024);
        r.Int("FLV_AudioBitrate", FLV_AudioBitrate, 128);
        r.Crf("FLV_CRF", FLV_CRF);
        break;
    case kVideoOutputSWF:
        r.Bool("SWF_CustomBitrate", SWF_CustomBitrate);
        r.Int("SWF_AverageBitrate", SWF_AverageBitrate, 256);
        r.Int("SWF_MaximumBitrate", SWF_MaximumBitrate, 512);
        r.Int("SWF_AudioBitrate", SWF_AudioBitrate, 32);
        break;
    case kVideoOutputRM:
        r.Bool("RM_CustomBitrate", RM_CustomBitrate);
        r.Int("RM_AverageBitrate", RM_AverageBitrate, 768);
        r.Int("RM_MaximumBitrate", RM_MaximumBitrate, 1024);
        break;
    case kVideoOutputDPG:
        r.Int("DPG_AverageBitrate", DPG_AverageBitrate, 256);
        r.Int("DPG_MaximumBitrate", DPG_MaximumBitrate, 512);
        break;
    case kVideoOutputDV:
        r.Bool("DV_PAL", DV_PAL);
        r.Bool("DV_WideScreen", DV_WideScreen);
        break;
    case kVideoOutputM2TS:
        r.Bool("M2TS_BDAV", M2TS_BDAV, true, true);
        r.Crf("M2TS_CRF", M2TS_CRF);
        r.Bool("M2TS_WideScreen", M2TS_WideScreen, true, true);
        r.Int("M2TS_VideoCodec", M2TS_VideoCodec, kStoredCodecH264);
        r.Int("M2TS_AudioCodec", M2TS_AudioCodec, kStoredCodecPCMBluray);
        r.Text("M2TS_Path", M2TS_Path);
        r.Int("M2TS_FrameRate", M2TS_FrameRate, 5);
        break;
    case kVideoOutputHLS:
        r.Int("HLS_VideoCodec", HLS_VideoCodec, kStoredCodecH264);
        r.Int("HLS_AudioCodec", HLS_AudioCodec, kStoredCodecAAC);
        r.Int("HLS_Samplerate", HLS_Samplerate, 22050);
        break;
    case kVideoOutputMKV:
        r.Int("MKV_VideoCodec", MKV_VideoCodec, kStoredCodecH264);
        r.Int("MKV_AudioCodec", MKV_AudioCodec, kStoredCodecAAC);
        r.Bool("MKV_CustomBitrate", MKV_CustomBitrate);
        r.Int("MKV_MPEG4Quality", MKV_MPEG4Quality, 4);
        r.Int("MKV_AverageBitrate", MKV_AverageBitrate, 768);
        r.Int("MKV_MaximumBitrate", MKV_MaximumBitrate, 1024);
        r.Int("MKV_AudioBitrate", MKV_AudioBitrate, 128);
        r.Crf("MKV_CRF", MKV_CRF);
        break;
    case kVideoOutputOGG:
        r.Int("OGG_VideoCodec", OGG_VideoCodec, kStoredCodecTheora);
        r.Int("OGG_AudioCodec", OGG_AudioCodec, kStoredCodecVorbis);
        r.Int("OGG_VideoQuality", OGG_VideoQuality, 8);
        r.Int("OGG_AudioQuality", OGG_AudioQuality, 8);
        break;
    case kVideoOutputWEBM:
        r.Int("WEBM_VideoCodec", WEBM_VideoCodec, kStoredCodecVP8);
        r.Int("WEBM_AudioCodec", WEBM_AudioCodec, kStoredCodecVorbis);
        r.Int("WEBM_VideoQuality", WEBM_VideoQuality, 10);
        r.Int("WEBM_AudioQuality", WEBM_AudioQuality, 8);
        break;
    default:
        break;
    }
}

const char* LVideoOutputSettings::GetExtension() const
{
    static constexpr const char* kExtensions[] = {
        ".avi", nullptr, ".mpg", ".3gp", ".mp4", ".mov", ".flv", ".avi", ".avi", ".swf", ".rm",
        ".gif", ".dv", ".m2ts", ".avi", ".mkv", ".ogv", ".webm", ".m4v", ".divx", ".xvid",
    };
    if (OutputFormat == kVideoOutputWindowsMedia)
        return WindowsMedia_Format == 1 ? ".asf" : ".wmv";
    if (OutputFormat >= 0 && OutputFormat <= kVideoOutputXVID)
        return kExtensions[OutputFormat];
    return ".avi";
}

bool LVideoOutputSettings::IsFixedFramerateRequired() const
{
    switch (OutputFormat) {
    case kVideoOutputMPG:
    case kVideoOutputSWF:
    case kVideoOutputRM:
    case kVideoOutputDV:
        return true;
    case kVideoOutputMP4:
        return MP4.PSPMuxer;
    default:
        return false;
    }
}

bool LVideoOutputSettings::IsLimitFramerateRequired() const
{
    switch (OutputFormat) {
    case kVideoOutputAVI:
        return AVI_Type == 0 && AVI_FFMPEG_Type == 2;
    case kVideoOutputMP4:
        return MP4.VideoCodec == kStoredCodecH264;
    case kVideoOutputMOV:
        return MOV_VideoCodec == kStoredCodecH264;
    case kVideoOutputFLV:
        return FLV_VideoCodec == kStoredCodecH264;
    case kVideoOutputM2TS:
        return M2TS_VideoCodec == kStoredCodecH264;
    case kVideoOutputMKV:
        return MKV_VideoCodec == kStoredCodecH264;
    case kVideoOutputM4V:
        return M4V.VideoCodec == kStoredCodecH264;
    default:
        return false;
    }
}

bool LVideoOutputSettings::IsMinimumFramerateRequired() const
{
    return OutputFormat != kVideoOutputGIF;
}

bool LVideoOutputSettings::GetFFMPEGCodecData(tagCodecData& data) const
{
    data = tagCodecData{};
    switch (OutputFormat) {
    case kVideoOutputAVI: {
        if (AVI_Type != 0)
            return false;
        static constexpr int kVideo[] = {kStoredCodecMPEG4, kStoredCodecHuffYUV, kStoredCodecH264};
        data.videoCodec = AVI_FFMPEG_Type >= 0 && AVI_FFMPEG_Type <= 2 ? kVideo[AVI_FFMPEG_Type] : 0;
        data.audioCodec = kStoredCodecMP3;
        if (AVI_FFMPEG_Type == 2)
            data.crf = AVI_FFMPEG_CRF;
        data.audioBitrate = AVI_FFMPEG_AudioBitrate;
        data.sampleRate = AVI_FFMPEG_Samplerate;
        data.channels = AVI_FFMPEG_Channels;
        return true;
    }
    case kVideoOutputWindowsMedia:
        data.videoCodec = kStoredCodecWMV2;
        data.audioCodec = kStoredCodecWMAV2;
        data.audioBitrate = WindowsMedia_AudioBitrate;
        data.sampleRate = 48000;
        data.channels = 2;
        return true;
    case kVideoOutputMPG:
        data.videoCodec = MPG_VideoCodec;
        data.audioCodec = kStoredCodecMP2;
        data.audioBitrate = MPG_AudioBitrate;
        data.sampleRate = MPG_Samplerate;
        return true;
    case kVideoOutput3GP:
        data.videoCodec = _3GP_VideoCodec;
        data.audioCodec = _3GP_SoundCodec;
        data.audioBitrate = _3GP_AudioBitrate;
        data.globalHeader = true;
        return true;
    case kVideoOutputMP4:
        FillMP4(MP4, data);
        return true;
    case kVideoOutputM4V:
        FillMP4(M4V, data);
        return true;
    case kVideoOutputMOV:
        data.videoCodec = MOV_VideoCodec;
        data.audioCodec = kStoredCodecAAC;
        if (MOV_VideoCodec == kStoredCodecH264)
            data.crf = MOV_CRF;
        data.audioBitrate = MOV_AudioBitrate;
        data.globalHeader = true;
        return true;
    case kVideoOutputFLV:
        data.videoCodec = FLV_VideoCodec;
        data.audioBitrate = FLV_AudioBitrate;
        data.globalHeader = true;
        if (FLV_VideoCodec == kStoredCodecFLV1) {
            data.audioCodec = kStoredCodecMP3;
            data.sampleRate = 22050;
            data.channels = 1;
        } else if (FLV_VideoCodec == kStoredCodecH264) {
            data.audioCodec = kStoredCodecAAC;
            data.crf = FLV_CRF;
            data.sampleRate = 44100;
        }
        return true;
    case kVideoOutputSWF:
        data.videoCodec = kStoredCodecFLV1;
        data.audioCodec = kStoredCodecMP3;
        data.audioBitrate = SWF_AudioBitrate;
        return true;
    case kVideoOutputRM:
        data.videoCodec = kStoredCodecRV20;
        data.audioCodec = kStoredCodecRA144;
        data.audioBitrate = RM_AudioBitrate;
        data.sampleRate = 8000;
        data.channels = 1;
        return true;
    case kVideoOutputDV:
        data.videoCodec = kStoredCodecDVVideo;
        data.audioCodec = kStoredCodecPCMS16LE;
        data.sampleRate = 48000;
        data.channels = 2;
        return true;
    case kVideoOutputM2TS:
        data.videoCodec = M2TS_VideoCodec;
        data.audioCodec = M2TS_AudioCodec;
        data.crf = M2TS_CRF;
        data.sampleRate = 96000;
        data.channels = 2;
        return true;
    case kVideoOutputHLS:
        data.videoCodec = HLS_VideoCodec;
        data.audioCodec = HLS_AudioCodec;
        data.sampleRate = HLS_Samplerate;
        return true;
    case kVideoOutputMKV:
        data.videoCodec = MKV_VideoCodec;
        data.audioCodec = MKV_AudioCodec;
        if (MKV_VideoCodec == kStoredCodecH264)
            data.crf = MKV_CRF;
        data.audioBitrate = MKV_AudioBitrate;
        data.globalHeader = true;
        return true;
    case kVideoOutputOGG:
        data.videoCodec = OGG_VideoCodec;
        data.audioCodec = OGG_AudioCodec;
        data.videoQuality = OGG_VideoQuality;
        data.audioQuality = OGG_AudioQuality;
        return true;
    case kVideoOutputWEBM:
        data.videoCodec = WEBM_VideoCodec;
        data.audioCodec = WEBM_AudioCodec;
        data.videoQuality = WEBM_VideoQuality;
        data.audioQuality = WEBM_AudioQuality;
        return true;
    case kVideoOutputDIVX:
    case kVideoOutputXVID:
        data.videoCodec = kStoredCodecMPEG4;
        data.audioCodec = kStoredCodecAC3;
        return true;
    default:
        return false;
    }
}

int LVideoOutputSettings::tagCodecData::GetSoundFrameSize() const
{
    switch (audioCodec) {
    case kStoredCodecAMRNB:
        return 160;
    case kStoredCodecMP3:
        return sampleRate < 32000 ? 576 : 1152;
    case kStoredCodecAAC:
        return 1024;
    case kStoredCodecAC3:
        return 256;
    default:
        return 0;
    }
}

void LCalculateCodecBitrate(AVCodecID codec, int width, int height, unsigned& average, unsigned& maximum)
{
    switch (codec) {
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_RV20:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_VP8:
        break;
    default:
        return;
    }
    struct Row {
        uint32_t pixels;
        unsigned average, maximum;
    };
    static constexpr Row kRows[] = {
        {230400, 1536, 3072},    {409440, 2048, 4096},     {921600, 8192, 12288},
        {2073600, 12288, 16384}, {3686400, 16384, 24576},
    };
    const uint32_t pixels = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    for (const Row& row : kRows)
        if (pixels <= row.pixels) {
            average = row.average;
            maximum = row.maximum;
            return;
        }
    average = 24576;
    maximum = 32768;
}

void LSetVideoFormatDivxCompatible(LEncoderVideoFormat& format, LVideoOutputSettings& settings)
{
    const LVideoProfileSpec* profile;
    if (settings.OutputFormat == kVideoOutputDIVX)
        profile = LGetDivxProfileSpec(LVideoDivxProfile(ValidProfile(settings.DIVX_Profile)));
    else if (settings.OutputFormat == kVideoOutputXVID)
        profile = LGetXvidProfileSpec(LVideoXvidProfile(ValidProfile(settings.XVID_Profile)));
    else
        return;

    bool resized = false;
    if (profile->maxWidth < format.width || profile->maxHeight < format.height) {
        // 64-bit products: a large source must not wrap the comparison.
        const int64_t w = format.width, h = format.height;
        const int64_t byWidth = int64_t(profile->maxWidth) * h, byHeight = int64_t(profile->maxHeight) * w;
        if (byWidth == byHeight) {
            format.width = profile->maxWidth;
            format.height = profile->maxHeight;
        } else if (byWidth < byHeight) {
            format.width = profile->maxWidth;
            format.height = static_cast<int>(byWidth / w);
        } else {
            format.height = profile->maxHeight;
            format.width = static_cast<int>(byHeight / h);
        }
        resized = true;
    }
    settings.EditOutput.Resize = resized;
    if (resized)
        settings.EditOutput.ResizeType = 0;
    settings.EditOutput.Width = format.width;
    settings.EditOutput.Height = format.height;
    if (profile->maxFramerate > 0 && profile->maxFramerate <= format.framerate)
        format.framerate = profile->maxFramerate;
}

namespace {

class InstalledComponents : public LVideoComponentStore {
public:
    bool GetComponent(LProcessInterface& job, const char* name) override
    {
        char path[kMaxPathBytes];
        if (LIsEncoderProgram(name) ? LEncoderProgramPath(name, path) : LComponentIsComponentInstalled(name, path))
            return true;
        job.SetErrorF("The program \"%s\" that this video output needs is not installed (%s).", name, path);
        return false;
    }
    // The encoder programs built with the system cover MP3, AAC and AMR and
    // are used whatever FFmpeg holds; AC-3 has no program of ours, and
    // Debian's FFmpeg always carries its own AC-3 encoder.
    bool HasFFmpegEncoder(int storedCodec) override
    {
        char path[kMaxPathBytes];
        return storedCodec == kStoredCodecAC3 && LComponentIsComponentInstalled("ffmpeg17", path);
    }
};

} // namespace

LVideoComponentStore& LVideoComponentStoreInstalled()
{
    static InstalledComponents store;
    return store;
}

LProcessResult Process(LProcessInterface& job, const ProcessDataInstallVideoComponents& data)
{
    LVideoComponentStore& store = data.store ? *data.store : LVideoComponentStoreInstalled();
    const LVideoOutputSettings& s = *data.settings;
    const bool video = data.components & ProcessDataInstallVideoComponents::kVideoEncoder;
    const bool sound = data.components & ProcessDataInstallVideoComponents::kSoundEncoder;
    const bool ffmpeg = data.components & ProcessDataInstallVideoComponents::kFFmpeg;
    auto get = [&](const char* name) { return store.GetComponent(job, name) ? kProcessDone : kProcessFailed; };

    if (s.OutputFormat == kVideoOutputNone)
        return kProcessDone;
    if (s.OutputFormat == kVideoOutputAVI) {
        if (s.AVI_Type != 0)
            return kProcessDone;
        if (s.AVI_FFMPEG_Type == 2) { // the in-house writer: no FFmpeg
            if (video && get("x264enc8") != kProcessDone)
                return kProcessFailed;
            if (sound && get("mp3el2") != kProcessDone)
                return kProcessFailed;
            return kProcessDone;
        }
        if (!sound)
            return kProcessDone;
        if (get("ffmpeg17") != kProcessDone)
            return kProcessFailed;
        return store.HasFFmpegEncoder(kStoredCodecMP3) ? kProcessDone : get("mp3el2");
    }

    if (ffmpeg && get("ffmpeg17") != kProcessDone)
        return kProcessFailed;
    LVideoOutputSettings::tagCodecData codecs;
    if (!s.GetFFMPEGCodecData(codecs)) {
        job.SetError("This video output format cannot be written.");
        return kProcessFailed;
    }
    if (video && codecs.videoCodec == kStoredCodecH264 && get("x264enc8") != kProcessDone)
        return kProcessFailed;
    if (!sound)
        return kProcessDone;
    switch (codecs.audioCodec) {
    case kStoredCodecAMRNB:
        return store.HasFFmpegEncoder(codecs.audioCodec) ? kProcessDone : get("amrenc2");
    case kStoredCodecMP3:
        return store.HasFFmpegEncoder(codecs.audioCodec) ? kProcessDone : get("mp3el2");
    case kStoredCodecAAC:
        return get("aacenc4");
    case kStoredCodecAC3:
        return store.HasFFmpegEncoder(codecs.audioCodec) ? kProcessDone : get("ac3enc");
    default:
        return kProcessDone;
    }
}
