// An hour of input through each delay and modulation effect: ten minutes of a loud
// tone, then silence. Nothing may wrap or saturate, the tails must die out to
// silence, and silence must cost no more than sound (no crawling through
// subnormal numbers). A rate of 2 kHz keeps the hour quick.
#include "EffectRun.h"
#include "LSPChorus.h"
#include "LSPDoppler.h"
#include "LSPEcho.h"
#include "LSPFlanger.h"
#include "LSPReverb3.h"
#include "LSPTremolo.h"
#include "LSPVibrato.h"
#include "LSPWahwah.h"
#include "LSRCTremolo.h"
#include "LSRCVibrato.h"
#include "LSRCWahwah.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kRate = 2000;
constexpr int kChannels = 2;
constexpr int kMinuteFrames = 60 * kRate;
constexpr int kHourFrames = 60 * kMinuteFrames;
constexpr int kLoudFrames = 10 * kMinuteFrames;
constexpr int kBlockFrames = 8192;

// A 100 Hz tone at half of full scale for the loud part, then zeros; endless.
class ToneThenSilence : public LSoundSourceBase {
public:
    ToneThenSilence() : LSoundSourceBase(kRate, kChannels, 0x200000)
    {
        // One period of 20 values is computed once and then repeated by index, so the tone does
        // not drift over the hour.
        for (int i = 0; i < kPeriod; ++i)
            period[i] = static_cast<int>(262144.0 * std::sin(6.283185307179586 * i / kPeriod));
    }
    void Read(int* buffer, int frames) override
    {
        for (int f = 0; f < frames; ++f, ++position) {
            // The test for position >= 0 matters after a seek before the start, where the
            // remainder would be negative and index outside the table.
            const int v = position >= 0 && position < kLoudFrames ? period[position % kPeriod] : 0;
            buffer[2 * f] = v;
            buffer[2 * f + 1] = -v / 2;
        }
    }
    int GetPositionSample() const override { return static_cast<int>(position); }
    // With no end in sight, an effect keeps being fed zeros, so its tail is left to die out by
    // itself.
    int GetEndSample() const override { return kEndlessFrame; }
    void Seek(int frame) override { position = frame; }

private:
    static constexpr int kPeriod = kRate / 100;
    int period[kPeriod];
    long position = 0;
};

struct Row {
    const char* name;
    // Makes a new effect at each call; the caller owns it.
    std::function<LSoundProcess*()> make;
    int tail;  // largest magnitude allowed in the last minute
};

class LongRun : public testing::TestWithParam<Row> {};

// The processor time of this thread alone: what other programs on a busy
// machine take does not count against the effect.
std::chrono::nanoseconds ThreadCPUTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_P(LongRun, AnHourStaysInRangeDiesOutAndSilenceCostsNoMore)
{
    // Declared before the sources and so destroyed after them: the stage opened from the effect
    // never outlives it.
    std::unique_ptr<LSoundProcess> effect(GetParam().make());
    LSoundSource upstream(new ToneThenSilence);
    LSoundSource stage = effect->OpenSource(upstream);
    std::vector<int> buffer(static_cast<std::size_t>(kBlockFrames) * kChannels);
    long largest = 0;
    long lastMinuteLargest = 0;
    std::chrono::nanoseconds loudTime{0};
    std::chrono::nanoseconds silentTime{0};
    for (long done = 0; done < kHourFrames;) {
        const int n = static_cast<int>(std::min<long>(kBlockFrames, kHourFrames - done));
        const auto start = ThreadCPUTime();
        stage.Read(buffer.data(), n);
        const auto spent = ThreadCPUTime() - start;
        // Minutes 1 to 6 lie wholly in the loud part and skip the start. The silent window is also
        // five minutes long, so the two sums cover about the same number of frames and can be
        // compared directly.
        if (done >= kMinuteFrames && done < 6L * kMinuteFrames)
            loudTime += spent;
        // The tone stopped at minute 10, so by now a decaying tail has had 44 minutes to shrink
        // into the subnormal range.
        if (done >= 54L * kMinuteFrames && done < 59L * kMinuteFrames)
            silentTime += spent;
        for (int i = 0; i < n * kChannels; ++i) {
            const long v = std::labs(buffer[i]);
            largest = std::max(largest, v);
            // A block counts by its first frame. The block that straddles minute 59 is left out,
            // so the check really begins at frame 7086080, about three seconds into the last
            // minute.
            if (done >= kHourFrames - kMinuteFrames)
                lastMinuteLargest = std::max(lastMinuteLargest, v);
        }
        done += n;
    }
    // The limit is 512 times the tone's peak of 262144, which leaves room for feedback to build
    // up, while a value that wrapped or stuck near the 32-bit limit would be far above it.
    EXPECT_LT(largest, 1L << 27) << GetParam().name;
    EXPECT_LE(lastMinuteLargest, GetParam().tail) << GetParam().name;
    // The fixed 50 ms keep a very cheap effect, whose times are tiny, from failing on timer noise
    // alone.
    EXPECT_LE(silentTime.count(), 3 * loudTime.count() + 50000000) << GetParam().name;
}

// A tail of 0 demands exact silence in the checked part of the last minute, not just a very quiet
// rest.
INSTANTIATE_TEST_SUITE_P(
    Effects, LongRun,
    testing::Values(Row{"Echo", [] { return new LSPEcho(99, 100); }, 0},
                    Row{"Reverb", [] { return new LSPReverb3(4000, 0, 6, 0); }, 0},
                    Row{"Flanger", [] { return new LSPFlanger(5, 10.0, 100, 100); }, 0},
                    Row{"Chorus", [] { return new LSPChorus(100, 2.0, 30, 100); }, 0},
                    Row{"Tremolo", [] { return new LSPTremolo(15.0, 100); }, 0},
                    Row{"Vibrato", [] { return new LSPVibrato(1.0, 0.9); }, 0},
                    Row{"Wahwah", [] { return new LSPWahwah(100, 100, 300, 0.001); }, 0},
                    Row{"Doppler", [] { return new LSPDoppler(277.0, 50, 1, true); }, 0}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(LongRunCounters, FrameCountersCountTheWholeHour)
{
    LSPTremolo tremolo;
    LSPVibrato vibrato;
    LSPWahwah wah;
    for (LSoundProcess* effect : std::initializer_list<LSoundProcess*>{&tremolo, &vibrato, &wah}) {
        LSoundSource upstream(new ToneThenSilence);
        LSoundSource stage = effect->OpenSource(upstream);
        std::vector<int> buffer(static_cast<std::size_t>(kBlockFrames) * kChannels);
        // Two hours are read, always in whole blocks, so the last block runs past the mark.
        for (long done = 0; done < 2L * kHourFrames; done += kBlockFrames)
            stage.Read(buffer.data(), kBlockFrames);
        // Rounded up to whole blocks like the loop above: 14400000 frames take 1758 blocks, which
        // makes 14401536.
        const std::uint64_t expected = (2ull * kHourFrames + kBlockFrames - 1) / kBlockFrames * kBlockFrames;
        std::uint64_t counted = 0;
        // At most one of the three casts is meant to match the stage. If none does, counted stays
        // 0 and the comparison fails.
        if (auto* t = dynamic_cast<LSRCTremolo*>(stage.Get()))
            counted = t->GetFrameCounter();
        if (auto* v = dynamic_cast<LSRCVibrato*>(stage.Get()))
            counted = v->GetFrameCounter();
        if (auto* w = dynamic_cast<LSRCWahwah*>(stage.Get()))
            counted = w->GetFrameCounter();
        EXPECT_EQ(counted, expected);
    }
}

} // namespace
