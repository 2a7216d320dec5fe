// The GSM sources and sink seen through the audio graph's handles: formats,
// status codes, taking over a WAVE reader's descriptor, and a file written by
// the sink reading back through the WAVE source.
#include "GSMSpeechSignal.h"
#include "LGSMFile.h"
#include "LGSMUnitReader.h"
#include "LGSMWaveSink.h"
#include "LGSMWaveSource.h"
#include "LReadFile.h"
#include "LSoundSink.h"
#include "LSoundSource.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class GSMSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-gsm-src");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fDir = pattern;
    }
    void TearDown() override
    {
        for (const std::string& f : fFiles)
            unlink(f.c_str());
        rmdir(fDir.c_str());
    }
    std::string Path(const char* name)
    {
        fFiles.push_back(fDir + "/" + name);
        return fFiles.back();
    }

    std::string fDir;
    std::vector<std::string> fFiles;
};

std::vector<int> ReadAll(LSoundSource& source, int frames)
{
    std::vector<int> out(size_t(frames) * source.GetChannels());
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, 8192);
        source.Read(out.data() + size_t(done) * source.GetChannels(), n);
        done += n;
    }
    return out;
}

off_t FileSize(const std::string& path)
{
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

} // namespace

TEST_F(GSMSources, MissingGsmFileIsAnErrorSourceOfSilence)
{
    LSoundSource source = LGSMFile::OpenSource((fDir + "/none.gsm").c_str());
    EXPECT_EQ(source.GetStatus(), kSoundStatusCannotOpen);
    EXPECT_EQ(source.GetEndSample(), 0);
}

TEST_F(GSMSources, SinkWritesAFileTheWaveSourceReadsBack)
{
    const std::string path = Path("speech.wav");
    std::vector<int> speech; // graph samples: 16-bit shifted left by 4
    for (int16_t v : gsmtest::SpeechLike(1000))
        speech.push_back(int(v) * 16);
    {
        LSoundSink sink = LGSMWaveOpenSink(path.c_str(), 8000);
        ASSERT_FALSE(sink.Error());
        EXPECT_EQ(sink.GetSampleRate(), 8000);
        EXPECT_EQ(sink.Write(speech.data(), 1000), 1000);
        EXPECT_EQ(sink.GetFramesWritten(), 1000);
    } // the last handle closes the file with its real sizes
    // 1000 samples fill three blocks plus one padded block.
    EXPECT_EQ(FileSize(path), 48 + 4 * 65);

    LReadFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    ASSERT_EQ(lseek(file.Descriptor(), 48, SEEK_SET), 48);
    LSoundSource source = LGSMWaveOpenSource(file, 4 * 65, 8000);
    EXPECT_FALSE(file.IsOpen()); // the source owns the descriptor now
    ASSERT_EQ(source.GetStatus(), kSoundStatusOk);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_EQ(source.GetSampleRate(), 8000);
    EXPECT_EQ(source.GetEndSample(), 1280);
    std::vector<int> decoded = ReadAll(source, 1280);

    // The same blocks decoded by the unit reader directly.
    LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 48, SEEK_SET), 48);
    reader.AttachWaveData(fd, 4 * 65);
    std::vector<int> expected(1280);
    reader.Read(expected.data(), 1280);
    EXPECT_EQ(decoded, expected);

    // A codec keeps the speech recognisable: most energy survives.
    double in = 0, diff = 0;
    for (size_t i = 0; i < 1000; ++i) {
        in += double(speech[i]) * speech[i];
        diff += double(speech[i] - decoded[i]) * (speech[i] - decoded[i]);
    }
    EXPECT_LT(diff, in * 0.5);

    // A seek restarts the decoder, so a seek to the start replays the file
    // exactly, and a seek elsewhere lands on that sample.
    source.Seek(0);
    EXPECT_EQ(ReadAll(source, 1280), decoded);
    source.Seek(320);
    ReadAll(source, 320);
    EXPECT_EQ(source.GetPositionSample(), 640);
}

TEST_F(GSMSources, SinkThatCannotCreateItsFileReportsTheError)
{
    LSoundSink sink = LGSMWaveOpenSink((fDir + "/missing/folder/x.wav").c_str(), 8000);
    EXPECT_TRUE(sink.Error());
    const int samples[16] = {};
    EXPECT_EQ(sink.Write(samples, 16), 16); // taken and dropped
}

TEST_F(GSMSources, GsmFileSourceIsMono8000WithFramesOfTheFile)
{
    const std::string path = Path("frames.gsm");
    std::vector<unsigned char> bytes(100, 0);
    for (size_t f = 0; f < 3; ++f)
        bytes[f * 33] = 0xD0; // the frame signature
    FILE* out = fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    fclose(out);
    LSoundSource source = LGSMFile::OpenSource(path.c_str());
    ASSERT_EQ(source.GetStatus(), kSoundStatusOk);
    EXPECT_EQ(source.GetSampleRate(), 8000);
    EXPECT_EQ(source.GetChannels(), 1);
    EXPECT_EQ(source.GetEndSample(), 480); // the trailing partial frame is never read
    source.Seek(-100);
    std::vector<int> head = ReadAll(source, 200);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(head[size_t(i)], 0);
    EXPECT_EQ(source.GetPositionSample(), 100);
}
