#pragma once
// What video file the media output writes: one of 21 output formats, the
// resize and frame-rate options shared by all of them, and one group of codec
// fields per format, loaded from a section of the user settings.
//
// Codec ids in these fields are the numbers stored in the settings ("28" is
// H.264, "13" MPEG-4 part 2, "86018" AAC, ...); they are the ids of an older
// FFmpeg generation and must go through LStoredCodecToAVCodecID before they
// meet today's FFmpeg.

#include "LAspectRatio.h"
#include "LProcessInterface.h"

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// Stored codec ids.
enum LStoredCodec : int {
    kStoredCodecNone = 0,
    kStoredCodecMPEG1Video = 1,
    kStoredCodecMPEG2Video = 2,
    kStoredCodecH263 = 5,
    kStoredCodecRV20 = 7,
    kStoredCodecMPEG4 = 13,
    kStoredCodecWMV2 = 19,
    kStoredCodecFLV1 = 22,
    kStoredCodecDVVideo = 25,
    kStoredCodecHuffYUV = 26,
    kStoredCodecH264 = 28,
    kStoredCodecTheora = 31,
    kStoredCodecAMV = 108,
    kStoredCodecVP8 = 141,
    kStoredCodecPCMS16LE = 0x10000,
    kStoredCodecPCMBluray = 0x10018,
    kStoredCodecAMRNB = 0x12000,
    kStoredCodecRA144 = 0x13000,
    kStoredCodecMP2 = 0x15000,
    kStoredCodecMP3 = 0x15001,
    kStoredCodecAAC = 0x15002,
    kStoredCodecAC3 = 0x15003,
    kStoredCodecVorbis = 0x15005,
    kStoredCodecWMAV2 = 0x15008,
};

// Today's FFmpeg id of a stored one; AV_CODEC_ID_NONE for an unknown number.
AVCodecID LStoredCodecToAVCodecID(int stored);

enum LVideoOutputFormat : int {
    kVideoOutputNone = -1,
    kVideoOutputAVI = 0,
    kVideoOutputWindowsMedia = 1,
    kVideoOutputMPG = 2,
    kVideoOutput3GP = 3,
    kVideoOutputMP4 = 4,
    kVideoOutputMOV = 5,
    kVideoOutputFLV = 6,
    kVideoOutputDPG = 8,
    kVideoOutputSWF = 9,
    kVideoOutputRM = 10,
    kVideoOutputGIF = 11,
    kVideoOutputDV = 12,
    kVideoOutputM2TS = 13,
    kVideoOutputHLS = 14,
    kVideoOutputMKV = 15,
    kVideoOutputOGG = 16,
    kVideoOutputWEBM = 17,
    kVideoOutputM4V = 18,
    kVideoOutputDIVX = 19,
    kVideoOutputXVID = 20,
};

enum LVideoDivxProfile : int { kDivxMobile, kDivxHomeTheater, kDivxHD720p, kDivxHD1080p };
enum LVideoXvidProfile : int { kXvidMobile, kXvidHome, kXvidHD720, kXvidHD1080 };

struct LVideoProfileSpec {
    const char* name;
    const char* displayName;
    int maxWidth;
    int maxHeight;
    double maxFramerate;
    int averageBitrate; // kbit/s
    int maximumBitrate; // kbit/s
    int bufferSize;     // kbit
};

extern const LVideoProfileSpec arXvidProfileList[4];
extern const LVideoProfileSpec arDivxProfileList[4];
// The row of a profile, or nullptr outside 0..3.
const LVideoProfileSpec* LGetDivxProfileSpec(LVideoDivxProfile profile);
const LVideoProfileSpec* LGetXvidProfileSpec(LVideoXvidProfile profile);

// The picture a video output is given: size in pixels, frames per second,
// pixel format (7: YUV 4:2:0, studio range) and display aspect ratio.
struct LEncoderVideoFormat {
    static constexpr int kYUV420 = 7;

    int width = 0;
    int height = 0;
    double framerate = 0;
    int pixelFormat = kYUV420;
    LAspectRatio aspect{};
};

struct LVideoOutputSettings {
    static constexpr int kTextBytes = 260;

    struct tagEditOutput {
        bool Resize;
        bool ChangeFramerate;
        bool ForceFixedFramerate;
        bool Converting; // set by the caller that converts; never loaded
        bool ResizeKeepRatio;
        int ResizeType;
        int Width;
        int Height;
        double Framerate;
    };

    // The FFmpeg view of the selected format; every field 0 = not given.
    struct tagCodecData {
        int videoCodec; // stored id
        int audioCodec; // stored id
        double crf;
        int videoQuality;
        int audioQuality;
        int reserved0;
        int audioBitrate; // kbit/s
        int sampleRate;
        uint8_t channels;
        bool globalHeader; // set-up data kept out of band by the container
        uint8_t reserved[14];

        // Samples per channel in one sound frame, 0 for codecs without one.
        int GetSoundFrameSize() const;
    };

    tagEditOutput EditOutput;

    int DIVX_Profile;
    int DIVX_AudioBitrate;
    int XVID_Profile;
    int XVID_AudioBitrate;

    int AVI_Type;
    int AVI_FFMPEG_Type;
    bool AVI_FFMPEG_CustomBitrate;
    int AVI_FFMPEG_Quality;
    int AVI_FFMPEG_AverageBitrate;
    int AVI_FFMPEG_MaximumBitrate;
    int AVI_FFMPEG_AudioBitrate;
    int AVI_FFMPEG_Samplerate;
    uint8_t AVI_FFMPEG_Channels;
    double AVI_FFMPEG_CRF;

