// The MP3 factory as the audio graph sees it: counted handles to sources.
#include "LMP3File.h"
#include "LMP3Source.h"
#include "support/MP3Fixtures.h"

#include <gtest/gtest.h>

using namespace mp3test;

namespace {

TEST(MP3File, OpenSourceGivesAGaplessSourceOfTheStream)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "sox or lame missing (scripts/deps/mp3.txt)";
    const std::string wav = MakeSignal("filesweep", "-r 48000 -c 2", "synth 1 sine 100-5000 vol 0.2");
    const std::string mp3 = Encode("file_vbr", wav, "-V 3");
    LSoundSource source = LMP3File::OpenSource(mp3.c_str(), false);
    ASSERT_EQ(source.GetStatus(), kSoundStatusOk);
    EXPECT_EQ(source.GetSampleRate(), 48000);
    EXPECT_EQ(source.GetChannels(), 2);
    // The ceiling is 2097152, four times the decoder's full scale of 2^19.
    EXPECT_EQ(source.GetPeakCeiling(), 1 << 21);
    EXPECT_EQ(source.GetPositionSample(), 0);
    // One second at 48000 Hz, exactly: the delay and padding that encoding adds must not show in
    // the length.
    EXPECT_EQ(source.GetEndSample(), 48000);

    LMP3Source direct(mp3.c_str(), false, true);
    const std::vector<int> expected = DecodeAll(direct);
    std::vector<int> got(expected.size());
    // Read counts frames, not values, hence the division by the two channels.
    source.Read(got.data(), static_cast<int>(got.size() / 2));
    EXPECT_EQ(got, expected);

    // The source stands at its end after the full read, so this seek goes backwards. Frame 12345
    // starts at value 24690 of the interleaved samples, and 100 frames fill the 200 values.
    source.Seek(12345);
    std::vector<int> part(200);
    source.Read(part.data(), 100);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + 2 * 12345));
}

TEST(MP3File, FailuresShowAsTheSourcesStatus)
{
    const std::string missing = TempDir() + "/no-such-file.mp3";
    EXPECT_EQ(LMP3File::OpenSource(missing.c_str(), false).GetStatus(), kSoundStatusCannotOpen);
    const std::string text = TempDir() + "/not-audio.mp3";
    // The letter x is 0x78, so the file opens but has no 0xFF to start a frame sync. That
    // separates a bad format from a file that cannot be opened.
    WriteFileBytes(text, std::vector<unsigned char>(5000, 'x'));
    LSoundSource bad = LMP3File::OpenSource(text.c_str(), true);
    EXPECT_EQ(bad.GetStatus(), kSoundStatusBadFormat);
    // A failed source still answers with a usable rate and channel count, so callers that read
    // them before the status get no zeros.
    EXPECT_EQ(bad.GetSampleRate(), 44100);
    EXPECT_EQ(bad.GetChannels(), 1);
}

}  // namespace
