// MIDI files as sound sources: length through the tempo map, repeatable and
// audible renders through the General MIDI synthesiser, seeking, and clear
// failures for missing or damaged files. The files are written byte by byte
// here.
#include "LMIDIFile.h"
#include "LMIDIFileSequence.h"
#include "LMIDIFileSourceBase.h"

#include "LProcessInterfaceVoid.h"
#include "MidiFileSynth.h"

#include "LTestMIDIFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The output rate the expected lengths are counted in; the render test checks that the source
// reports it.
constexpr int kRate = 44100;
using LTestMIDIFile::kTicksPerBeat;

using Bytes = std::vector<uint8_t>;
using LTestMIDIFile::Track;
using LTestMIDIFile::MakeFile;

// A piano playing a note on every other beat, ending at beat `beats`.
Track Melody(int beats, uint8_t channel = 0)
{
    Track t;
    t.Event(0, {static_cast<uint8_t>(0xC0 | channel), 0});
    // Ticks from the last event to the next note-on: zero for the first note, one beat of rest
    // after each later one.
    uint32_t pending = 0;
    // The bound leaves out a note whose note-off would fall past the end: with 5 beats, notes
    // start at beats 0 and 2 but not at 4.
    for (int beat = 0; beat + 1 < beats; beat += 2) {
        // Climbs in steps of two from 60 to 70 and starts again at 60 on beat 12.
        const uint8_t note = static_cast<uint8_t>(60 + (beat % 12));
        t.Event(pending, {static_cast<uint8_t>(0x90 | channel), note, 100});
        t.Event(kTicksPerBeat, {static_cast<uint8_t>(0x80 | channel), note, 0});
        pending = kTicksPerBeat;
    }
    // Ticks up to the last note-off, one beat before the last even beat count. For 4 beats that is
    // 2 * 2 - 1 = 3 beats, so the end event follows one beat later, at beat 4. With fewer than two
    // beats there is no note and nothing to subtract.
    const uint32_t used = static_cast<uint32_t>(beats / 2) * 2 * kTicksPerBeat - (beats >= 2 ? kTicksPerBeat : 0);
    t.End(static_cast<uint32_t>(beats) * kTicksPerBeat - used);
    return t;
}

class MidiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folders.
        folder = std::filesystem::temp_directory_path() / ("vorn-midi-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (folder / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is handed out. Opening also truncates, which lets a test reuse one name.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Rendering needs a SoundFont installed on the machine, so the tests that compare audio skip
    // themselves without one.
    static bool HaveSynth() { return !platform::MidiFileSynth::FindSoundFont().empty(); }

    // Reads on from the source's current position, in calls of at most chunk frames, and returns
    // interleaved stereo, two ints per frame. Zero frames make no Read call at all, which the seek
    // tests use to seek on an unread source.
    static std::vector<int> ReadFrames(LSoundSource& source, int frames, int chunk = 8192)
    {
        std::vector<int> out(static_cast<size_t>(frames) * 2);
        for (int done = 0; done < frames;) {
            const int n = std::min(chunk, frames - done);
            source.Read(out.data() + static_cast<size_t>(done) * 2, n);
            done += n;
        }
        return out;
    }

    std::filesystem::path folder;
};

// Keeps the last error text reported to it, so a test can check what the user would be told.
// Nothing clears it, so a test that expects a particular error uses a new one.
class ErrorJob : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { error = text; }
    std::string error;
};

// A file given as tracks and division, with the length in frames its source should report.
struct LengthCase {
    const char* name;
    std::vector<Track> tracks;
    uint16_t division;
    int endFrames;
};

