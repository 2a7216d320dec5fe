#pragma once
// Native AVI with H.264 video (stream 0) and at most one sound stream
// (stream 1, MP3 re-cut into chunks of its block size). Files below the
// first limit are plain AVI with an "idx1" index; larger ones follow the
// OpenDML rules: "idx1" closes the first RIFF chunk, further "AVIX" chunks
// follow, and standard indices ("ix00"/"ix01") hang from super indices
// ("indx") in the stream headers. Init reserves the header room; Stop writes
// the header once every size and count is known and closes the file.
//
// The limits are parameters so that a test can cross them with a few
// megabytes; the defaults are the values readers are used to.

#include "LMuxWriter.h"
#include "LSinkManager.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class LMultiplexerAVI : public LMultiplexer {
public:
    struct Limits {
        uint64_t legacyIndexEnd = 1000000000; // "idx1" and the first RIFF end before this
        uint64_t riffSize = 2000000000;       // an "AVIX" chunk grows to about this
        uint32_t indexEntries = 15000;        // entries of one standard index
        uint32_t superEntries = 1000;         // standard indices of one stream
    };

    explicit LMultiplexerAVI(LOutputStreamFileNotify& stream) : LMultiplexerAVI(stream, Limits{}) {}
    LMultiplexerAVI(LOutputStreamFileNotify& stream, const Limits& limits);
    ~LMultiplexerAVI() override;
    LMultiplexerAVI(const LMultiplexerAVI&) = delete;
    LMultiplexerAVI& operator=(const LMultiplexerAVI&) = delete;

    // A BITMAPINFOHEADER (its first field gives its size) and the frame rate: 0, or -1.
    int AddVideoStream(const std::vector<unsigned char>& bitmapInfo, double framesPerSecond);
    // A WAVEFORMATEX with its extra bytes: 1, or -1.
    int AddSoundStream(const std::vector<unsigned char>& waveFormat);
    int AddVideoStream(const LMediaStreamInfo& info) override
    {
        return AddVideoStream(info.header, info.format.framerate);
    }
    int AddSoundStream(const LMediaStreamInfo& info) override { return AddSoundStream(info.header); }

    // False when there is no video stream, Init already ran, or the header
    // room could not be written.
    bool Init() override;
    // Stream 0 video, 1 sound. False on a write error, after Stop, or when the
    // indices are full; a packet without data writes nothing and succeeds.
    bool WritePacket(const LMediaPacket& packet, int stream) override;
    // Finishes and closes the file. False when it could not be finished (the
    // header, an index or the repositioning failed): the file is unusable.
    bool Stop();
    bool Finish() override { return Stop(); }

    // The header size: where the first chunk goes.
    uint32_t HeaderSize() const;
    uint32_t VideoScale() const { return m_videoScale; }
    uint32_t VideoRate() const { return m_videoRate; }
    int64_t FrameDuration() const { return m_frameDuration; }

private:
    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };
    struct SuperEntry {
        uint64_t position;
        uint32_t size;
        uint32_t duration;
    };
    struct LegacyEntry {
        char id[4];
        uint32_t flags, offset, size;
    };
    struct StreamIndex {
        std::vector<SuperEntry> super;
        std::vector<IndexEntry> entries;
        uint64_t base = 0;
        uint32_t maxChunk = 0;
    };

    bool FinishFile();
    void StartRiffIfDue();
    bool WriteVideo(const LMediaPacket& packet);
    bool WriteSound(const LMediaPacket& packet);
    void WriteChunk(const char* id, const unsigned char* data, uint32_t size);
    bool AddIndexEntry(StreamIndex& index, uint32_t size, bool video, bool keyFrame);
    bool CompleteCurrentIndices();
    void WriteStandardIndex(StreamIndex& index, const char* code, const char* chunkId, uint32_t duration);
    void WriteLegacyIndex();
    uint64_t LegacyIndexBytes() const { return 8 + 16 * uint64_t(m_legacyIndex.size()); }
    std::vector<unsigned char> BuildHeader(bool junk) const;
    void PutSuperIndex(std::vector<unsigned char>& out, size_t at, const StreamIndex& index, const char* chunkId,
                       bool junk) const;
    uint32_t SoundLength() const;

    LOutputStreamFileNotify& m_stream;
    LMuxWriter m_out;
    Limits m_limits;
    std::vector<unsigned char> m_videoFormat, m_soundFormat;
    bool m_initialized = false, m_hasVideo = false, m_hasSound = false, m_stopped = false, m_stopResult = false;
    bool m_indexFull = false;
    std::recursive_mutex m_lock;
    uint64_t m_riffStart = 0;
    struct Riff {
        uint64_t sizeAt;
        uint32_t size;
    };
    std::vector<Riff> m_riffList;
    uint32_t m_videoScale = 1, m_videoRate = 1;
    int64_t m_frameDuration = 333333;
    StreamIndex m_video, m_sound;
    uint64_t m_videoFrames = 0;
    bool m_legacyIndexActive = true;
    bool m_legacyInFirstRiff = false;
    std::deque<LegacyEntry> m_legacyIndex; // grows in blocks: no copying, no page faults twice
    std::vector<uint64_t> m_indexPositions;
    int64_t m_lastSoundSample = 0;
    uint32_t m_soundRate = 48000;
    std::vector<unsigned char> m_block;
    size_t m_blockFill = 0;
    uint16_t m_blockSize = 0;
    uint64_t m_soundBytes = 0;
    uint64_t m_soundIndexBytes = 0; // payload bytes of the open sound index
    // Frame numbers follow decoding order, aligned so that the first packet
    // lands on its presentation time.
    bool m_haveTimeOffset = false;
    int64_t m_timeOffset = 0;
};
