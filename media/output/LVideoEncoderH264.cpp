#include "LVideoEncoderH264.h"

#include "H264EncoderProtocol.h"
#include "LSoundEncoderPipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

using namespace h264pipe;

namespace {
// The largest record any command sends: its settings.
constexpr size_t kMaxRecordBytes = settings::kBytes;
} // namespace

const char* LH264ProfileName(H264Profile profile)
{
    switch (profile) {
    case kH264Baseline:
        return "baseline";
    case kH264Main:
        return "main";
    case kH264High10:
        return "high10";
    case kH264High422:
        return "high422";
    case kH264High444:
        return "high444";
    case kH264High:
    default:
        return "high";
    }
}

H264Level LH264LevelFor(int width, int height, double framesPerSecond)
{
    // Level, most macroblocks a second, most macroblocks a frame.
    struct Limits {
        H264Level level;
        double macroblocksPerSecond;
        int64_t frameMacroblocks;
    };
    static constexpr Limits kLevels[] = {
        {30, 40500, 1620},     {31, 108000, 3600},    {32, 216000, 5120},    {40, 245760, 8192},
        {42, 522240, 8704},    {50, 589824, 22080},   {51, 983040, 36864},   {52, 2073600, 36864},
        {60, 4177920, 139264}, {61, 8355840, 139264}, {62, 16711680, 139264},
    };
    constexpr int kMacroblockPixels = 16;
    const int64_t across = (int64_t(std::max(width, 1)) + kMacroblockPixels - 1) / kMacroblockPixels;
    const int64_t down = (int64_t(std::max(height, 1)) + kMacroblockPixels - 1) / kMacroblockPixels;
    const int64_t frame = across * down;
    const double rate = framesPerSecond > 0 ? framesPerSecond : 30;
    for (const Limits& limits : kLevels) {
        // Neither side may be longer than the square root of eight frames.
        const bool sides = across * across <= 8 * limits.frameMacroblocks && down * down <= 8 * limits.frameMacroblocks;
        if (sides && frame <= limits.frameMacroblocks && double(frame) * rate <= limits.macroblocksPerSecond)
            return limits.level;
    }
    return 0;
}

LRational LVideoEncoderH264::FrameTimeBase(double framesPerSecond)
{
    if (!(framesPerSecond > 0))
        return {1, 30};
    LRational base = LDoubleToRational(1 / framesPerSecond, 1001000);
    if (base.den > 65535)
        base = LDoubleToRational(1 / (std::floor(framesPerSecond * 100) * 0.01), 1001000);
    if (base.num <= 0 || base.den <= 0)
        return {1, 30};
    return base;
}