// The expected lengths follow from the map: 16 beats plus 8 at 120 bpm, half a second each, are 12
// s or 529200 frames. With 60 bpm from beat 8, the first 8 beats take 4 s and the other 16 take 16
// s, 20 s in all. Without tracks just the 8 beats remain, 4 s at the default tempo.
TEST(MidiFileLength, LongestTrackPlusEightBeatsThroughTheTempoMap)
{
    Track tempo60;
    // The tempo is in microseconds per beat, so 1000000 is 60 bpm. The track ends at once and adds
    // nothing to the length, yet its tempo governs the other track.
    tempo60.Tempo(0, 1000000).End(0);
    Track tempoChangeAtBeat8;
    tempoChangeAtBeat8.Tempo(8 * kTicksPerBeat, 1000000).End(0);
    Track smpte; // 25 frames of 40 ticks: 1000 ticks are one second
    smpte.Event(0, {0x90, 60, 100}).Event(1000, {0x80, 60, 0}).End(0);
    const LengthCase cases[] = {
        {"one track to beat 16 at 120 bpm", {Melody(16)}, kTicksPerBeat, 529200},
        {"short track first", {Melody(4), Melody(16, 1)}, kTicksPerBeat, 529200},
        {"long track first", {Melody(16), Melody(4, 1)}, kTicksPerBeat, 529200},
        {"60 bpm from the start", {tempo60, Melody(16)}, kTicksPerBeat, 24 * kRate},
        {"60 bpm from beat 8", {tempoChangeAtBeat8, Melody(16)}, kTicksPerBeat, 20 * kRate},
        {"no tracks", {}, kTicksPerBeat, 4 * kRate},
        {"SMPTE timing", {smpte}, static_cast<uint16_t>((0x100 - 25) << 8 | 40), 5 * kRate},
    };
    for (const LengthCase& c : cases) {
        const Bytes file = MakeFile(c.tracks, c.division);
        LMIDIFileSequence sequence;
        std::string error;
        // The parser works on bytes in memory and the length comes from the parsed sequence, so
        // this test needs neither a file nor a SoundFont.
        ASSERT_TRUE(sequence.Parse(file.data(), file.size(), error)) << c.name << ": " << error;
        EXPECT_EQ(LMIDIFileSourceBase::LengthFrames(sequence), c.endFrames) << c.name;
    }
}

TEST(MidiFileLength, RunningStatusAndSysExAreRead)
{
    Track t;
    t.Event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); // General MIDI on
    // Only the first event carries the status byte 0x90; the others reuse it, and a velocity of 0
    // ends the note.
    t.Event(0, {0x90, 60, 100}).Event(kTicksPerBeat, {60, 0}).Event(0, {64, 90}).Event(kTicksPerBeat, {64, 0});
    t.End(2 * kTicksPerBeat);
    const Bytes file = MakeFile({t});
    LMIDIFileSequence sequence;
    std::string error;
    ASSERT_TRUE(sequence.Parse(file.data(), file.size(), error)) << error;
    ASSERT_EQ(sequence.GetTrackCount(), 1);
    // The deltas add up to 1 + 1 beats of notes and 2 before the end event, 4 in all. A misread
    // SysEx length or running status would shift this sum.
    EXPECT_EQ(sequence.GetTrackEndTicks()[0], 4u * kTicksPerBeat);
}

TEST_F(MidiFileTest, DamagedFilesGiveAClearErrorAndStayUntouched)
{
    const Bytes good = MakeFile({Melody(8)});
    Track noStatus;
    // These are the track's first bytes, so there is no earlier status for them to run under.
    noStatus.Event(0, {60, 100}).End(0);
    Bytes eventCut = MakeFile({Track().Event(0, {0x90, 60})}); // the note-on lacks its velocity
    Bytes longVarLen = MakeFile({Track().Event(0, {}).End(0)});
    // Four bytes go and four come, so the file keeps its size and the track's stated length still
    // fits. The failure then lies in the track's contents, not in a truncated file.
    longVarLen.resize(longVarLen.size() - 4); // drop delta and end-of-track...
    longVarLen.insert(longVarLen.end(), {0xFF, 0xFF, 0xFF, 0xFF}); // ...for a delta of five bytes
    // A damaged file, the status its source must report and a part of the message that tells this
    // kind of damage from the others.
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned char status;
        const char* errorPart;
    };
    const Case cases[] = {
        {"empty file", {}, kSoundStatusBadFormat, "not a Standard MIDI File"},
        {"a WAV file", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '},
         kSoundStatusBadFormat, "not a Standard MIDI File"},
        {"header cut short", Bytes(good.begin(), good.begin() + 12), kSoundStatusBadFormat, "not a Standard MIDI File"},
        {"track cut short", Bytes(good.begin(), good.end() - 5), kSoundStatusBadFormat, "truncated"},
        {"tracks missing", MakeFile({Melody(8)}, kTicksPerBeat, 3), kSoundStatusBadFormat, "truncated"},
        {"event cut inside its track", eventCut, kSoundStatusBadFormat, "damaged"},
        {"data byte without status", MakeFile({noStatus}), kSoundStatusBadFormat, "damaged"},
        {"delta time too long", longVarLen, kSoundStatusBadFormat, "damaged"},
        // A byte lost under running status: the next status byte lands where
        // the velocity belongs, and the rest of the track would be misread.
        {"status byte as running-status data",
         MakeFile({Track().Event(0, {0x90, 60, 100}).Event(10, {62, 0x80}).Event(0, {62, 0}).End(0)}),
         kSoundStatusBadFormat, "status byte where its data belong"},
        {"status byte as the first data byte", MakeFile({Track().Event(0, {0x90, 0xBC, 100}).End(0)}),
         kSoundStatusBadFormat, "status byte where its data belong"},
        {"zero division", MakeFile({Melody(8)}, 0), kSoundStatusBadFormat, "division"},
    };
    for (const Case& c : cases) {
        const std::string path = Write("bad.mid", c.bytes);
        // A new job per case, so an error text from the case before cannot satisfy the check.
        ErrorJob job;
        LSoundSource source = LMIDIFile::OpenSource(path.c_str(), job);
        EXPECT_TRUE(source.Error()) << c.name;
        // A failed open still yields a source object, which carries the status and has a length of
        // zero.
        EXPECT_EQ(source->GetStatus(), c.status) << c.name;
        EXPECT_EQ(source.GetEndSample(), 0) << c.name;
        EXPECT_NE(job.error.find(c.errorPart), std::string::npos) << c.name << ": " << job.error;
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Bytes after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, c.bytes) << c.name << ": the file is left as it was";
    }
}

