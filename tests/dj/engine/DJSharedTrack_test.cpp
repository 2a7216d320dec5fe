// Taps of one track: each keeps its own place, however their reads interleave.
#include "DJSharedTrack.h"
#include "support/DeckTestKit.h"

namespace {

constexpr int kTrackFrames = 50000;

// The index source's frame f holds f on the left and -f on the right.
std::vector<int> Expected(int from, int frames, int end)
{
    std::vector<int> out(size_t(frames) * 2, 0);
    for (int i = 0; i < frames; ++i) {
        const long long f = (long long)from + i;
        if (f >= 0 && f < end) {
            out[2 * size_t(i)] = int(f);
            out[2 * size_t(i) + 1] = -int(f);
        }
    }
    return out;
}

TEST(SharedTrack, EachTapReadsFromItsOwnPlaceHoweverReadsInterleave)
{
    const auto shared = DJSharedTrack::Share(MakeIndexSource(kTrackFrames));
    LSoundSource a = shared->OpenTap();
    LSoundSource b = shared->OpenTap();
    EXPECT_EQ(kTrackFrames, a.GetEndSample());
    EXPECT_EQ(2, a.GetChannels());
    a.Seek(1000);
    b.Seek(30000);
    struct Step {
        bool tapA;
        int frames;
    };
    // Block sizes around the turn length, so reads are split in turns too.
    const Step steps[] = {{true, 100},   {false, 5000}, {true, 2048}, {true, 2049},
                          {false, 1},    {true, 7000},  {false, 4096}, {true, 1}};
    int atA = 1000, atB = 30000;
    for (const Step& step : steps) {
        LSoundSource& tap = step.tapA ? a : b;
        int& at = step.tapA ? atA : atB;
        std::vector<int> got(size_t(step.frames) * 2, -1);
        tap.Read(got.data(), step.frames);
        EXPECT_EQ(Expected(at, step.frames, kTrackFrames), got) << "tap " << (step.tapA ? "A" : "B") << " at " << at;
        at += step.frames;
        EXPECT_EQ(at, tap.GetPositionSample());
    }
}

TEST(SharedTrack, ReadsOutsideTheTrackAreSilentAndTheTapOutlivesTheDeck)
{
    LSoundSource tap;
    {
        const auto shared = DJSharedTrack::Share(MakeIndexSource(kTrackFrames));
        tap = shared->OpenTap();
    }
    const int places[] = {-300, kTrackFrames - 100, kEndlessFrame - 10};
    for (int at : places) {
        SCOPED_TRACE(at);
        tap.Seek(at);
        std::vector<int> got(2 * 400, -1);
        tap.Read(got.data(), 400);
        const long long end = std::min<long long>((long long)at + 400, kEndlessFrame);
        EXPECT_EQ(int(end), tap.GetPositionSample());
        EXPECT_EQ(Expected(at, 400, kTrackFrames), got);
    }
}

TEST(SharedTrack, ATapOfATrackInErrorIsInError)
{
    const auto shared = DJSharedTrack::Share(LSoundSource(kSoundStatusCannotOpen));
    EXPECT_EQ(kSoundStatusCannotOpen, shared->OpenTap().GetStatus());
}

}  // namespace
