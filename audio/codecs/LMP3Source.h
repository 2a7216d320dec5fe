#pragma once

#include "LMP3FrameCache.h"
#include "LMP3Header.h"
#include "LMP3PolyphaseSynth.h"
#include "LMP3ReadFile.h"
#include "LMP3SharedData.h"
#include "LSoundSourceBase.h"

class LMP3SIBitStream;

// Encoder settings recorded in a file's LAME tag (or their defaults).
struct LMP3EncoderSettings {
    unsigned short bitRateKbps = 160;
    unsigned char vbrQuality = 4;
    unsigned char algorithmQuality = 3;
    unsigned char vbrMethod = 1;
    unsigned char lowPass = 0;  // hundreds of hertz
    unsigned char tagBitRate = 160;
    unsigned char stereoMode = 0;
    char version[10] = {};
};

// MPEG-1, MPEG-2 and MPEG-2.5 Layer III decoder over one file: delivers
// interleaved 32-bit samples (full scale 2^19) at the stream's rate and channel
// count, gapless (decoder delay 529 and the LAME tag's encoder delay and
// padding removed) and sample-accurately seekable.
// One thread at a time; Read and Seek allocate nothing and take no locks (they
// do read the file, through a 32 KB buffer).
class LMP3Source : public LSoundSourceBase {
public:
    enum Status : unsigned char {
        kOk = kSoundStatusOk,
        kBadFormat = kSoundStatusBadFormat,
        kNoFile = kSoundStatusCannotOpen,
    };
    static constexpr int kDecoderDelaySamples = 529;
    static constexpr int kPrimingFrames = 23;
    static constexpr int kOpenScanFrames = 22;
    static constexpr int kPeakCeiling = 1 << 21;
    static constexpr int kMaxFrameSamples = 1152;
    static constexpr int kHeaderScanFrames = 50;
    static constexpr int kMaxHeaderSearches = 11;
    static constexpr int kMaxFrames = 0x7FFFFFFF / kMaxFrameSamples - 64;
    // No frame is shorter: a 4-byte header and the shortest side information.
    static constexpr int kSmallestFrameBytes = 13;

    LMP3Source(const char* path, bool scan, bool gapless);
    // Decodes an MP3 image held in memory (not copied; it must outlive the source).
    LMP3Source(const unsigned char* image, int size, bool scan, bool gapless);
    ~LMP3Source() override;

    // Fills exactly `frames` interleaved frames (zeros past the end).
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    void Seek(int sample) override;

    // Stream reading and frame headers.
    bool DecodeHeader(LMP3SharedData* shared);
    bool DecodeInitialHeader();
    void DecodeLameTag();

    // Layer III frame decoding.
    bool ReadFrameAndDecode(LMP3SharedData* shared);
    bool DecodeSideInformation(LMP3SharedData* shared);
    static void DecodeSingleSideInformation(LMP3SIBitStream& bits, const LMP3SharedData* shared, LMP3SideInfo& si);
    void DecodeScaleFactors(const LMP3SideInfo& si, int* scaleFactors, LMP3SharedData* shared);
    void DecodeHuffmanData(const LMP3SideInfo& si, float* lines, int endBit, LMP3SharedData* shared);
    void RequantizeSpectrum(const LMP3SideInfo& si, float* lines, const int* scaleFactors, const LMP3SharedData* shared) const;

    // Stereo processing, alias reduction, IMDCT and the frame driver.
    bool DecodeFrame(int* out);
    void JointStereoProcessing(const LMP3SideInfo& si, float (*lines)[576], const int* scaleFactors,
                               const LMP3SharedData* shared) const;
    void AliasReduction(const LMP3SideInfo& si, float* lines) const;
    void IMDCTSynthesize(const LMP3SideInfo& si, float* lines, float (*out)[2][32]);

    void FrameFound(int frame, unsigned int headerOffset, unsigned int nextFramePosition);

    // Constant tables of the standard.
    static const short sfb_start_long[3][3][25];
    static const short sfb_start_short[3][3][14];
    static const unsigned char sfb_nr_table[7][3][4];
    static const unsigned char slen1_table[16];
    static const unsigned char slen2_table[16];
    static const unsigned char pretab[22];
    static const unsigned char linbits_table[32];
    static const float Cs[8];
    static const float Ca[8];
    static const float Kl[3][32];
    static const float Kr[3][32];
    static const short HuffmanCodeTable0[1], HuffmanCodeTable1[7], HuffmanCodeTable2[17], HuffmanCodeTable3[17],
        HuffmanCodeTable5[31], HuffmanCodeTable6[31], HuffmanCodeTable7[71], HuffmanCodeTable8[71],
        HuffmanCodeTable9[71], HuffmanCodeTable10[127], HuffmanCodeTable11[127], HuffmanCodeTable12[127],
        HuffmanCodeTable13[511], HuffmanCodeTable15[511], HuffmanCodeTable16[511], HuffmanCodeTable24[511],
        HuffmanCodeTableA[31], HuffmanCodeTableB[31];
    static const short* const HuffmanCodeTableIndex[32];

    int mFrameCount = 0;
    int mLeadFrames = 0;
    int mCurrentFrame = 0;
    int mSamplesPerFrame = 1152;
    int mOffset = 0;
    int mValid = 0;
    int* mFrameBuffer = nullptr;  // kMaxFrameSamples x 2
    bool mGapless = true;
    int mEncoderDelay = 0;
    int mEncoderPadding = 0;
    double mBytesPerFrame = 0;
    bool mStereo = false;
    bool mVariableBitRate = false;
    bool mCountKnown = false;
    bool mPaddingSeen = false;
    LMP3EncoderSettings mEncoder;
    LMP3ReadFile mFile;
    LMP3SharedData* mShared = nullptr;
    LMP3PolyphaseSynth mSynth;
    int mSideInfoEnd = 0;  // position behind the first frame's side information
    LMP3Header mStreamHeader;
    int mNextRefinementFrame = 0;
    LMP3FrameCache mCache;
    alignas(32) float mOverlap[2][32][24] = {};  // 18 values per subband, padded to the vector width
    short mReorder[3][576] = {};  // long, short, mixed

private:
    void Open(bool scan);
    void BuildReorderTables();
    void ResetDecoder();
    bool DecodeCounted(int* out);  // DecodeFrame plus the passed-over bookkeeping
    long RawPosition() const { return static_cast<long>(mCurrentFrame) * mSamplesPerFrame + mOffset; }
    // Frame counts read from a file are limited so that sample positions fit in 32 bits.
    static int ClampFrameCount(int frames);

    int mScaleFactors[2][39] = {};
    alignas(16) float mSubbands[18][2][32] = {};
};