TEST_F(MidiFileTest, MissingFileCannotBeOpened)
{
    ErrorJob job;
    LSoundSource source = LMIDIFile::OpenSource((folder / "absent.mid").c_str(), job);
    // A missing file has its own status, apart from the bad-format one that damaged files give.
    EXPECT_EQ(source->GetStatus(), kSoundStatusCannotOpen);
    EXPECT_EQ(source.GetPositionSample(), 0);
    EXPECT_EQ(source.GetEndSample(), 0);
    EXPECT_NE(job.error.find("cannot be opened"), std::string::npos) << job.error;
}

TEST_F(MidiFileTest, RendersAudibleRepeatableStereoOfTheFilesLength)
{
    if (!HaveSynth())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string path = Write("melody.mid", MakeFile({Melody(16)}));
    ErrorJob job;
    LSoundSource first = LMIDIFile::OpenSource(path.c_str(), job);
    ASSERT_FALSE(first.Error()) << job.error;
    EXPECT_EQ(first.GetSampleRate(), kRate);
    EXPECT_EQ(first.GetChannels(), 2);
    EXPECT_EQ(first.GetEndSample(), 529200);
    // Two seconds are four beats at 120 bpm, so the notes at beats 0 and 2 are both in the
    // compared stretch.
    const std::vector<int> a = ReadFrames(first, 2 * kRate);
    EXPECT_EQ(first.GetPositionSample(), 2 * kRate);

    LSoundSource second = LMIDIFile::OpenSource(path.c_str(), job);
    // The sizes 8192 and 1000 split the stream at different frames, so equality also shows that
    // the audio does not depend on where reads begin and end.
    const std::vector<int> b = ReadFrames(second, 2 * kRate, 1000); // other read sizes, same audio
    EXPECT_EQ(a, b);

    int peak = 0;
    for (int v : a)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0x2000) << "the notes are heard";
    EXPECT_LE(peak, first.GetPeakCeiling());
    // Nothing sounds before the first note, then the piano does.
    EXPECT_TRUE(std::any_of(a.begin(), a.begin() + kRate / 2, [](int v) { return v != 0; }));
}

// Near seeks must be exact to the sample: each case takes a new source, reads up to some frame,
// seeks, and compares with the same frames of one uninterrupted read.
TEST_F(MidiFileTest, SeekThenReadEqualsAStraightReadFromThatPoint)
{
    if (!HaveSynth())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string path = Write("melody.mid", MakeFile({Melody(16)}));
    ErrorJob job;
    LSoundSource straight = LMIDIFile::OpenSource(path.c_str(), job);
    ASSERT_FALSE(straight.Error()) << job.error;
    // Four seconds, 176400 frames, cover the furthest frame compared: 44100 + 37000 + 10000 =
    // 91100.
    const std::vector<int> whole = ReadFrames(straight, 4 * kRate);
    // Offsets are in frames and doubled for the two interleaved channels.
    const auto slice = [&](int from, int frames) {
        return std::vector<int>(whole.begin() + from * 2, whole.begin() + (from + frames) * 2);
    };
    struct Case {
        const char* name;
        int readFirst; // frames read before the seek
        int seekTo;
    };
    // The cases go forward, back and nowhere, since each may take another path through the
    // source's seek.
    const Case cases[] = {
        {"forward within the first pre-roll", 0, 20000},
        {"forward by a little", 20000, 31001},
        {"back within the last two seconds", 60000, 40000},
        {"back into the first pre-roll", 120000, 15000},
        {"back to the start", 9000, 0},
        {"to where it is", 44100, 44100},
    };
    for (const Case& c : cases) {
        LSoundSource source = LMIDIFile::OpenSource(path.c_str(), job);
        ReadFrames(source, c.readFirst);
        source.Seek(c.seekTo);
        EXPECT_EQ(source.GetPositionSample(), c.seekTo) << c.name;
        EXPECT_EQ(ReadFrames(source, 40000, 4096), slice(c.seekTo, 40000)) << c.name;
        // A player's resync: a little back, then on.
        source.Seek(c.seekTo + 40000 - 3000);
        // The resync goes back 3000 frames from the end of the 40000 just read, to seekTo + 37000.
        // Of the 10000 frames read there, the first 3000 are heard again and the rest are new.
        EXPECT_EQ(ReadFrames(source, 10000, 999), slice(c.seekTo + 37000, 10000)) << c.name << ", resync";
    }
}

