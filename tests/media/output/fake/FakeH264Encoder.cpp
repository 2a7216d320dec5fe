// A stand-in for the H.264 encoder program: speaks its protocol, keeps the
// first two frames back (as a look-ahead would), answers each later frame
// with the oldest one held, and gives the held ones out on flush. A packet
// is the text "frame <stamp> y <first Y byte>". Every command and record it
// receives is appended to the file FAKE_H264_LOG names (word, length,
// bytes). FAKE_H264_MODE "oversize" answers frames with a packet larger than
// the output area; "die" exits after the start reply.
#include "H264EncoderProtocol.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

using namespace h264pipe;

namespace {

FILE* g_log;

bool Read(void* data, size_t bytes)
{
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = read(0, static_cast<char*>(data) + done, bytes - done);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void Write(const void* data, size_t bytes)
{
    if (write(1, data, bytes) != ssize_t(bytes))
        _exit(3);
}

void Log(int32_t command, const unsigned char* record, int32_t bytes)
{
    if (!g_log)
        return;
    fwrite(&command, 4, 1, g_log);
    fwrite(&bytes, 4, 1, g_log);
    fwrite(record, 1, size_t(bytes), g_log);
    fflush(g_log);
}

void Reply(int32_t size, int64_t pts, bool key)
{
    unsigned char reply[packet::kBytes] = {};
    Put<int32_t>(reply, packet::kSize, size);
    Put<int64_t>(reply, packet::kPts, pts);
    Put<int64_t>(reply, packet::kDts, pts);
    Put<uint8_t>(reply, packet::kKey, key);
    Put<int32_t>(reply, packet::kTag, kTag);
    Write(reply, sizeof reply);
}

} // namespace

int main()
{
    const char* logPath = getenv("FAKE_H264_LOG");
    g_log = logPath ? fopen(logPath, "ab") : nullptr;
    const std::string mode = getenv("FAKE_H264_MODE") ? getenv("FAKE_H264_MODE") : "";
    int32_t command;
    unsigned char record[settings::kBytes];
    if (!Read(&command, 4) || command != kStart || !Read(record, sizeof record))
        return 1;
    Log(command, record, sizeof record);
    const int fd = open(reinterpret_cast<char*>(record + settings::kPath), O_RDWR);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0)
        return 2;
    unsigned char* memory =
        static_cast<unsigned char*>(mmap(nullptr, size_t(status.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    unsigned char reply[kStartReplyBytes];
    Put<int32_t>(reply, 0, 4);
    Put<int32_t>(reply, 4, kTag);
    Write(reply, sizeof reply);
    Write("HEAD", 4);
    if (mode == "die")
        return 0;

    struct Held {
        int64_t stamp;
        int y;
    };
    std::deque<Held> held;
    auto give = [&](int32_t offset) {
        const Held h = held.front();
        held.pop_front();
        const std::string text = "frame " + std::to_string(h.stamp) + " y " + std::to_string(h.y);
        memcpy(memory + offset, text.data(), text.size());
        Reply(int32_t(text.size()), h.stamp, h.stamp == 0);
    };
    while (Read(&command, 4)) {
        if (command == kEncode) {
            unsigned char f[frame::kBytes];
            if (!Read(f, sizeof f))
                return 4;
            Log(command, f, sizeof f);
            held.push_back({Get<int64_t>(f, frame::kStamp), memory[Get<int32_t>(f, frame::kOffsetY)]});
            if (mode == "oversize")
                Reply(Get<int32_t>(f, frame::kOutputSize) + 1, 0, true);
            else if (held.size() > 2)
                give(Get<int32_t>(f, frame::kOutputOffset));
            else
                Reply(0, 0, false);
        } else if (command == kFlush) {
            unsigned char area[kOutputAreaBytes];
            if (!Read(area, sizeof area))
                return 4;
            Log(command, area, sizeof area);
            if (held.empty())
                Reply(0, 0, false);
            else
                give(Get<int32_t>(area, 0));
        } else if (command == kQuit) {
            int32_t tag;
            if (!Read(&tag, 4))
                return 4;
            Log(command, reinterpret_cast<unsigned char*>(&tag), 4);
            Write(&tag, 4);
            return 0;
        } else {
            return 5;
        }
    }
    return 0;
}
