#pragma once
// H.264 through the encoder program "x264enc8": commands and small records
// over its standard input and output, pictures and packets through a shared
// memory file (H264EncoderProtocol.h). Each Encode is answered by at most one
// packet, collected with GetNextPacket before the next Encode; after Flush
// GetNextPacket fetches the frames the program still holds, one by one.

#include "LMediaPacket.h"
#include "LPipeInOut.h"
#include "LRational.h"
#include "LSharedMemory.h"
#include "LVideoOutputSettings.h"

#include <memory>
#include <vector>

enum H264Profile : int {
    kH264Baseline = 66,
    kH264Main = 77,
    kH264High = 100,
    kH264High10 = 110,
    kH264High422 = 122,
    kH264High444 = 244,
};
// Ten times the level: 30 is level 3.0, 41 level 4.1; 0 lets the program choose.
using H264Level = int;

const char* LH264ProfileName(H264Profile profile);

// The lowest level, 3.0 or above, whose frame size and macroblock rate limits
// hold pictures of this size at this rate (the levels table of the H.264
// standard); 0 (the program chooses) beyond the highest level. The bit rate
// of a constant-quality encode is not known ahead, so it decides nothing.
H264Level LH264LevelFor(int width, int height, double framesPerSecond);

class LVideoEncoderH264 : public LVideoEncoder {
public:
    // program: the encoder's path; nullptr finds x264enc8 beside this program.
    LVideoEncoderH264(const LEncoderVideoFormat& format, double crf, int threads, bool globalHeader, bool transport1,
                      H264Profile profile, H264Level level, bool transport2, int tuning1, int tuning2, int tuning3,
                      bool compatibility, const char* program = nullptr);
    ~LVideoEncoderH264() override;

    // True when the program did not start or refused the settings.
    bool failed = true;

    bool Encode(const LEncoderPicture& frame) override { return Encode(frame, false); }
    bool Encode(const LEncoderPicture& frame, bool forceKeyFrame);
    bool Flush() override;
    bool GetNextPacket(LMediaPacket& packet) override;

    // The parameter sets, for containers that keep them out of band.
    const std::vector<unsigned char>& StreamHeader() const { return m_header; }
    LRational TimeBase() const { return m_timeBase; }
    const char* SharedMemoryPath() const { return m_memory ? m_memory->GetPath() : ""; }

    // The frame duration for a rate: 1/30 s when there is none.
    static LRational FrameTimeBase(double framesPerSecond);

private:
    bool Send(int32_t command, const unsigned char* record, size_t bytes);
    bool Receive(unsigned char* reply, size_t bytes);
    bool ReadPacketReply(size_t outputOffset, size_t outputSize);
    void ClosePipe();

    LPipeInOut m_pipe;
    std::unique_ptr<LSharedMemory> m_memory;
    LRational m_timeBase{1, 1};
    int64_t m_lastStamp = -1;
    bool m_flushing = false;
    bool m_started = false;
    std::vector<unsigned char> m_header;

    bool m_pending = false;
    int64_t m_pendingPts = LMediaPacket::kNoTime;
    int64_t m_pendingDts = LMediaPacket::kNoTime;
    std::vector<unsigned char> m_pendingBytes;
    bool m_pendingKey = false;
};
