// Where the music of a track begins: the first window whose energy more than
// doubles the energy of the window before it.
#include "DJDeck.h"

#include "LBufferLevels.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int kWindowFrames = 2048;
constexpr int kHopFrames = 1024;
}  // namespace

int FindFirstSound(LSoundSource& source)
{
    const int remembered = source.GetPositionSample();
    const unsigned char channels = source.GetChannels();
    std::vector<int> window(size_t(kWindowFrames) * channels);
    source.Seek(0);
    const int end = source.GetEndSample();

    int n = std::clamp(end, 0, kWindowFrames);
    source.Read(window.data(), n);
    unsigned long long reference = GetBufferMeanSquare(window.data(), n, channels);
    source.Seek(0);

    int found = 0;
    if (end > kHopFrames) {
        for (;;) {
            int p = source.GetPositionSample();
            n = std::min(end - p, kWindowFrames);
            source.Read(window.data(), n);
            p += kHopFrames;
            source.Seek(p);
            const unsigned long long e = GetBufferMeanSquare(window.data(), n, channels);
            // Compared without wrapping: twice a large reference must stay large.
            const bool loud = reference == 0 ? e != 0 : e > 2 * reference;
            if (loud) {
                found = p;
                break;
            }
            if (p >= end)
                break;
            reference = e;
        }
    }
    source.Seek(remembered);
    return found;
}
