#pragma once
// Plays the records of a Creative Voice File: PCM, G.711 and the Creative
// ADPCM codecs, repeats and silence.

#include "LVocFile.h"
#include "LSoundSourceBase.h"

#include <memory>
#include <vector>

class LVocSource final : public LSoundSourceBase {
public:
    // Takes over the descriptor of file and a copy of the records.
    LVocSource(LReadFile& file, int rate, unsigned char channels, int ceiling, std::uint32_t codec,
               std::uint8_t sampleBits, const std::vector<LVocBlockRecord>& records);
    ~LVocSource() override;

    // Feeder thread: reads the file with pread, no allocation. Frames past the
    // end, of unknown codecs or missing from a cut file are zeros.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    // A frame inside a repeat loop lands in the pass that holds it; frame 0
    // starts the ADPCM decoder afresh.
    void Seek(int frame) override;

    // Bits per sample the file declares (8, or those of a new-format block);
    // decoding follows the codec.
    std::uint8_t GetSampleBits() const { return sampleBits; }

    // Where the frame's samples start: the record's offset plus frames x channels
    // x bytes per sample (the offset itself for silence and unknown codecs).
    std::uint32_t GetFilePosition(int record, int frameInRecord, std::uint32_t codecOfRecord, bool silence) const;
    // Decodes frames frames of the current record from its current frame (zeros
    // for silence).
    void Decode(int* buffer, int frames, bool silence);

private:
    struct ChannelState {
        int predictor = 0;
        int step = 0;
        std::uint32_t unit = 0;  // the byte or word whose codes are being used
        int codesLeft = 0;
    };

    // After the last frame of the current record: the next record, or the
    // loop's first one for another pass.
    void FinishRecord();
    void DecodePCM(int* buffer, int frames);
    void DecodeADPCM(int* buffer, int frames);
    void PlaceADPCM();
    void ResetADPCM();
    // One code of the channel's current unit through the decoder; the sample.
    int NextADPCMSample(ChannelState& state);
    int DecodeCreative8(ChannelState& state, int code, int codeBits);
    int DecodeCreative16(ChannelState& state, int code);
    // The next byte or word of the record into unit; false past its end.
    bool ReadUnit(std::uint32_t& unit);

    int end = 0;
    int fd = -1;
    int position = 0;
    int numRecords = 0;
    std::uint8_t sampleBits = 8;
    std::uint32_t codec = 0;
    int currentRecord = 0;
    int frameInRecord = 0;
    std::uint32_t repetition = 0;  // passes of the current loop done
    std::vector<LVocBlockRecord> records;
    std::vector<int> loopLast;                // per record: the last record of its loop
    std::vector<std::int64_t> loopFrames;     // per record: the frames of one pass of its loop
    std::vector<ChannelState> adpcm;
    bool referenceTaken = false;
    int firstSoundRecord = 0;

    // Where the ADPCM decoder stands: the frame it delivers next, and the file
    // offset of the next unit it reads (read ahead in a small cache).
    bool decoderPlaced = false;
    int decoderRecord = -1;
    int decoderFrame = 0;
    std::uint32_t nextUnitOffset = 0;
    static constexpr int kCacheBytes = 4096;
    unsigned char cache[kCacheBytes];
    std::uint32_t cacheOffset = 0;
    std::uint32_t cacheBytes = 0;
    std::unique_ptr<unsigned char[]> pcm;  // 8192 frames of the widest PCM codec
};
