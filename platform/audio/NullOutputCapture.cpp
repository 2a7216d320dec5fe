#include "NullOutputCapture.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int kHeaderBytes = 44;
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - kHeaderBytes;

void PutLE(unsigned char* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class Capture {
public:
    explicit Capture(std::string target) : target(std::move(target)) { }

    bool Open()
    {
        temp = target + ".partXXXXXX";
        fd = mkstemp(temp.data());
        if (fd < 0) {
            std::fprintf(stderr, "vorndj: cannot write the capture beside %s\n", target.c_str());
            return false;
        }
        fchmod(fd, 0644);
        unsigned char header[kHeaderBytes] = {};
        WriteAll(fd, header, sizeof header); // the real one at the end
        writer = std::thread([this] { WriterMain(); });
        return true;
    }

    void Append(const void* unit, const int32_t* frames, int frameCount, int channelCount, int sampleRate)
    {
        std::vector<int16_t> samples(static_cast<size_t>(frameCount) * static_cast<size_t>(channelCount));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(frames[i] >> 16);
        std::lock_guard<std::mutex> g(lock);
        if (finished || fd < 0)
            return;
        if (owner == nullptr) {
            if (channels != 0 && (channelCount != channels || sampleRate != rate))
                return; // the file keeps the format it started with
            owner = unit;
            channels = channelCount;
            rate = sampleRate;
        }
        if (unit != owner)
            return;
        queue.push_back(std::move(samples));
        wake.notify_one();
    }

    void Release(const void* unit)
    {
        std::lock_guard<std::mutex> g(lock);
        if (owner == unit)
            owner = nullptr;
    }

    bool Finish()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            if (finished)
                return ok;
            finished = true;
            wake.notify_one();
        }
        if (writer.joinable())
            writer.join();
        if (fd < 0)
            return false;
        unsigned char header[kHeaderBytes] = {};
        const int ch = channels > 0 ? channels : 2;
        const int sr = rate > 0 ? rate : 44100;
        std::memcpy(header, "RIFF", 4);
        PutLE(header + 4, 36 + dataBytes, 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        PutLE(header + 16, 16, 4);
        PutLE(header + 20, 1, 2); // PCM
        PutLE(header + 22, static_cast<uint32_t>(ch), 2);
        PutLE(header + 24, static_cast<uint32_t>(sr), 4);
        PutLE(header + 28, static_cast<uint32_t>(sr * ch * 2), 4);
        PutLE(header + 32, static_cast<uint32_t>(ch * 2), 2);
        PutLE(header + 34, 16, 2);
        std::memcpy(header + 36, "data", 4);
        PutLE(header + 40, dataBytes, 4);
        ok = ok && lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, header, sizeof header) && fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        fd = -1;
        if (ok && std::rename(temp.c_str(), target.c_str()) == 0)
            return true;
        std::fprintf(stderr, "vorndj: cannot write the capture %s\n", target.c_str());
        std::remove(temp.c_str());
        ok = false;
        return false;
    }

private:
    void WriterMain()
    {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            wake.wait(g, [this] { return finished || !queue.empty(); });
            while (!queue.empty()) {
                std::vector<int16_t> block = std::move(queue.front());
                queue.pop_front();
                g.unlock();
                const size_t bytes = block.size() * sizeof(int16_t);
                // A WAV file holds at most 4 GiB of data: the rest is dropped.
                if (ok && dataBytes + bytes <= kMaxDataBytes) {
                    ok = WriteAll(fd, block.data(), bytes);
                    dataBytes += static_cast<uint32_t>(bytes);
                }
                g.lock();
            }
            if (finished)
                return;
        }
    }

    std::string target;
    std::string temp;
    int fd = -1;
    std::thread writer;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::vector<int16_t>> queue;
    const void* owner = nullptr;
    int channels = 0;
    int rate = 0;
    uint32_t dataBytes = 0;
    bool finished = false;
    bool ok = true;
};

// Made on first use when the variable is set; lives until the program ends.
Capture* TheCapture()
{
    static Capture* capture = [] () -> Capture* {
        const char* path = std::getenv(NullOutputCapture::kVariable);
        if (path == nullptr || path[0] == 0)
            return nullptr;
        auto* made = new Capture(path);
        if (!made->Open()) {
            delete made;
            return nullptr;
        }
        std::atexit([] { NullOutputCapture::Finish(); });
        return made;
    }();
    return capture;
}

} // namespace

bool NullOutputCapture::IsEnabled()
{
    const char* path = std::getenv(kVariable);
    return path != nullptr && path[0] != 0;
}

bool NullOutputCapture::Start()
{
    return IsEnabled() && TheCapture() != nullptr;
}

void NullOutputCapture::Append(const void* unit, const int32_t* frames, int frameCount, int channels, int rate)
{
    if (Capture* capture = TheCapture())
        capture->Append(unit, frames, frameCount, channels, rate);
}

void NullOutputCapture::Release(const void* unit)
{
    if (!IsEnabled())
        return;
    if (Capture* capture = TheCapture())
        capture->Release(unit);
}

bool NullOutputCapture::Finish()
{
    if (!IsEnabled())
        return false;
    Capture* capture = TheCapture();
    return capture != nullptr && capture->Finish();
}

} // namespace platform
