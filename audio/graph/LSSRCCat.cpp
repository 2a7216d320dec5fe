/*
 * Joins a list of sources into one stream at a fixed rate and channel count, with silence for
 * entries in error. Read takes frames from the open entry and moves on through OpenNextEntry when
 * it runs out, so one call can span several entries. The position counts frames of the whole
 * stream, while the open source keeps its own from 0. No entry start is stored, so Seek walks the
 * list again and GetEndSample adds up what is still to come.
 */
#include "LSSRCCat.h"

#include "LSPConvertSourceRateChannels.h"

#include <algorithm>
#include <cstdint>

namespace {

// An empty list, or one whose entries are all in error, gets the 16-bit ceiling.
int LargestCeiling(const std::vector<LSoundSourceCatEntry>& entries)
{
    int ceiling = kPeakCeiling16Bit;
    for (const LSoundSourceCatEntry& entry : entries)
        if (!entry.source.Error())
            ceiling = std::max(ceiling, entry.source.GetPeakCeiling());
    return ceiling;
}

} // namespace

// The ceiling comes from the parameter, as the base class is built before the entries member
// exists.
LSSRCCat::LSSRCCat(const std::vector<LSoundSourceCatEntry>& list, int rate, unsigned char channelCount)
    : LSoundSourceBase(rate, channelCount, LargestCeiling(list)), entries(list)
{
    OpenNextEntry();
}

// Whole seconds and the rest are converted apart to keep the products small: 60000 ms times 44100
// would pass the int range. 1500 ms at 44100 Hz gives 44100 + 22050 = 66150 frames.
int LSSRCCat::GapFrames(int milliseconds) const
{
    return sampleRate * (milliseconds / kMillisecondsPerSecond) +
           sampleRate * (milliseconds % kMillisecondsPerSecond) / kMillisecondsPerSecond;
}

bool LSSRCCat::OpenNextEntry()
{
    current.Close();
    silenceLeft = 0;
    if (nextEntry >= entries.size())
        return false;
    const LSoundSourceCatEntry& entry = entries[nextEntry];
    if (entry.source.Error()) {
        silenceLeft = GapFrames(entry.gapMilliseconds);
    } else {
        current = entry.source;
        current.Seek(0);
        LSPConvertSourceRateChannels(sampleRate, channels, current);
    }
    // From here nextEntry is one past the open entry, so loops that start at it see only entries
    // not yet opened.
    ++nextEntry;
    return true;
}

void LSSRCCat::Read(int* buffer, int frames)
{
    int delivered = 0;
    // Before frame 0 this node delivers its own silence.
    if (position < 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, -static_cast<std::int64_t>(position)));
        std::fill(buffer, buffer + static_cast<long>(n) * channels, 0);
        position += n;
        delivered = n;
    }
    while (delivered < frames) {
        int* to = buffer + static_cast<long>(delivered) * channels;
        const int wanted = frames - delivered;
        int n;
        if (current.Error()) {
            n = std::min(wanted, silenceLeft);
            std::fill(to, to + static_cast<long>(n) * channels, 0);
            silenceLeft -= n;
        } else {
            // Taken before the read, which moves the source on. The read asks for all wanted
            // frames, but only those before the source's end count: with 300 left of 512 wanted,
            // the next entry or the closing zeros overwrite from frame 300 on.
            const std::int64_t left = static_cast<std::int64_t>(current.GetEndSample()) - current.GetPositionSample();
            current.Read(to, wanted);
            n = static_cast<int>(std::clamp<std::int64_t>(left, 0, wanted));
        }
        position += n;
        delivered += n;
        if (delivered == frames)
            return;
        // After the last entry the rest is zeros, and position still advances by it.
        if (nextEntry >= entries.size()) {
            const int rest = frames - delivered;
            std::fill(buffer + static_cast<long>(delivered) * channels, buffer + static_cast<long>(frames) * channels, 0);
            position += rest;
            return;
        }
        OpenNextEntry();
    }
}

// Leaves current and silenceLeft as they are; the OpenNextEntry call that follows in Seek resets
// them.
void LSSRCCat::Restart()
{
    nextEntry = 0;
    position = 0;
}

void LSSRCCat::Seek(int frame)
{
    Restart();
    if (frame < 0) {
        OpenNextEntry();
        position = frame;
        return;
    }
    while (OpenNextEntry()) {
        const int length = current.Error() ? silenceLeft : current.GetEndSample();
        const std::int64_t distance = static_cast<std::int64_t>(frame) - position;
        // During the walk position is the start of the open entry. With entries of 1000 and 500
        // frames, frame 1200 passes the first and seeks the second to 200. Frame 1000 stays at the
        // end of the first, and the next Read moves on from there.
        if (distance <= length) {
            if (current.Error())
                silenceLeft -= static_cast<int>(distance);
            else
                current.Seek(static_cast<int>(distance));
            position = frame;
            return;
        }
        position += length;
    }
    // Beyond the last entry.
    current.Close();
    silenceLeft = sampleRate;
    position = frame;
}

int LSSRCCat::GetEndSample() const
{
    std::int64_t end = position;
    end += current.Error() ? silenceLeft
                           : static_cast<std::int64_t>(current.GetEndSample()) - current.GetPositionSample();
    for (size_t i = nextEntry; i < entries.size(); ++i) {
        const LSoundSourceCatEntry& entry = entries[i];
        if (entry.source.Error()) {
            end += GapFrames(entry.gapMilliseconds);
            continue;
        }
        // Opening an entry seeks it to 0, so its whole length counts, at this node's
        // rate as it will be converted then.
        end += static_cast<std::int64_t>(entry.source.GetEndSample()) * sampleRate / entry.source.GetSampleRate();
    }
    // The sum is kept in 64 bits so that long entries reach this cap instead of wrapping.
    return static_cast<int>(std::min<std::int64_t>(end, kEndlessFrame));
}

bool LSSRCCat::IsStreaming() const
{
    if (!current.Error() && current.IsStreaming())
        return true;
    for (size_t i = nextEntry; i < entries.size(); ++i)
        if (!entries[i].source.Error() && entries[i].source.IsStreaming())
            return true;
    return false;
}

void LSSRCCat::WaitForStreamingData(int milliseconds)
{
    if (!current.Error())
        current.WaitForStreamingData(milliseconds);
    // Only the first playable entry after the current one is waited for, with the same time limit
    // again.
    for (size_t i = nextEntry; i < entries.size(); ++i) {
        if (!entries[i].source.Error()) {
            entries[i].source.WaitForStreamingData(milliseconds);
            return;
        }
    }
}
