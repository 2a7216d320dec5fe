// Beat detection on generated tracks: kick patterns with hi-hats and bass,
// click tracks and drum patterns at tempos from 70 to 180 BPM (fractional ones
// too), with swing and intros of silence, must come out within 0.05 BPM with
// the first beat on the click or kick; the short-track rule, refused sources,
// stops, the band filters' responses, the transform arithmetic and the
// report lines.
#include "LBPMBandFilters.h"
#include "LBeatDetection.h"
#include "LProcessInterfaceVoid.h"
#include "LSPFilterIIRBiquad.h"
#include "LSoundSourceBase.h"
#include "support/BeatTracks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using beattracks::MakeTrack;
using beattracks::MemorySource;
using beattracks::Track;

LProcessResult Detect(const LSoundSource& source, LProcessSoundSourceBPMDetectionData& record)
{
    record.source = source;
    LProcessInterfaceVoid job;
    return Process(job, record);
}

TEST(LBeatDetection, GeneratedTracksWithinAFiftiethOfABeatPerMinute)
{
    const std::vector<Track> tracks = beattracks::GeneratedSet();
    for (const Track& t : tracks) {
        SCOPED_TRACE(testing::Message() << t.bpm << " BPM, intro " << t.intro << " s");
        LProcessSoundSourceBPMDetectionData record;
        ASSERT_EQ(kProcessDone, Detect(MakeTrack(t), record));
        const double tempo = t.octave && record.bpm > 1.5 * t.bpm ? 2 * t.bpm : t.bpm;
        EXPECT_NEAR(record.bpm, tempo, 0.05);
        EXPECT_EQ(record.sampleRate, t.rate);
        const int period = int(1.0 / record.bpm * 60 * t.rate);
        const long first = std::lround(t.intro * t.rate) % period;
        long distance = std::labs(first - record.offset);
        distance = std::min(distance, period - distance);
        EXPECT_LE(distance, int(0.01 * t.rate)) << "offset " << record.offset << " expected " << first;
        EXPECT_GE(record.offset, 0);
        EXPECT_LT(record.offset, period);
        EXPECT_DOUBLE_EQ(record.progress.load(), 1.0);
    }
}

TEST(LBeatDetection, OnsetsTempoAndFirstBeatStayExactlyWhatTheyWere)
{
    // Checksums of every onset (band, frame, position, strength to the last bit) and of
    // the tempo and first beat found, from the detector before its filters and onset
    // signal were made cheaper: the faster forms must find the same, bit for bit.
    struct Case {
        Track track;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        {{120, 30, 0, 0}, 0x9150d2b86605e8d0ull},
        {{85.5, 30, 0, 0.2, true}, 0x12227520895ed3f5ull},
        {{140, 30, 0.5, 0.3}, 0xd36443178f643f6cull},
        {{179.9, 30, 0.1, 0}, 0x5fba28e676dcbaeaull},
    };
    for (const Case& c : cases) {
        LProcessSoundSourceBPMDetectionData record;
        ASSERT_EQ(kProcessDone, Detect(MakeTrack(c.track), record));
        std::uint64_t hash = 14695981039346656037ull;
        const auto add = [&hash](std::uint64_t value) {
            for (int b = 0; b < 8; ++b) {
                hash ^= (value >> (8 * b)) & 0xFF;
                hash *= 1099511628211ull;
            }
        };
        for (const LBeat* beat = record.beats.GetFirst(); beat; beat = beat->next) {
            add(static_cast<std::uint64_t>(beat->band));
            add(static_cast<std::uint64_t>(beat->frame));
            add(static_cast<std::uint64_t>(beat->position));
            add(std::bit_cast<std::uint64_t>(beat->strength));
        }
        add(std::bit_cast<std::uint64_t>(record.bpm));
        add(static_cast<std::uint64_t>(record.offset));
        EXPECT_EQ(hash, c.checksum) << c.track.bpm << " BPM: 0x" << std::hex << hash;
    }
}

