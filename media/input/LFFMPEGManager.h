#pragma once
// FFmpeg for media input: the process's one table of FFmpeg functions
// (platform::FFmpegLibrary, Debian's libraries by soname, never files from a
// user-writable folder) and the small services around it. Every caller tests
// the function it needs; an empty one is a failure of that operation only.

#include "FFmpegLibrary.h"
#include "LProcessInterface.h"

#include <atomic>
#include <cstdint>

class LFFMPEGManager {
public:
    // The table every media-input call goes through: the process's, or the
    // one a test installed.
    static const platform::FFmpegLibrary& Get();
    // Test hook: later calls of Get() answer this table (nullptr restores
    // the process's). The table must outlive its use.
    static void SetLibraryForTest(const platform::FFmpegLibrary* library);

    // Decoder threads given to eligible video decoders; 0 lets FFmpeg choose.
    static std::atomic<int> iThreadsCount;
};

// The install-on-demand component that stands for Debian's FFmpeg libraries.
constexpr const char* kFFmpegComponent = "ffmpeg17";

// True when the libraries are loaded; path receives the codec library's file.
bool LFFMPEGGetPath(char* path);
// The same; when they are missing the job's error names the Debian packages
// to install (nothing is downloaded). The flag is accepted and ignored.
bool LFFMPEGGetPathDownload(LProcessInterface& job, char* path, bool flag);
// Whether the loaded codec library has an encoder for the codec.
bool LIsFFMPEGEncoderInstalled(AVCodecID codec);

// A heap block for picture data handed to FFmpeg: 16-byte aligned, with 16
// spare bytes after the recorded size for vectorised reads past the end.
class LFFMPEGAlignedBuffer {
public:
    LFFMPEGAlignedBuffer() = default;
    LFFMPEGAlignedBuffer(const LFFMPEGAlignedBuffer&) = delete;
    LFFMPEGAlignedBuffer& operator=(const LFFMPEGAlignedBuffer&) = delete;
    ~LFFMPEGAlignedBuffer();

    // Frees any previous block; the size is recorded even when the
    // allocation fails (IsValid() then tells).
    void Allocate(uint32_t size);
    uint8_t* Get() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    bool IsValid() const { return m_data != nullptr; }

private:
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};
