#pragma once
// Video fixtures made by the ffmpeg program at test time, the program's own
// decoding of them as raw pictures, and opening a file's video the way the
// video file facade does.

#include "LFFMPEGManager.h"
#include "LFFMPEGSourceManager.h"
#include "LVideoSource.h"
#include "support/FormatFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace videotest {

using fixtures::Bytes;

// ffmpeg with the given arguments, the output path last; empty on failure.
inline std::string MakeVideo(const fixtures::ScratchFolder& scratch, const std::string& name,
                             std::vector<std::string> args)
{
    const std::string path = scratch.Path(name);
    args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    args.push_back(path);
    return fixtures::RunProgram(args) ? path : std::string();
}

// The program's decoding of picture `index` in `pixelFormat`, top row first,
// rows without padding.
inline Bytes PeerPicture(const fixtures::ScratchFolder& scratch, const std::string& path, int index,
                         const std::string& pixelFormat)
{
    const std::string out = scratch.Path("peer-" + std::to_string(index) + "-" + pixelFormat + ".raw");
    if (!fixtures::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-vf",
                               "select=eq(n\\," + std::to_string(index) + ")", "-vframes", "1", "-f", "rawvideo",
                               "-pix_fmt", pixelFormat, out}))
        return {};
    return fixtures::ReadBytes(out);
}

// While it lives, media input sees an FFmpeg whose libswscale is missing.
class HiddenSwscale {
public:
    HiddenSwscale() : m_library((LoadProcessTable(), Sonames())) { LFFMPEGManager::SetLibraryForTest(&m_library); }
    ~HiddenSwscale() { LFFMPEGManager::SetLibraryForTest(nullptr); }
    HiddenSwscale(const HiddenSwscale&) = delete;
    HiddenSwscale& operator=(const HiddenSwscale&) = delete;

private:
    using Library = platform::FFmpegLibrary;
    // The process's table stays loaded, so closing this one's libraries
    // unloads nothing (their dependencies' start-up allocations stay owned).
    static void LoadProcessTable() { Library::Get(); }
    static const Library::Soname (&Sonames())[Library::kLibraryCount]
    {
        static Library::Soname sonames[Library::kLibraryCount];
        for (int i = 0; i < Library::kLibraryCount; ++i)
            sonames[i] = Library::kDebianSonames[i];
        sonames[Library::kSwScale] = {"libvorn-missing-swscale.so.1", 1};
        return sonames;
    }
    Library m_library;
};

struct OpenedVideo {
    std::shared_ptr<LFFMPEGSourceManager> manager;
    LVideoSource source;
    bool initialised = false;
};

// Open, GetVideoSource and Init, in the facade's order.
inline OpenedVideo OpenVideo(const std::string& path)
{
    OpenedVideo opened;
    opened.manager = std::make_shared<LFFMPEGSourceManager>();
    if (!opened.manager->Open(path.c_str()))
        return opened;
    opened.source = opened.manager->GetVideoSource();
    if (!opened.source.Error())
        opened.initialised = opened.manager->Init();
    return opened;
}

// The visible bytes of rows of one plane, top row first.
inline Bytes PlaneRows(const uint8_t* first, long stride, int rowBytes, int rows, bool bottomUp)
{
    Bytes bytes;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = first + (bottomUp ? rows - 1 - y : y) * stride;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

// Packed pixels of an image buffer as the program writes raw pictures.
inline Bytes PackedPixels(const LImageBuffer& image, int bytesPerPixel)
{
    const LImageFormat& f = image.GetFormat();
    return PlaneRows(image.GetPlaneData(0), long(f.stride), f.width * bytesPerPixel, f.height, f.bottomUp);
}

// The three planes of a 4:2:0 buffer, as the program writes yuv420p.
inline Bytes PlanarPixels(const LImageBuffer& image)
{
    const LImageFormat& f = image.GetFormat();
    Bytes bytes = PlaneRows(image.GetPlaneData(0), long(f.stride), f.width, f.height, false);
    const int cw = (f.width + 1) / 2;
    const int ch = (f.height + 1) / 2;
    Bytes u = PlaneRows(image.GetPlaneData(1), long(f.strideU), cw, ch, false);
    Bytes v = PlaneRows(image.GetPlaneData(2), long(f.strideV), cw, ch, false);
    bytes.insert(bytes.end(), u.begin(), u.end());
    bytes.insert(bytes.end(), v.begin(), v.end());
    return bytes;
}

inline int MaxDifference(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

} // namespace videotest