TEST(LBeatDetection, SilenceAndShortTracks)
{
    LProcessSoundSourceBPMDetectionData record;
    EXPECT_EQ(kProcessFailed, Detect(LSoundSource(new MemorySource(std::vector<int>(3 * 44100), 44100, 1)), record));
    EXPECT_EQ(record.bpm, 1.0);
    EXPECT_EQ(kProcessDone, Detect(LSoundSource(new MemorySource(std::vector<int>(44100), 44100, 1)), record));
    EXPECT_DOUBLE_EQ(record.bpm, 60.0);
    // Nothing to analyse: an empty track, a rate too low for a hop, a source in error.
    EXPECT_EQ(kProcessFailed, Detect(LSoundSource(new MemorySource({}, 44100, 1)), record));
    EXPECT_EQ(record.bpm, 1.0);
    EXPECT_EQ(kProcessFailed, Detect(LSoundSource(new MemorySource(std::vector<int>(4000), 2000, 1)), record));
    EXPECT_EQ(kProcessFailed, Detect(LSoundSource(kSoundStatusCannotOpen), record));
}

TEST(LBeatDetection, HopWindowAndBinTempos)
{
    LProcessSoundSourceBPMDetectionData record;
    struct Case {
        int rate, hop, window;
    } cases[] = {{44100, 17, 4403}, {48000, 19, 4788}, {22050, 8, 2200}}; // whole hops of about 100 ms
    for (const Case& c : cases) {
        LBeatDetection d(record, LSoundSource(new MemorySource({}, c.rate, 1)));
        EXPECT_EQ(d.GetHop(), c.hop);
        EXPECT_EQ(d.GetWindow(), c.window);
    }
    LBeatDetection d(record, LSoundSource(new MemorySource({}, 44100, 1)));
    EXPECT_DOUBLE_EQ(d.BinTempo(25, 32768), 118.74928193933823);
    EXPECT_NEAR(d.BinTempo(20, 32768), 95.0, 0.001);
    EXPECT_GT(d.BinTempo(50, 32768), 180);
}

