// H.264 encoder program over libx264 for the video writers. Speaks the
// command protocol of media/output/H264EncoderProtocol.h on its standard
// input and output; pictures and packets pass through the shared memory file
// named in the start record.
#include "EncoderProgramIO.h"
#include "H264EncoderProtocol.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <x264.h>

#include <cstring>
#include <vector>

using namespace h264pipe;

namespace {

// Messages go to standard error because standard output carries the protocol replies. The result
// is the exit code, so main can return it directly.
int Fail(const char* text)
{
    fprintf(stderr, "x264enc8: %s\n", text);
    return 1;
}

// True only for a complete block; input that ends early gives false, which the command loop takes
// as the end of the session.
bool Read(void* data, size_t bytes)
{
    return ReadInputBlock(data, bytes) == bytes;
}

// Copies the NAL units into the output area; -1 when they do not fit.
int CopyNals(const x264_nal_t* nals, int count, unsigned char* out, size_t room)
{
    size_t size = 0;
    for (int i = 0; i < count; ++i) {
        // Checked before each copy, so nothing lands beyond room: with room 1000, a unit of 700 is
        // copied and a following one of 400 gives -1. The units already copied stay in the area.
        if (size + static_cast<size_t>(nals[i].i_payload) > room)
            return -1;
        memcpy(out + size, nals[i].p_payload, static_cast<size_t>(nals[i].i_payload));
        size += static_cast<size_t>(nals[i].i_payload);
    }
    return static_cast<int>(size);
}

// Sent after the packet's bytes are in shared memory, so the reader can fetch them as soon as the
// reply arrives. A size of 0 means there is no packet this time.
bool ReplyPacket(int32_t size, int64_t pts, int64_t dts, bool key)
{
    unsigned char reply[packet::kBytes] = {};
    Put<int32_t>(reply, packet::kSize, size);
    Put<int64_t>(reply, packet::kPts, pts);
    Put<int64_t>(reply, packet::kDts, dts);
    Put<uint8_t>(reply, packet::kKey, key);
    Put<int32_t>(reply, packet::kTag, kTag);
    return WriteOutput(reply, sizeof reply);
}

} // namespace

