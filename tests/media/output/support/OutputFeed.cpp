#include "OutputFeed.h"

#include <cmath>

namespace muxtest {

MovingPicture::MovingPicture(int width, int height)
    : m_width(width), m_height(height), m_luma(size_t(width * height)), m_chroma(size_t(width * height / 4))
{
}

LEncoderPicture MovingPicture::Frame(int i, int64_t ms)
{
    for (int r = 0; r < m_height; ++r)
        for (int c = 0; c < m_width; ++c)
            m_luma[size_t(r * m_width + c)] = static_cast<unsigned char>(16 + (3 * r + c + 5 * i) % 200);
    for (size_t k = 0; k < m_chroma.size(); ++k)
        m_chroma[k] = static_cast<unsigned char>(100 + (k + size_t(i)) % 50);
    LEncoderPicture p;
    p.planes[0] = m_luma.data();
    p.planes[1] = p.planes[2] = m_chroma.data();
    p.strides[0] = m_width;
    p.strides[1] = p.strides[2] = m_width / 2;
    p.width = m_width;
    p.height = m_height;
    p.timeMs = ms;
    return p;
}

LEncoderVideoFormat EncoderFormat(int width, int height, double fps, LAspectRatio aspect)
{
    LEncoderVideoFormat f;
    f.width = width;
    f.height = height;
    f.framerate = fps;
    f.aspect = aspect;
    return f;
}

std::vector<int> Tone(int sampleRate, int channels, int frames)
{
    std::vector<int> samples(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] =
                static_cast<int>(std::lround(262144.0 * std::sin(2 * M_PI * 440.0 * f / sampleRate)));
    return samples;
}

std::vector<std::string> TopLevelBoxes(const std::vector<unsigned char>& file)
{
    std::vector<std::string> boxes;
    size_t at = 0;
    while (at + 8 <= file.size()) {
        uint64_t size = uint64_t(file[at]) << 24 | uint64_t(file[at + 1]) << 16 | uint64_t(file[at + 2]) << 8 |
                        uint64_t(file[at + 3]);
        boxes.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = size << 8 | file[at + 8 + size_t(i)];
        }
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

} // namespace muxtest