TEST(LBeatDetection, StopsKeepOnlyWholeBands)
{
    struct StopAt : LProcessInterfaceVoid {
        LProcessSoundSourceBPMDetectionData* record;
        double progress;
        bool IsToStop() override { return record->progress.load() >= progress; }
    };
    // During the pass over the track nothing is kept; while onsets are
    // picked, a stop before band 7 keeps bands 0-6.
    struct Case {
        double progress;
        int lastBand;
    } cases[] = {{0.2, -1}, {0.505, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        LProcessSoundSourceBPMDetectionData record;
        StopAt job;
        job.record = &record;
        job.progress = c.progress;
        record.source = MakeTrack({120, 20, 0, 0});
        EXPECT_EQ(kProcessStopped, Process(job, record));
        EXPECT_EQ(record.beats.IsEmpty(), c.lastBand < 0);
        int last = -1;
        for (const LBeat* b = record.beats.GetFirst(); b; b = b->next)
            last = std::max(last, b->band);
        EXPECT_EQ(last, c.lastBand);
    }
}

// Click tracks and drum patterns with hats on the off-beats, slow tempos
// (which detectors like to double) to fast ones and fractional ones: the tempo
// within 0.05 BPM and the first beat on the click within 5 ms, on the kick
// (not the hat) within 10 ms, and on the hat where there is no kick.
TEST(LBeatDetection, TempoAndFirstBeatOfClicksAndDrums)
{
    using beattracks::Beats;
    using beattracks::Pattern;
    const Beats cases[] = {
        {Pattern::Clicks, 70, 0.25},     {Pattern::Clicks, 88.8, 0},   {Pattern::Clicks, 121.1, 1.3},
        {Pattern::Clicks, 150.7, 0.05},  {Pattern::Clicks, 180, 0.6},  {Pattern::Drums, 70, 0.2},
        {Pattern::Drums, 76.5, 1},       {Pattern::Drums, 93.3, 0},    {Pattern::Drums, 121.1, 0.7},
        {Pattern::Drums, 128, 2.1},      {Pattern::Drums, 140, 0.03},  {Pattern::Drums, 174.4, 0.4},
        {Pattern::Drums, 180, 0},        {Pattern::Drums, 126, 0.1, 20, 48000},
        // Nothing low to hold the beat: the best band of the refinement does.
        {Pattern::Hats, 75.2, 0.5},      {Pattern::Hats, 163, 0},
    };
    for (const Beats& t : cases) {
        const bool clicks = t.pattern == Pattern::Clicks;
        SCOPED_TRACE(testing::Message() << (clicks ? "clicks " : "drums ") << t.bpm << " BPM, first beat at "
                                        << t.intro << " s, " << t.rate << " Hz");
        LProcessSoundSourceBPMDetectionData record;
        ASSERT_EQ(kProcessDone, Detect(beattracks::MakeBeats(t), record));
        EXPECT_NEAR(record.bpm, t.bpm, 0.05);
        const double period = 60.0 * t.rate / t.bpm;
        const double first = std::fmod(beattracks::BeatSample(t, 0), period);
        double miss = std::fabs(record.offset - first);
        miss = std::min(miss, period - miss);
        EXPECT_LE(miss / t.rate * 1000, clicks ? 5.0 : 10.0) << "offset " << record.offset << ", first beat at " << first;
        EXPECT_GE(record.offset, 0);
        EXPECT_LT(record.offset, int(1.0 / record.bpm * 60 * t.rate));
    }
}

// The grid through onsets on 600 beats of 21850.3 samples starting at 3000,
// with off-beat onsets and a missing stretch, from guesses a little off in
// tempo and phase: the period within a tenth of a sample, the beat within one.
TEST(LBeatDetection, FitGridFollowsOnsetsFromAGuessSlightlyOff)
{
    const double period = 21850.3, first = 3000;
    std::vector<int> pos;
    std::vector<double> str;
    for (int n = 0; n < 600; ++n) {
        if (n >= 200 && n < 260)
            continue; // a break without beats
        pos.push_back(int(std::lround(first + n * period + (n % 3 - 1) * 17)));
        str.push_back(n % 2 ? 60 : 100);
        pos.push_back(int(std::lround(first + (n + 0.5) * period)));
        str.push_back(30); // off-beat hats
    }
    struct Case {
        double period, beat;
    } guesses[] = {{period * 1.0004, first + 300}, {period * 0.9996, first - 400}, {period, first + 5 * period}};
    for (const Case& g : guesses) {
        SCOPED_TRACE(testing::Message() << g.period << " " << g.beat);
        LBeatDetection::Grid grid{g.period, g.beat};
        ASSERT_TRUE(LBeatDetection::FitGrid(pos.data(), str.data(), pos.size(), grid));
        EXPECT_NEAR(grid.period, period, 0.1);
        const double miss = std::fmod(grid.beat - first + 10 * period, period);
        EXPECT_LE(std::min(miss, period - miss), 1.0);
    }
    // Onsets on one beat only, or none, give no grid.
    LBeatDetection::Grid grid{period, first};
    EXPECT_FALSE(LBeatDetection::FitGrid(pos.data(), str.data(), 1, grid));
    EXPECT_FALSE(LBeatDetection::FitGrid(nullptr, nullptr, 0, grid));
}

TEST(LBeatDetection, ReportLinesKeepEveryPathOnOneLine)
{
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"/music/a b.mp3", "128.000000 441 44100 /music/a b.mp3\n"},
        {"/music/two\nlines.wav", "128.000000 441 44100 /music/two\\nlines.wav\n"},
        {"/music/back\\slash\r\t.wav", "128.000000 441 44100 /music/back\\\\slash\\r\\t.wav\n"},
        {"", "128.000000 441 44100 \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBPMLine(128, 441, 44100, c.path), c.line);
}

// The gain of a band filter for a sine, measured after it settles.
double FilterGain(int band, double freq)
{
    const double (*tables[])[5] = {iir_biquads_80, iir_biquads_80to160, iir_biquads_320to640, iir_biquads_8000};
    const int sections[] = {2, 4, 4, 2};
    const double gains[] = {kBPMBandGain80, iir_biquads_g_80to160, iir_biquads_g_320to640, iir_biquads_g_8000};
    const int n = 44100;
    std::vector<int> sine(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        sine[size_t(i)] = int(std::lround(std::sin(2 * M_PI * freq * i / 44100) * 0x7FFF0));
    LSoundSource source(new MemorySource(sine, 44100, 1));
    LSPFilterIIRBiquad filter(sections[band], tables[band], gains[band]);
    const LSoundSource out = filter.OpenSource(source);
    std::vector<int> y(static_cast<size_t>(n));
    out.Read(y.data(), n);
    double peak = 0;
    for (int i = n / 2; i < n; ++i)
        peak = std::max(peak, std::fabs(double(y[size_t(i)])));
    return peak / 0x7FFF0;
}

TEST(LBeatDetection, BandFiltersPassTheirBand)
{
    struct Case {
        int filter;
        double freq, low, high;
    } cases[] = {
        {0, 40, 0.95, 1.01},  {0, 400, 0, 0.01},     // low-pass 80 Hz
        {1, 113, 2.4, 2.7},   {1, 1000, 0, 0.01},    // 80-160 Hz, pass-band gain about 2.57
        {2, 450, 0.95, 1.01}, {2, 3000, 0, 0.01},    // 320-640 Hz
        {3, 12000, 0.95, 1.01}, {3, 1000, 0, 0.01},  // high-pass 8000 Hz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " at " << c.freq << " Hz");
        const double g = FilterGain(c.filter, c.freq);
        EXPECT_GE(g, c.low);
        EXPECT_LE(g, c.high);
    }
}

// The phase scores against the sum written out onset by onset and phase by
// phase, on beat periods odd and even, with onsets at the boundaries of the
// distance rule (on a phase, half a beat away, just either side).
TEST(LBeatDetection, PhaseScoresEqualTheDirectSum)
{
    auto direct = [](const std::vector<int>& pos, const std::vector<double>& str, int P, int step, int p) {
        const double half = P * 0.5;
        double score = 0;
        for (size_t i = 0; i < pos.size(); ++i) {
            const int r = pos[i] % P;
            double dist = std::abs(r - p * step);
            if (dist > half)
                dist = P - dist;
            score += (1 - dist / half) * str[i];
        }
        return score / double(pos.size());
    };
    std::mt19937 random(7);
    const int periods[] = {833, 1000, 1001, 22050, 26460, 37800, 37801};
    for (int P : periods) {
        SCOPED_TRACE(P);
        const int step = P / LBeatDetection::kPhases;
        std::vector<int> pos;
        std::vector<double> str;
        for (int k = 0; k < 400; ++k) {
            pos.push_back(int(random() % 20000000));
            str.push_back(0.01 + double(random() % 1000) / 100.0);
        }
        // Boundary onsets: on phases, half a beat from them and one sample off.
        for (int p : {0, 1, 49, 50, 99}) {
            for (int delta : {0, -1, 1}) {
                for (int base : {p * step, p * step + P / 2, p * step + (P + 1) / 2}) {
                    pos.push_back(3 * P + ((base + delta) % P + P) % P);
                    str.push_back(1.5);
                }
            }
        }
        double scores[LBeatDetection::kPhases];
        LBeatDetection::ScorePhases(pos.data(), str.data(), pos.size(), P, step, scores);
        for (int p = 0; p < LBeatDetection::kPhases; ++p)
            EXPECT_NEAR(direct(pos, str, P, step, p), scores[p], 1e-9) << "phase " << p;
    }
    double none[LBeatDetection::kPhases];
    LBeatDetection::ScorePhases(nullptr, nullptr, 0, 1000, 10, none);
    EXPECT_EQ(0.0, none[0]);
}

TEST(LList, SortKeepsEqualItemsInOrder)
{
    LList<LBeat> list;
    const int positions[] = {5, 1, 5, 3, 1, 9, 0, 5};
    for (int i = 0; i < 8; ++i) {
        auto* b = new LBeat;
        b->position = positions[i];
        b->band = i;
        list.Append(b);
    }
    list.Sort([](const LBeat& a, const LBeat& b) { return a.position < b.position; });
    const int expected[][2] = {{0, 6}, {1, 1}, {1, 4}, {3, 3}, {5, 0}, {5, 2}, {5, 7}, {9, 5}};
    const LBeat* b = list.GetFirst();
    for (const auto& e : expected) {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->position, e[0]);
        EXPECT_EQ(b->band, e[1]);
        b = b->next;
    }
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(list.GetLast()->position, 9);
}

} // namespace