    int WindowsMedia_Format;
    int WindowsMedia_AverageBitrate;
    int WindowsMedia_MaximumBitrate;
    int WindowsMedia_AudioBitrate;
    bool WindowsMedia_LiveSource;

    int MPG_VideoCodec;
    int MPG_AverageBitrate;
    int MPG_MaximumBitrate;
    int MPG_AudioBitrate;
    int MPG_Samplerate;

    int _3GP_VideoCodec;
    bool _3GP_CustomBitrate;
    int _3GP_MPEG4Quality;
    int _3GP_AverageBitrate;
    int _3GP_MaximumBitrate;
    int _3GP_Width;
    int _3GP_Height;
    int _3GP_SoundCodec;
    int _3GP_AudioBitrate;

    // MP4 and M4V share one layout.
    struct tagMP4 {
        bool PSPMuxer;
        bool iPodMuxer;
        int VideoCodec;
        bool CustomBitrate;
        int MPEG4Quality;
        int AverageBitrate;
        int MaximumBitrate;
        int AudioBitrate;
        double CRF_H264;
    };
    tagMP4 MP4;
    tagMP4 M4V;

    int MOV_VideoCodec;
    bool MOV_CustomBitrate;
    int MOV_MPEG4Quality;
    int MOV_AverageBitrate;
    int MOV_MaximumBitrate;
    int MOV_AudioBitrate;
    double MOV_CRF;

    int FLV_VideoCodec;
    bool FLV_CustomBitrate;
    int FLV_AverageBitrate;
    int FLV_MaximumBitrate;
    int FLV_AudioBitrate;
    double FLV_CRF;

    bool SWF_CustomBitrate;
    int SWF_AverageBitrate;
    int SWF_MaximumBitrate;
    int SWF_AudioBitrate;

    bool RM_CustomBitrate;
    int RM_AverageBitrate;
    int RM_MaximumBitrate;
    int RM_AudioBitrate; // no key: keeps what the record's creator set

    int DPG_AverageBitrate;
    int DPG_MaximumBitrate;

    bool DV_PAL;
    bool DV_WideScreen;

    bool M2TS_BDAV;
    double M2TS_CRF;
    bool M2TS_WideScreen;
    int M2TS_VideoCodec;
    int M2TS_AudioCodec;
    char M2TS_Path[kTextBytes];
    int M2TS_FrameRate;

    int HLS_VideoCodec;
    int HLS_AudioCodec;
    int HLS_Samplerate;

    int MKV_VideoCodec;
    int MKV_AudioCodec;
    bool MKV_CustomBitrate;
    int MKV_MPEG4Quality;
    int MKV_AverageBitrate;
    int MKV_MaximumBitrate;
    int MKV_AudioBitrate;
    double MKV_CRF;

    int OGG_VideoCodec;
    int OGG_AudioCodec;
    int OGG_VideoQuality;
    int OGG_AudioQuality;

    int WEBM_VideoCodec;
    int WEBM_AudioCodec;
    int WEBM_VideoQuality;
    int WEBM_AudioQuality;

    int OutputFormat;
    char SectionName[kTextBytes];

    // Reads (defaults false) or resets (defaults true) the shared options and
    // the current format's group from SectionName; other groups are left.
    // Nothing happens without a section name.
    void Load(bool defaults);

    const char* GetExtension() const;
    bool IsFixedFramerateRequired() const;
    bool IsLimitFramerateRequired() const;
    bool IsMinimumFramerateRequired() const;
    // False when the format is not written through FFmpeg codecs.
    bool GetFFMPEGCodecData(tagCodecData& data) const;
};

// Default average and maximum bit rates (kbit/s) by picture size for the
// codecs that use them (H.263, RV20, MPEG-4, FLV1, H.264, VP8); others leave
// both outputs alone.
void LCalculateCodecBitrate(AVCodecID codec, int width, int height, unsigned& average, unsigned& maximum);

// DivX and Xvid outputs: fits the picture and frame rate into the selected
// profile and records the size in settings.EditOutput.
void LSetVideoFormatDivxCompatible(LEncoderVideoFormat& format, LVideoOutputSettings& settings);

// Where the programs and libraries that an output needs come from. The real
// store looks at the installed components; tests give a fake.
class LVideoComponentStore {
public:
    virtual ~LVideoComponentStore() = default;
    // Makes sure the named component is there; false (after reporting to the
    // job) when it is not.
    virtual bool GetComponent(LProcessInterface& job, const char* name) = 0;
    // Whether the FFmpeg libraries have an encoder for a stored codec id.
    virtual bool HasFFmpegEncoder(int storedCodec) = 0;
};

// The components installed with the system, checked on disk.
LVideoComponentStore& LVideoComponentStoreInstalled();

struct ProcessDataInstallVideoComponents {
    enum : uint8_t { kVideoEncoder = 1, kSoundEncoder = 2, kFFmpeg = 4 };
    const LVideoOutputSettings* settings = nullptr;
    uint8_t components = 0;
    LVideoComponentStore* store = nullptr; // nullptr: the installed components
};

// Makes sure the components an output needs are there: kProcessDone, or
// kProcessFailed after reporting the missing one to the job.
LProcessResult Process(LProcessInterface& job, const ProcessDataInstallVideoComponents& data);