// Root mean square of each window of 2048 frames.
std::vector<double> Envelope(const std::vector<int>& frames)
{
    // Counted in ints, two per frame, so both channels go into one value.
    constexpr size_t kWindow = 2048 * 2;
    std::vector<double> rms;
    // A last stretch shorter than a window is dropped: 3 s are 132300 frames and give 64 windows.
    for (size_t at = 0; at + kWindow <= frames.size(); at += kWindow) {
        double sum = 0;
        // The product is taken in double, as the square of a loud sample does not fit an int.
        for (size_t i = at; i < at + kWindow; ++i)
            sum += double(frames[i]) * frames[i];
        rms.push_back(std::sqrt(sum / kWindow));
    }
    return rms;
}

// A seek far from where the sequence is restarts it a little before the
// target, from wherever it came: the notes of the pre-roll sounding, at the
// level of a straight read, window by window.
TEST_F(MidiFileTest, FarSeeksSoundLikeAStraightReadFromAnywhere)
{
    if (!HaveSynth())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    // Levels are compared here instead of samples, because a synthesiser restarted shortly before
    // the target need not be in the same state as one that played from the beginning.
    const std::string path = Write("melody.mid", MakeFile({Melody(16)}));
    ErrorJob job;
    LSoundSource straight = LMIDIFile::OpenSource(path.c_str(), job);
    ASSERT_FALSE(straight.Error()) << job.error;
    // Seven seconds hold the whole compared stretch, from 3.3 s to 6.3 s.
    const std::vector<int> whole = ReadFrames(straight, 7 * kRate);
    // 3.3 s: the note of beat 6 (3 s) began within the pre-roll.
    constexpr int kTarget = 3 * kRate + kRate * 3 / 10;
    constexpr int kFrames = 3 * kRate;
    const std::vector<int> wanted(whole.begin() + kTarget * 2, whole.begin() + (kTarget + kFrames) * 2);
    const std::vector<double> want = Envelope(wanted);
    // The target is reached from the unread start, from 1 s before it and from 6 s beyond it.
    for (int readFirst : {0, kRate, 6 * kRate}) {
        LSoundSource source = LMIDIFile::OpenSource(path.c_str(), job);
        ReadFrames(source, readFirst);
        source.Seek(kTarget);
        ASSERT_EQ(source.GetPositionSample(), kTarget);
        const std::vector<double> got = Envelope(ReadFrames(source, kFrames, 4096));
        ASSERT_EQ(want.size(), got.size());
        for (size_t w = 0; w < want.size(); ++w) {
            // In near-silent windows a ratio would blow up small differences, so these only have
            // to stay quiet, with some room above the 500 that selects them. Louder windows must
            // match within 20 percent.
            if (want[w] < 500)
                EXPECT_LT(got[w], 1000) << "after reading " << readFirst << ", window " << w;
            else
                EXPECT_NEAR(got[w] / want[w], 1.0, 0.2)
                    << "after reading " << readFirst << ", window " << w << ": " << got[w] << " against " << want[w];
        }
    }
}

TEST_F(MidiFileTest, FramesBeforeTheStartAreSilence)
{
    if (!HaveSynth())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string path = Write("melody.mid", MakeFile({Melody(4)}));
    ErrorJob job;
    LSoundSource reference = LMIDIFile::OpenSource(path.c_str(), job);
    const std::vector<int> start = ReadFrames(reference, 1000);
    LSoundSource source = LMIDIFile::OpenSource(path.c_str(), job);
    source.Seek(-500);
    // At the default chunk size this is a single Read, so the change from silence to music falls
    // inside one call. Position runs from -500 to 1000.
    const std::vector<int> got = ReadFrames(source, 1500); // 500 frames before the start, then 1000
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 2 * 500, [](int v) { return v == 0; }));
    // The silence must take up exactly 500 frames: one more or less would shift the music against
    // the reference.
    EXPECT_EQ(std::vector<int>(got.begin() + 2 * 500, got.end()), start);
    EXPECT_EQ(source.GetPositionSample(), 1000);
}

} // namespace
