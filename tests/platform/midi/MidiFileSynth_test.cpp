// The synthesiser layer: which SoundFont it takes, a SoundFont it cannot
// load, and renders that do not depend on how they are cut up or on a rewind.
#include "MidiFileSynth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using platform::MidiFileSynth;

namespace {

// One track: a note on at 0, off after one beat of 480 ticks, end.
const std::vector<uint8_t> kOneNote = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
    'M', 'T', 'r', 'k', 0, 0, 0, 13,
    0x00, 0x90, 60, 100,
    0x83, 0x60, 0x80, 60, 0,
    0x00, 0xFF, 0x2F, 0x00,
};

class SoundFontVariable : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("vorn-sf-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        unsetenv(MidiFileSynth::kSoundFontVariable);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

std::vector<float> RenderAll(MidiFileSynth& synth, int frames, int chunk)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int done = 0; done < frames; done += chunk)
        synth.Render(out.data() + static_cast<size_t>(done) * 2, std::min(chunk, frames - done));
    return out;
}

TEST_F(SoundFontVariable, NamesTheSoundFontWhenItIsReadable)
{
    const std::string installed = MidiFileSynth::FindSoundFont();
    if (installed.empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    const std::string mine = (folder / "mine.sf2").string();
    std::ofstream(mine) << "x";
    setenv(MidiFileSynth::kSoundFontVariable, mine.c_str(), 1);
    EXPECT_EQ(MidiFileSynth::FindSoundFont(), mine);
    setenv(MidiFileSynth::kSoundFontVariable, (folder / "absent.sf2").c_str(), 1);
    EXPECT_EQ(MidiFileSynth::FindSoundFont(), installed) << "a missing file falls back to the installed set";
}

TEST_F(SoundFontVariable, ASoundFontThatCannotBeLoadedIsReported)
{
    const std::string broken = (folder / "broken.sf2").string();
    std::ofstream(broken) << "RIFF....not a SoundFont";
    setenv(MidiFileSynth::kSoundFontVariable, broken.c_str(), 1);
    std::string error;
    EXPECT_EQ(MidiFileSynth::Open(kOneNote, 44100, error), nullptr);
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
}

TEST(MidiFileSynth, RendersTheSameWhateverTheChunksAndAfterARewind)
{
    if (MidiFileSynth::FindSoundFont().empty())
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    std::string error;
    auto a = MidiFileSynth::Open(kOneNote, 44100, error);
    auto b = MidiFileSynth::Open(kOneNote, 44100, error);
    ASSERT_TRUE(a && b) << error;
    const std::vector<float> whole = RenderAll(*a, 44100, 8192);
    EXPECT_EQ(RenderAll(*b, 44100, 37), whole);
    ASSERT_TRUE(b->Rewind());
    EXPECT_EQ(RenderAll(*b, 44100, 1000), whole);
    float peak = 0;
    for (float v : whole)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
}

} // namespace