LVideoEncoderH264::LVideoEncoderH264(const LEncoderVideoFormat& format, double crf, int threads, bool globalHeader,
                                     bool transport1, H264Profile profile, H264Level level, bool transport2,
                                     int tuning1, int tuning2, int tuning3, bool compatibility, const char* program)
{
    // Half of the shared memory for the picture, half for the packet.
    if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2 ||
        format.pixelFormat != LEncoderVideoFormat::kYUV420)
        return;
    const unsigned long picture = 3ul * static_cast<unsigned long>(format.width) * format.height / 2;
    m_memory = std::make_unique<LSharedMemory>(2 * picture);
    if (!m_memory->GetPtr())
        return;

    // The program, from an argument vector.
    char path[kMaxPathBytes];
    if (program)
        snprintf(path, sizeof path, "%s", program);
    else if (!LEncoderProgramPath("x264enc8", path))
        return;
    const char* argv[] = {path, nullptr};
    if (!m_pipe._Open(argv))
        return;

    // The settings.
    m_timeBase = FrameTimeBase(format.framerate);
    unsigned char record[settings::kBytes] = {};
    const LRational aspect = LAspectRatioToFFMPEGSampleAspectRatio(format.aspect, format.width, format.height);
    Put<uint8_t>(record, settings::kGlobalHeader, globalHeader);
    Put<int32_t>(record, settings::kWidth, format.width);
    Put<int32_t>(record, settings::kHeight, format.height);
    Put<int32_t>(record, settings::kAspectNum, aspect.num);
    Put<int32_t>(record, settings::kAspectDen, aspect.den);
    Put<int32_t>(record, settings::kTimeBaseNum, m_timeBase.num);
    Put<int32_t>(record, settings::kTimeBaseDen, m_timeBase.den);
    Put<double>(record, settings::kCrf, crf);
    Put<int32_t>(record, settings::kThreads, threads);
    const int pathLength =
        snprintf(reinterpret_cast<char*>(record + settings::kPath), settings::kPathBytes, "%s", m_memory->GetPath());
    if (pathLength < 0 || size_t(pathLength) >= settings::kPathBytes)
        return; // a cut name would point the encoder at other memory
    Put<uint8_t>(record, settings::kTransport1, transport1);
    snprintf(reinterpret_cast<char*>(record + settings::kProfile), settings::kProfileBytes, "%s",
             compatibility ? "main" : LH264ProfileName(profile));
    Put<int32_t>(record, settings::kLevel, compatibility ? 41 : level);
    Put<uint8_t>(record, settings::kTransport2, transport2);
    Put<int32_t>(record, settings::kTuning1, tuning1);
    Put<int32_t>(record, settings::kTuning2, tuning2);
    Put<int32_t>(record, settings::kTuning3, tuning3);
    Put<int32_t>(record, settings::kTag, kTag);
    Put<uint8_t>(record, settings::kCompatibility, compatibility);

    // Start: the reply gives the stream header's length, then its bytes.
    unsigned char reply[kStartReplyBytes];
    if (!Send(kStart, record, sizeof record) || !Receive(reply, sizeof reply))
        return;
    const int32_t headerBytes = Get<int32_t>(reply, 0);
    if (headerBytes < 0 || static_cast<unsigned long>(headerBytes) > m_memory->GetSize()) {
        ClosePipe();
        return;
    }
    m_header.resize(static_cast<size_t>(headerBytes));
    if (headerBytes > 0 && !Receive(m_header.data(), m_header.size()))
        return;
    m_started = true;
    failed = false;
}

LVideoEncoderH264::~LVideoEncoderH264()
{
    if (m_started && m_pipe.m_write >= 0 && m_pipe.m_read >= 0) {
        unsigned char tag[4];
        Put<int32_t>(tag, 0, kTag);
        unsigned char reply[kQuitReplyBytes];
        if (Send(kQuit, tag, sizeof tag))
            Receive(reply, sizeof reply);
    }
    ClosePipe();
}

void LVideoEncoderH264::ClosePipe()
{
    m_pipe.CloseWrite();
    m_pipe.CloseRead();
    if (m_pipe.m_pid > 0) {
        // After quit the program ends by itself; one that does not is stopped.
        m_pipe.Terminate();
    }
    m_pipe.m_pid = -1;
}

