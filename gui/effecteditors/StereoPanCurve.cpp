#include "StereoPanCurve.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LSPPan.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace StereoPanCurve {

const char* const kPresetNames[kPresetCount] = {
    "Select Preset",
    "Slowly Pan from Left to Right",
    "Slowly Pan from Right to Left",
    "Quickly Pan from Left to Right",
    "Quickly Pan from Right to Left",
    "Pan Everything Left",
    "Pan Everything Right",
};

int LengthMs(int endFrame, int rate)
{
    if (rate <= 0 || endFrame <= 0)
        return 0;
    return int(int64_t(endFrame) / rate * 1000 + int64_t(endFrame) % rate * 1000 / rate);
}

int FadeDistance(int endFrame, int rate, int width)
{
    const int half = width / 2;
    const int ms = LengthMs(endFrame, rate);
    if (ms <= 0)
        return half;
    const int d = int(uint16_t(int64_t(3000) * width / ms));
    if (d == 0)
        return 1;
    return d > half ? half : d;
}

LPointList PresetPoints(int index, int width, int height, int d)
{
    LPointList list = LPointList::Empty();
    auto put = [&list](std::initializer_list<std::pair<int, int>> points) {
        for (const auto& [x, y] : points)
            list.points[list.count++] = { uint16_t(x), uint16_t(y) };
    };
    const int w = width, h = height;
    switch (index) {
    case 0: put({ { 0, h / 2 }, { w, h / 2 } }); break;
    case 1: put({ { 0, 0 }, { w, h } }); break;
    case 2: put({ { 0, h }, { w, 0 } }); break;
    case 3: put({ { 0, 0 }, { d, h }, { w, h } }); break;
    case 4: put({ { 0, h }, { d, 0 }, { w, 0 } }); break;
    case 5: put({ { 0, 0 }, { w, 0 } }); break;
    case 6: put({ { 0, h }, { w, h } }); break;
    default: break;
    }
    return list;
}

int FindBuiltInPreset(const LPointList& curve, int width, int height, int d)
{
    for (int i = 0; i < kPresetCount; ++i)
        if (curve == PresetPoints(i, width, height, d))
            return i;
    return -1;
}

signed char PanOf(int y, int height)
{
    if (height <= 0)
        return 0;
    return static_cast<signed char>(int(1.0 / height * y * 200.0 - 100.0));
}

void FillFadePoints(const LPointList& curve, int width, int height, int endFrame, LList<LPanPoint>& points)
{
    points.Clear();
    if (endFrame <= 0 || width <= 0)
        return;
    const uint32_t n = std::min(curve.count, LPointList::kMaxPoints);
    for (uint32_t i = 0; i < n; ++i) {
        const int position = int(double(curve.points[i].x) / width * endFrame);
        points.Append(new LPanPoint(position, PanOf(curve.points[i].y, height)));
    }
}

LSoundSource OpenPanned(const LPointList& curve, int width, int height, LSoundSource& source)
{
    LList<LPanPoint> points;
    FillFadePoints(curve, width, height, source.GetEndSample(), points);
    LSPPan pan(points);
    return pan.OpenSource(source);
}

std::string FilePath()
{
    char folder[260] = {};
    LFile::GetUserDataFolder(folder);
    return std::string(folder) + "/stereopan.dat";
}

void Load(const char* path, LPointList& curve)
{
    curve.count = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::flock(fd, LOCK_SH);
        unsigned char bytes[1 + 4 * 255];
        size_t have = 0;
        for (;;) {
            const ssize_t got = ::read(fd, bytes + have, sizeof bytes - have);
            if (got <= 0)
                break;
            have += size_t(got);
            if (have == sizeof bytes)
                break;
        }
        ::flock(fd, LOCK_UN);
        ::close(fd);
        if (have >= 1) {
            const size_t whole = (have - 1) / 4;
            const uint32_t n = uint32_t(std::min<size_t>({ size_t(bytes[0]), whole, LPointList::kMaxPoints }));
            for (uint32_t i = 0; i < n; ++i) {
                const unsigned char* p = bytes + 1 + 4 * i;
                curve.points[i] = { uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8) };
            }
            curve.count = n;
            curve.Validate();
        }
    }
    if (curve.count == 0) {
        curve.count = 2;
        curve.points[0] = { 0, uint16_t(curve.extentHeight / 2) };
        curve.points[1] = { curve.extentWidth, uint16_t(curve.extentHeight / 2) };
    }
}

bool Save(const char* path, const LPointList& curve)
{
    const uint32_t n = std::min(curve.count, LPointList::kMaxPoints);
    unsigned char bytes[1 + 4 * LPointList::kMaxPoints];
    bytes[0] = static_cast<unsigned char>(n);
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char* p = bytes + 1 + 4 * i;
        p[0] = uint8_t(curve.points[i].x);
        p[1] = uint8_t(curve.points[i].x >> 8);
        p[2] = uint8_t(curve.points[i].y);
        p[3] = uint8_t(curve.points[i].y >> 8);
    }
    return LAtomicFileWriter::WriteWholeFile(path, bytes, 1 + 4 * n);
}

} // namespace StereoPanCurve