int main()
{
    int32_t command;
    unsigned char record[settings::kBytes];
    if (!Read(&command, 4) || command != kStart || !Read(record, sizeof record))
        return Fail("expected the start command");
    // A sender may fill these fields to the last byte, yet open and x264 read up to a zero byte,
    // so one is forced.
    record[settings::kPath + settings::kPathBytes - 1] = 0;
    record[settings::kProfile + settings::kProfileBytes - 1] = 0;
    const int width = Get<int32_t>(record, settings::kWidth), height = Get<int32_t>(record, settings::kHeight);
    // I420 halves the chroma planes in both directions, so width and height must be even:
    // 1920x1080 has chroma planes of 960x540.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || width > 16384 || height > 16384)
        return Fail("unsupported picture size");

    // The shared memory: an existing regular file that we map whole.
    const char* path = reinterpret_cast<const char*>(record + settings::kPath);
    // Without O_CREAT a missing file is an error, and O_NOFOLLOW refuses a symbolic link as the
    // last part of the path.
    const int fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return Fail("cannot open the shared memory file");
    // Later offsets are checked against this size, taken once at the start.
    const size_t memorySize = static_cast<size_t>(status.st_size);
    // MAP_SHARED lets the other process see the packets written here; a private mapping would keep
    // them in this one.
    void* mapped = mmap(nullptr, memorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return Fail("cannot map the shared memory file");
    unsigned char* memory = static_cast<unsigned char*>(mapped);

    x264_param_t param;
    // The preset fills the whole structure, so it must come before the individual settings below.
    if (x264_param_default_preset(&param, "medium", nullptr) < 0)
        return Fail("no preset");
    param.i_csp = X264_CSP_I420;
    param.i_width = width;
    param.i_height = height;
    param.vui.i_sar_width = Get<int32_t>(record, settings::kAspectNum);
    param.vui.i_sar_height = Get<int32_t>(record, settings::kAspectDen);
    const int32_t tbNum = Get<int32_t>(record, settings::kTimeBaseNum), tbDen = Get<int32_t>(record, settings::kTimeBaseDen);
    if (tbNum <= 0 || tbDen <= 0)
        return Fail("bad time base");
    param.i_timebase_num = static_cast<uint32_t>(tbNum);
    param.i_timebase_den = static_cast<uint32_t>(tbDen);
    // The nominal frame rate is the inverse of the time base: 1001/30000 gives 30000/1001 frames
    // per second. With b_vfr_input set, x264 goes by the time stamps instead.
    param.i_fps_num = static_cast<uint32_t>(tbDen);
    param.i_fps_den = static_cast<uint32_t>(tbNum);
    param.b_vfr_input = 1;
    param.rc.i_rc_method = X264_RC_CRF;
    param.rc.f_rf_constant = static_cast<float>(Get<double>(record, settings::kCrf));
    // x264 takes 0 threads as a request to choose by itself, so a value that is not positive
    // becomes one thread.
    param.i_threads = Get<int32_t>(record, settings::kThreads) > 0 ? Get<int32_t>(record, settings::kThreads) : 1;
    // Units carry start codes, which is why CopyNals can join them without adding separators.
    param.b_annexb = 1;
    // With a global header the parameter sets go out only in the start reply; otherwise x264 also
    // repeats them before each keyframe.
    param.b_repeat_headers = Get<uint8_t>(record, settings::kGlobalHeader) ? 0 : 1;
    const int level = Get<int32_t>(record, settings::kLevel);
    if (level > 0)
        param.i_level_idc = level;
    // Transport streams: access unit delimiters, and Blu-ray compatible
    // reference and slice limits.
    if (Get<uint8_t>(record, settings::kTransport1))
        param.b_aud = 1;
    if (Get<uint8_t>(record, settings::kTransport2))
        param.b_bluray_compat = 1;
    param.i_log_level = X264_LOG_ERROR;
    const char* profile = reinterpret_cast<const char*>(record + settings::kProfile);
    // Applied after the other settings because it restricts them to what the profile allows.
    if (x264_param_apply_profile(&param, profile[0] ? profile : "high") < 0)
        return Fail("unknown profile");

    x264_t* encoder = x264_encoder_open(&param);
    if (!encoder)
        return Fail("the encoder refuses these settings");

    // Start reply: the parameter sets.
    x264_nal_t* nals;
    int count;
    std::vector<unsigned char> header;
    if (x264_encoder_headers(encoder, &nals, &count) >= 0)
        for (int i = 0; i < count; ++i)
            header.insert(header.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
    // The reply gives the header's length and the tag, then the header bytes follow on standard
    // output, not through shared memory.
    unsigned char reply[kStartReplyBytes];
    Put<int32_t>(reply, 0, static_cast<int32_t>(header.size()));
    Put<int32_t>(reply, 4, kTag);
    if (!WriteOutput(reply, sizeof reply) || !WriteOutput(header.data(), header.size()))
        return 1;

    // No planes are allocated: each frame points this one picture into the shared memory.
    x264_picture_t picture;
    x264_picture_init(&picture);
    picture.img.i_csp = X264_CSP_I420;
    picture.img.i_plane = 3;
    x264_picture_t out;
    x264_picture_init(&out);
    while (Read(&command, 4)) {
        if (command == kEncode) {
            unsigned char f[frame::kBytes];
            if (!Read(f, sizeof f))
                break;
            // Widened to 64 bits so that the sum of two large 32-bit values cannot overflow before
            // the bounds check.
            const int64_t outOffset = Get<int32_t>(f, frame::kOutputOffset), outSize = Get<int32_t>(f, frame::kOutputSize);
            bool fits = outOffset >= 0 && outSize >= 0 && size_t(outOffset + outSize) <= memorySize;
            // Plane 0 is luma, 1 and 2 are chroma; their record fields lie 4 bytes apart. At
            // 1280x720 with tight strides, luma needs 720 * 1280 = 921600 bytes and each chroma
            // plane 360 * 640 = 230400.
            for (int p = 0; p < 3; ++p) {
                const int64_t offset = Get<int32_t>(f, frame::kOffsetY + 4 * p), size = Get<int32_t>(f, frame::kSizeY + 4 * p);
                const int stride = Get<int32_t>(f, frame::kStrideY + 4 * p);
                const int rows = p ? height / 2 : height;
                fits = fits && offset >= 0 && size >= int64_t(rows) * stride && stride >= (p ? width / 2 : width) &&
                       size_t(offset + size) <= memorySize;
                picture.img.plane[p] = memory + offset;
                picture.img.i_stride[p] = stride;
            }
            if (!fits)
                return Fail("a frame record reaches outside the shared memory");
            picture.i_pts = Get<int64_t>(f, frame::kStamp);
            // An IDR picture lets decoding start there, as no later picture refers to anything
            // before it.
            picture.i_type = Get<uint8_t>(f, frame::kForceKey) ? X264_TYPE_IDR : X264_TYPE_AUTO;
            // x264 returns 0 while it holds pictures back for lookahead or reordering. The reply
            // still goes out with size 0, and a later packet may belong to an earlier picture,
            // hence the stamps from out.
            const int bytes = x264_encoder_encode(encoder, &nals, &count, &picture, &out);
            const int size = bytes > 0 ? CopyNals(nals, count, memory + outOffset, size_t(outSize)) : 0;
            if (bytes < 0 || size < 0)
                return Fail("encoding failed");
            if (!ReplyPacket(size, out.i_pts, out.i_dts, size > 0 && out.b_keyframe))
                break;
        } else if (command == kFlush) {
            unsigned char area[kOutputAreaBytes];
            if (!Read(area, sizeof area))
                break;
            const int64_t outOffset = Get<int32_t>(area, 0), outSize = Get<int32_t>(area, 4);
            if (outOffset < 0 || outSize < 0 || size_t(outOffset + outSize) > memorySize)
                return Fail("an output area reaches outside the shared memory");
            int size = 0;
            // A null picture drains the encoder. The loop passes over calls that yield no bytes
            // and stops at the first packet, so a flush returns at most one; the sender repeats it
            // until size 0 shows that nothing is left.
            while (size == 0 && x264_encoder_delayed_frames(encoder) > 0) {
                const int bytes = x264_encoder_encode(encoder, &nals, &count, nullptr, &out);
                size = bytes > 0 ? CopyNals(nals, count, memory + outOffset, size_t(outSize)) : 0;
                if (bytes < 0 || size < 0)
                    return Fail("encoding failed");
            }
            if (!ReplyPacket(size, out.i_pts, out.i_dts, size > 0 && out.b_keyframe))
                break;
        } else if (command == kQuit) {
            // The tag is echoed back unchanged, and then the loop ends.
            int32_t tag;
            if (Read(&tag, 4))
                WriteOutput(&tag, 4);
            break;
        } else {
            return Fail("unknown command");
        }
    }
    // Reached after a quit, at the end of input, or when a reply cannot be written.
    x264_encoder_close(encoder);
    munmap(mapped, memorySize);
    close(fd);
    return 0;
}
