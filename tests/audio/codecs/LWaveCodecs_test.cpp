// The WAV reader and writer reach the GSM 6.10 and MP3 codecs only once the codec
// library has installed them; then GSM WAV files round-trip through the WAV
// writer and reader, and an MP3 stream inside a WAV file plays like the MP3
// reader plays it.
#include "ChildProgram.h"
#include "LGSMWaveSource.h"
#include "LMP3File.h"
#include "LWaveCodecs.h"
#include "LWaveFile.h"

#include "FreshTestProcess.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool RunTool(std::vector<std::string> args)
{
    return RunChildProgram(std::move(args)) == 0;
}

std::vector<int> ReadAll(const LSoundSource& source)
{
    std::vector<int> all;
    std::vector<int> buffer(size_t(1000) * source.GetChannels());
    while (source.GetPositionSample() < source.GetEndSample()) {
        source.Read(buffer.data(), 1000);
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
}

class WaveCodecs : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-wavecodecs");
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { RunTool({"rm", "-rf", folder}); }
    std::string Path(const char* name) const { return folder + "/" + name; }

    std::string folder;
};

TEST_F(WaveCodecs, DISABLED_GsmWaveNeedsTheCodecs)
{
    LWaveFileFormat format;
    format.formatTag = 49;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.bitsPerSample = 0;
    EXPECT_TRUE(LWaveFile::OpenSink(Path("gsm.wav").c_str(), format).Error());
}

TEST_F(WaveCodecs, GsmWaveRoundTripsOnceTheCodecsAreInstalled)
{
    const std::string path = Path("gsm.wav");
    LWaveFileFormat format;
    format.formatTag = 49;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.bitsPerSample = 0;
    // Not installed yet (in a process where no case has installed them): the
    // writer has no GSM encoder.
    EXPECT_EQ(0, RunFreshTestProcess("WaveCodecs.DISABLED_GsmWaveNeedsTheCodecs"));

    LWaveCodecsRegister();
    std::vector<int> tone(1600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int(200000 * std::sin(double(i) * 0.1));
    {
        LSoundSink sink = LWaveFile::OpenSink(path.c_str(), format);
        ASSERT_FALSE(sink.Error());
        EXPECT_EQ(1600, sink.Write(tone.data(), 1600));
    }
    LSoundSource source = LWaveFile::OpenSource(path.c_str());
    ASSERT_EQ(kSoundStatusOk, source.GetStatus());
    EXPECT_EQ(8000, source.GetSampleRate());
    EXPECT_EQ(1600, source.GetEndSample());
    const std::vector<int> viaWave = ReadAll(source);

    // The same data through the GSM opener directly.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t data = bytes.find("data");
    ASSERT_NE(std::string::npos, data);
    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_EQ(off_t(data + 8), lseek(file.Descriptor(), off_t(data + 8), SEEK_SET));
    const unsigned dataBytes = unsigned(bytes.size() - data - 8);
    EXPECT_EQ(viaWave, ReadAll(LGSMWaveOpenSource(file, dataBytes, 8000)));
    double energy = 0;
    for (int v : viaWave)
        energy += double(v) * v;
    EXPECT_GT(energy, 1e12);  // the tone came through, not silence
}

TEST_F(WaveCodecs, Mp3InsideAWaveFilePlaysThroughTheMp3Reader)
{
    LWaveCodecsRegister();
    const std::string tone = Path("tone.wav");
    const std::string wave = Path("mp3.wav");
    ASSERT_TRUE(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine", "440"}));
    ASSERT_TRUE(RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", tone, "-c:a", "libmp3lame", "-b:a", "128k",
                     wave}));
    LSoundSource source = LWaveFile::OpenSource(wave.c_str());
    ASSERT_EQ(kSoundStatusOk, source.GetStatus());
    EXPECT_EQ(44100, source.GetSampleRate());
    EXPECT_EQ(2, source.GetChannels());
    EXPECT_GT(source.GetEndSample(), 20000);
    EXPECT_EQ(ReadAll(LMP3File::OpenSource(wave.c_str(), false)), ReadAll(source));
}

}
