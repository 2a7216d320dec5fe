#pragma once
// MPEG-2 transport stream of H.264 video (stream 1, PID 0x1011) and Blu-ray
// LPCM sound (stream 2, PID 0x1100). The Blu-ray form writes 192-byte source
// packets (a 30-bit arrival stamp before each transport packet), holds sound
// back until the video has passed it, pads the file to whole aligned units
// and writes a ".clpi" clip information file with the key-frame map beside
// it. The plain form writes 188-byte packets and no clip information; both
// declare the streams really carried (H.264 and HDMV LPCM).
//
// Times run on a 90 kHz clock offset by 600 seconds; the program clock goes
// out on PID 0x1001 every 90 ms, half a second ahead of the video.

#include "LMuxWriter.h"
#include "LSinkManager.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// One transport packet being built.
class LTSPacket {
public:
    static constexpr int kSize = 188;

    explicit LTSPacket(bool bdav = false) : m_bdav(bdav) {}

    void InitPATPacket();
    void InitPMTPacket(const std::vector<unsigned char>& programInfo);
    void InitSITPacket();
    void InitNullPacket();
    // Sets the PID and counter and takes up to 184 bytes, stuffing the
    // adaptation field for a shorter rest; returns the bytes taken.
    size_t InitPayloadPacket(const unsigned char* data, size_t length, uint16_t pid, uint8_t counter);
    // PCR in 27 MHz ticks, in an adaptation field of its own.
    void AddPCR(uint64_t value);
    void AddFillerData(uint8_t count);

    // A PMT stream entry; entries that do not fit the packet are left out.
    void AddStream(uint8_t type, uint16_t pid, const std::vector<unsigned char>& descriptors);

    void SetUnitStart(bool start) { m_unitStart = start; }
    void SetCounter(uint8_t counter) { m_counter = counter & 0x0F; }
    void SetArrivalTime(uint32_t time) { m_arrivalTime = time & 0x3FFFFFFF; }
    void SetPid(uint16_t pid) { m_pid = pid & 0x1FFF; }
    uint16_t Pid() const { return m_pid; }
    // 188 or 192 bytes into out.
    size_t WritePacket(unsigned char* out) const;
    // A payload packet written straight into out (188 bytes), as a fresh
    // packet with InitPayloadPacket gives it; length > 0. The bytes taken.
    static size_t SerializePayload(unsigned char* out, const unsigned char* data, size_t length, uint16_t pid,
                                   uint8_t counter, bool unitStart);

private:
    void TableSection(const std::vector<unsigned char>& section, uint16_t pid);

    bool m_bdav;
    uint32_t m_arrivalTime = 0;
    bool m_unitStart = false;
    uint16_t m_pid = 0;
    bool m_hasPayload = true;
    bool m_hasAdaptation = false;
    uint8_t m_counter = 0;
    uint8_t m_adaptationLength = 1;
    std::vector<unsigned char> m_adaptation{0}; // flags byte first
    unsigned char m_payload[184] = {};
    size_t m_payloadLength = 0;
};

// A PES packet: its header, and the payload it points to (or owns, while
// it waits in the multiplexer).
struct LPESPacket {
    static constexpr int64_t kNone = -1;

    // keep: copy the payload (the packet does not outlive the call).
    LPESPacket(const LMediaPacket& packet, uint8_t streamId, int64_t pts, int64_t dts, bool keep);
    const unsigned char* Payload() const { return owned.empty() ? external : owned.data(); }
    size_t Size() const { return headerSize + payloadSize; }

    unsigned char header[19] = {};
    size_t headerSize = 0;
    std::vector<unsigned char> owned;
    const unsigned char* external = nullptr;
    size_t payloadSize = 0;
    int64_t pts = kNone, dts = kNone;
    uint8_t streamId = 0;
};

// CRC-32 of ISO/IEC 13818-1 (polynomial 0x04C11DB7, no reflection, start all ones).
uint32_t LCRC32MPEG(const unsigned char* data, size_t bytes);

class LMultiplexerTS : public LMultiplexer {
public:
    static constexpr int64_t kTimeOffset = 54000000; // 600 s in 90 kHz ticks

    // clipInfoPath: where the Blu-ray form's ".clpi" goes (ClipInfoPath of the stream's path).
    LMultiplexerTS(const LVideoOutputSettings& settings, LOutputStreamFileNotify& stream, std::string clipInfoPath);
    ~LMultiplexerTS() override;
    LMultiplexerTS(const LMultiplexerTS&) = delete;
    LMultiplexerTS& operator=(const LMultiplexerTS&) = delete;

    static std::string ClipInfoPath(const std::string& streamPath);

    // The video's frame rate names the clip's video format; no stream is refused.
    int AddVideoStream(const LMediaStreamInfo& info) override;
    int AddSoundStream(const LMediaStreamInfo& info) override;
    // Builds the tables; false when the file is not open.
    bool Init() override;
    // Streams 1 video, 2 sound, 3 graphics (Blu-ray form); others are
    // ignored. False on an empty packet, a write error or a closed file.
    bool WritePacket(const LMediaPacket& packet, int stream) override;
    // Writes the held-back sound, the padding and the clip information, and
    // closes the file. False when any of it failed.
    bool Finish() override;

    uint32_t PacketCount() const { return m_packetCount; }

private:
    struct KeyFrame {
        int64_t time;
        uint32_t packet;
    };

    void WriteTSPacket(LTSPacket& packet, bool advanceClock);
    // Room for the next packet in the output, its arrival stamp written;
    // fill 188 bytes and Commit.
    unsigned char* NextPacket();
    void CommitPacket();
    void InsertPATPMTSITPackets();
    void InsertPCRPacket();
    void WritePESPacketToStream(const LPESPacket& pes, int stream);
    bool BuildClipInfoFile();
    std::vector<unsigned char> ClipInfo() const;

    LOutputStreamFileNotify& m_stream;
    LMuxWriter m_out;
    std::string m_clipInfoPath;
    bool m_bdav;
    bool m_wideScreen;
    double m_framerate;
    bool m_initialized = false, m_finished = false, m_finishResult = false;
    bool m_started = false; // the first accepted packet set the clocks
    bool m_flushedOnce = false;
    uint64_t m_callCount = 0;
    uint32_t m_packetCount = 0;
    int64_t m_lastTime = kTimeOffset;
    int64_t m_lastTablesTime = -1;
    int64_t m_maxPts = kTimeOffset;
    int64_t m_arrivalClock = -1;
    int64_t m_pcrValue = -1;
    int64_t m_nextPcrTime = kTimeOffset;
    uint8_t m_tablesCounter = 0, m_videoCounter = 1, m_soundCounter = 1, m_graphicsCounter = 0;
    LTSPacket m_pat, m_pmt, m_sit;
    std::vector<KeyFrame> m_keyFrames;
    std::deque<LPESPacket> m_pendingSound;
    bool m_graphicsWritten = false;
};
