// Taps of one track: each keeps its own place, however their reads interleave.
#include "DJSharedTrack.h"
#include "support/DeckTestKit.h"

namespace {

constexpr int kTrackFrames = 50000;

// The index source's frame f holds f on the left and -f on the right.
std::vector<int> Expected(int from, int frames, int end)
{
    // Starting from zeros means that frames before 0 or from "end" onwards are expected to be
    // silent without further work.
    std::vector<int> out(size_t(frames) * 2, 0);
    for (int i = 0; i < frames; ++i) {
        // Widened before adding, since a start close to kEndlessFrame plus i could overflow an
        // int.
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
    // The test keeps its own place for each tap and moves only the one that reads. If a read by
    // one tap disturbed the other, the next comparison would show it, because each sample value
    // names its frame.
    int atA = 1000, atB = 30000;
    for (const Step& step : steps) {
        LSoundSource& tap = step.tapA ? a : b;
        int& at = step.tapA ? atA : atB;
        // Filled with -1 so that samples the read fails to write do not pass for silence.
        std::vector<int> got(size_t(step.frames) * 2, -1);
        tap.Read(got.data(), step.frames);
        EXPECT_EQ(Expected(at, step.frames, kTrackFrames), got) << "tap " << (step.tapA ? "A" : "B") << " at " << at;
        at += step.frames;
        EXPECT_EQ(at, tap.GetPositionSample());
    }
}

TEST(SharedTrack, ReadsOutsideTheTrackAreSilentAndTheTapOutlivesTheDeck)
{
    // Declared outside the block so that it is still there when the shared pointer goes. The tap
    // must keep the track alive by itself for the reads below to work.
    LSoundSource tap;
    {
        const auto shared = DJSharedTrack::Share(MakeIndexSource(kTrackFrames));
        tap = shared->OpenTap();
    }
    // The first place gives 300 silent frames and then frames 0 to 99. The second gives the last
    // 100 frames and then 300 silent ones. The third is silent throughout, and its position moves
    // only 10 frames, to kEndlessFrame, though the whole buffer is still filled.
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
    // The tap has to carry the track's own status, so that whoever opens it learns why it cannot
    // play.
    const auto shared = DJSharedTrack::Share(LSoundSource(kSoundStatusCannotOpen));
    EXPECT_EQ(kSoundStatusCannotOpen, shared->OpenTap().GetStatus());
}

}  // namespace

namespace {

// The index source, counting the seeks that reach it.
class SeekCountingIndex : public LSoundSourceBase {
public:
    explicit SeekCountingIndex(int frames) : LSoundSourceBase(44100, 2, kPeakCeiling16Bit), end(frames) {}
    // Reading past the end yields silence and still moves the position, as the taps are expected
    // to do.
    void Read(int* buffer, int frames) override
    {
        const std::vector<int> values = Expected(position, frames, end);
        std::copy(values.begin(), values.end(), buffer);
        position += frames;
    }
    int GetPositionSample() const override { return position; }
    int GetEndSample() const override { return end; }
    void Seek(int frame) override
    {
        position = frame;
        ++seeks;
    }
    int position = 0;
    int seeks = 0;
    int end;
};

} // namespace

TEST(SharedTrack, ATapSoughtBackIntoRecentAudioReadsItAgainWithoutSeekingTheTrack)
{
    // kRecentSamples counts single samples, and a stereo frame takes two, so half of it is the
    // number of frames kept.
    const int kept = DJSharedTrack::kRecentSamples / 2;
    struct Case {
        const char* what;
        int back;
        bool seeks;
    };
    const Case cases[] = {
        {"a resync's seek back", 3000, false},
        {"all that is kept", kept, false},
        {"further than kept", kept + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The raw pointer stays beside the source so that the test can read the seek count while
        // the track is shared.
        auto* track = new SeekCountingIndex(3 * kept);
        const auto shared = DJSharedTrack::Share(LSoundSource(track));
        LSoundSource tap = shared->OpenTap();
        // Reading 5000 frames more than are kept means the earliest ones have already been
        // dropped. One frame further back than kept is then frame 4999, a valid place that only
        // the track can supply.
        const int readTo = kept + 5000;
        std::vector<int> got(size_t(readTo) * 2);
        tap.Read(got.data(), readTo);
        // Noted after the first read, so that a seek made to begin reading does not count against
        // the case.
        const int seeksBefore = track->seeks;
        tap.Seek(readTo - c.back);
        // The read runs 100 frames past the point reached before, so kept audio and new audio must
        // join without a gap. Going from one to the other must not cost a seek either.
        got.assign(size_t(c.back + 100) * 2, -1);
        tap.Read(got.data(), c.back + 100);
        EXPECT_EQ(Expected(readTo - c.back, c.back + 100, 3 * kept), got);
        EXPECT_EQ(track->seeks - seeksBefore, c.seeks ? 1 : 0);
    }
}
