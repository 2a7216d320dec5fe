/*
 * Gives media input its table of FFmpeg functions, and answers from it whether the libraries or an
 * encoder are there. Get() prefers a table installed by a test over the process's own, so the
 * other functions here follow the test table too. The aligned buffer at the end does not depend on
 * the table.
 */
#include "LFFMPEGManager.h"

#include "LComponent.h"
#include "LLicenseTermsAndCredits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<const platform::FFmpegLibrary*> gTestLibrary {nullptr};

constexpr size_t kAlignment = 16;
constexpr size_t kSpareBytes = 16;

const char* const kFFmpegTerms =
    "FFmpeg\r\n"
    "This program uses the FFmpeg libraries (libavcodec, libavformat, libavutil, libswscale and "
    "libswresample) as shipped by Debian, licensed under the GNU Lesser General Public License "
    "version 2.1 or later. Copyright the FFmpeg developers. See https://ffmpeg.org/legal.html.";

// The comma expression registers the terms during static initialisation, before any use of the
// manager.
const bool kTermsRegistered = (LInstallLicenseTermsAndCredits(kFFmpegTerms, nullptr), true);

} // namespace

std::atomic<int> LFFMPEGManager::iThreadsCount {0};

const platform::FFmpegLibrary& LFFMPEGManager::Get()
{
    (void)kTermsRegistered;
    // Acquire pairs with the release in SetLibraryForTest: whoever sees the pointer also sees the
    // table filled in before it was installed.
    const platform::FFmpegLibrary* test = gTestLibrary.load(std::memory_order_acquire);
    return test ? *test : platform::FFmpegLibrary::Get();
}

void LFFMPEGManager::SetLibraryForTest(const platform::FFmpegLibrary* library)
{
    gTestLibrary.store(library, std::memory_order_release);
}

bool LFFMPEGGetPath(char* path)
{
    // The path is requested whether or not the libraries are loaded; the result speaks for the
    // libraries alone.
    LComponentGetPath(kFFmpegComponent, path);
    return LFFMPEGManager::Get().HasCore();
}

bool LFFMPEGGetPathDownload(LProcessInterface& job, char* path, bool /*flag*/)
{
    if (LFFMPEGGetPath(path))
        return true;
    // Shared libraries are loaded into this process: they come from Debian's
    // packages only, never from a download.
    const LSystemComponent* component = LComponentFindSystemComponent(kFFmpegComponent);
    char text[512];
    std::snprintf(text, sizeof text,
                  "This file needs the FFmpeg libraries, which are not installed. Install the Debian "
                  "packages %s and open the file again.",
                  component ? component->packages : "ffmpeg");
    job.SetError(text);
    return false;
}

bool LIsFFMPEGEncoderInstalled(AVCodecID codec)
{
    const platform::FFmpegLibrary& ffmpeg = LFFMPEGManager::Get();
    return ffmpeg.avcodec_find_encoder && ffmpeg.avcodec_find_encoder(codec) != nullptr;
}

LFFMPEGAlignedBuffer::~LFFMPEGAlignedBuffer()
{
    std::free(m_data);
}

void LFFMPEGAlignedBuffer::Allocate(uint32_t size)
{
    std::free(m_data);
    m_size = size;
    // aligned_alloc wants a multiple of the alignment, so the sum is rounded up: 100 bytes need
    // 116 with the spare ones and get 128. Size 0 still gets a block of 16.
    const size_t bytes = (size_t(size) + kSpareBytes + kAlignment - 1) / kAlignment * kAlignment;
    m_data = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, bytes));
}