bool LVideoEncoderH264::Send(int32_t command, const unsigned char* record, size_t bytes)
{
    if (m_pipe.m_write < 0 || bytes > kMaxRecordBytes)
        return false;
    std::vector<unsigned char> message(sizeof command + bytes);
    memcpy(message.data(), &command, sizeof command);
    memcpy(message.data() + sizeof command, record, bytes);
    size_t done = 0;
    while (done < message.size()) {
        const ssize_t n = write(m_pipe.m_write, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ClosePipe();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool LVideoEncoderH264::Receive(unsigned char* reply, size_t bytes)
{
    size_t done = 0;
    while (done < bytes && m_pipe.m_read >= 0) {
        const ssize_t n = read(m_pipe.m_read, reply + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == bytes)
        return true;
    ClosePipe(); // the program is gone or broke the exchange
    return false;
}

bool LVideoEncoderH264::ReadPacketReply(size_t outputOffset, size_t outputSize)
{
    unsigned char reply[packet::kBytes];
    if (!Receive(reply, sizeof reply))
        return false;
    const int32_t size = Get<int32_t>(reply, packet::kSize);
    if (size < 0 || static_cast<size_t>(size) > outputSize) {
        ClosePipe(); // a packet beyond the output area cannot be real
        return false;
    }
    m_pendingBytes.assign(m_memory->GetPtr() + outputOffset, m_memory->GetPtr() + outputOffset + size);
    m_pendingPts = Get<int64_t>(reply, packet::kPts);
    m_pendingDts = Get<int64_t>(reply, packet::kDts);
    m_pendingKey = Get<uint8_t>(reply, packet::kKey) != 0;
    m_pending = true;
    return true;
}

bool LVideoEncoderH264::Encode(const LEncoderPicture& frame, bool forceKeyFrame)
{
    if (failed || m_pipe.m_write < 0 || m_pending || !frame.planes[0] || !frame.planes[1] || !frame.planes[2] ||
        frame.width <= 0 || frame.height <= 0 || frame.strides[0] <= 0 || frame.strides[1] <= 0 ||
        frame.strides[2] <= 0 || frame.pixelFormat != LEncoderVideoFormat::kYUV420)
        return false;

    // Frames that do not advance by a whole frame duration are dropped.
    const int64_t stamp = LRescaleRational(frame.timeMs, {1, 1000}, m_timeBase, kRoundNearest);
    if (stamp <= m_lastStamp)
        return true;

    const size_t sizes[3] = {size_t(frame.height) * size_t(frame.strides[0]),
                             size_t(frame.height / 2) * size_t(frame.strides[1]),
                             size_t(frame.height / 2) * size_t(frame.strides[2])};
    const size_t total = sizes[0] + sizes[1] + sizes[2];
    if (total >= m_memory->GetSize())
        return false; // not the picture the encoder was made for
    size_t at = 0;
    for (int p = 0; p < 3; ++p) {
        memcpy(m_memory->GetPtr() + at, frame.planes[p], sizes[p]);
        at += sizes[p];
    }

    unsigned char record[frame::kBytes] = {};
    Put<int32_t>(record, frame::kOffsetY, 0);
    Put<int32_t>(record, frame::kOffsetU, int32_t(sizes[0]));
    Put<int32_t>(record, frame::kOffsetV, int32_t(sizes[0] + sizes[1]));
    Put<int32_t>(record, frame::kSizeY, int32_t(sizes[0]));
    Put<int32_t>(record, frame::kSizeU, int32_t(sizes[1]));
    Put<int32_t>(record, frame::kSizeV, int32_t(sizes[2]));
    Put<int32_t>(record, frame::kStrideY, frame.strides[0]);
    Put<int32_t>(record, frame::kStrideU, frame.strides[1]);
    Put<int32_t>(record, frame::kStrideV, frame.strides[2]);
    Put<int32_t>(record, frame::kOutputOffset, int32_t(total));
    Put<int32_t>(record, frame::kOutputSize, int32_t(m_memory->GetSize() - total));
    Put<int64_t>(record, frame::kStamp, stamp);
    Put<int32_t>(record, frame::kTag, kTag);
    Put<uint8_t>(record, frame::kForceKey, forceKeyFrame);
    if (!Send(kEncode, record, sizeof record) || !ReadPacketReply(total, m_memory->GetSize() - total))
        return false;
    m_lastStamp = stamp;
    return true;
}

bool LVideoEncoderH264::Flush()
{
    m_flushing = true;
    return !failed;
}

bool LVideoEncoderH264::GetNextPacket(LMediaPacket& packet)
{
    if (m_flushing && !m_pending) {
        if (failed || m_pipe.m_write < 0)
            return false;
        unsigned char record[kOutputAreaBytes];
        Put<int32_t>(record, 0, 0);
        Put<int32_t>(record, 4, int32_t(m_memory->GetSize()));
        Put<int32_t>(record, 8, kTag);
        if (!Send(kFlush, record, sizeof record) || !ReadPacketReply(0, m_memory->GetSize()))
            return false;
        if (m_pendingBytes.empty()) {
            m_pending = false;
            return false;
        }
    }
    if (!m_pending)
        return false;
    m_pending = false;
    packet.pts = m_pendingPts;
    packet.dts = m_pendingDts;
    packet.timeBaseNum = m_timeBase.num;
    packet.timeBaseDen = m_timeBase.den;
    packet.size = static_cast<int32_t>(m_pendingBytes.size());
    packet.data = std::make_unique<unsigned char[]>(m_pendingBytes.size() ? m_pendingBytes.size() : 1);
    if (!m_pendingBytes.empty())
        memcpy(packet.data.get(), m_pendingBytes.data(), m_pendingBytes.size());
    packet.flags = m_pendingKey ? LMediaPacket::kFlagKey : 0;
    return packet.size > 0;
}
