// GSM files and GSM WAVE files: ".gsm" files made by toast and WAVE files made
// by sox decode exactly as the reference tools decode them; our WAVE files
// are read by ffmpeg and sox; positions, seeks, headers, truncated and
// damaged files behave as the readers and the writer promise.
#include "GSMSpeechSignal.h"
#include "LGSMDecoder.h"
#include "LGSMEncoder.h"
#include "LGSMUnitReader.h"
#include "LGSMWaveWriter.h"
#include "TempPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <gsm.h>
}

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace to name
// the C library's variable, and RunProgram passes it on so that the tools inherit the environment.
extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kFrame = 160;

// Gives each test a temporary folder of its own, so names such as out.wav can recur from test to
// test without meeting.
class GSMFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = testsupport::TempPattern("vorn-gsm");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fDir = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + fDir + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  std::string Path(const char* name) const { return fDir + "/" + name; }

  std::string fDir;
};

// Runs a program with an argument vector, its standard output into a file.
bool RunProgram(std::vector<std::string> args, const std::string& stdoutPath = "/dev/null") {
  // posix_spawnp wants mutable char pointers, which is why args is taken by value: argv points
  // into those strings, and they have to stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // The result is an error number, not -1 with errno. The program is looked up in PATH, and file
  // descriptor 1 already leads to stdoutPath when it starts.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WritePcm(const std::string& path, const std::vector<int16_t>& pcm) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
}

// 16-bit little-endian PCM as system samples.
std::vector<int> ReadPcmAsSystem(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  std::vector<int> out(bytes.size() / 2);
  // The cast restores the sign before the scaling: bytes FF FF give 65535, then -1, then -16. An
  // odd last byte was already dropped by the division above.
  for (size_t i = 0; i < out.size(); i++)
    out[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8) * 16;
  return out;
}

std::vector<int> ToSystem(const std::vector<int16_t>& pcm) {
  std::vector<int> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); i++)
    out[i] = pcm[i] * 16;
  return out;
}

// Each byte is widened before the shift, since a byte of 0x80 or more moved up 24 places does not
// fit an int. Callers must ensure that four bytes exist at the offset.
uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Where the payload starts and the size its header claims, which may differ from what the file
// holds. Both stay 0 if no data chunk is found.
struct DataChunk {
  size_t offset = 0;
  uint32_t size = 0;
};

DataChunk FindDataChunk(const Bytes& file) {
  // Chunks begin after the 12 bytes of RIFF, size and WAVE. In our own files the 20-byte format
  // chunk leads to 12 + 8 + 20 = 40, where the data chunk starts.
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = Get32(file, at + 4);
    if (std::memcmp(&file[at], "data", 4) == 0)
      return {at + 8, size};
    // RIFF pads an odd chunk to an even length without counting the pad byte: size 65 advances by
    // 8 + 66.
    at += 8 + size + (size & 1);
  }
  return {};
}

// Opens a WAVE file's data chunk the way the WAVE reader hands it over.
void OpenWaveData(LGSMUnitReader& reader, const std::string& path, uint32_t sizeOverride = 0) {
  const DataChunk chunk = FindDataChunk(ReadBytes(path));
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The reader is given no offset, just the descriptor's current position, so the seek has to come
  // before the attach.
  ASSERT_EQ(off_t(chunk.offset), lseek(fd, off_t(chunk.offset), SEEK_SET));
  reader.AttachWaveData(fd, sizeOverride ? sizeOverride : chunk.size);
}

// Expects a reader still at sample 0, because the length comes from the end position. The piece
// sizes run 1, 8, 57, 400, 807 and so on, up to 997 at most.
std::vector<int> ReadAll(LGSMUnitReader& reader) {
  std::vector<int> out(size_t(reader.GetEndSample()));
  // Uneven pieces cross unit boundaries in every way.
  for (size_t at = 0, piece = 1; at < out.size(); at += piece, piece = piece * 7 % 997 + 1)
    reader.Read(out.data() + at, int(std::min(piece, out.size() - at)));
  return out;
}

// Decodes a run of 33-byte frames from a fresh decoder.
std::vector<int> DecodeFrames(const Bytes& bytes, size_t firstFrame, size_t frames) {
  // Starts from the decoder's initial state at firstFrame, as a reader does after a seek. A
  // continuous run from the start would generally give other samples, since the filters carry
  // history.
  LGSMDecoder decoder;
  std::vector<int> out(frames * kFrame);
  for (size_t f = 0; f < frames; f++) {
    LGSMFrame frame;
    frame.DecodeNormal(&bytes[(firstFrame + f) * 33]);
    decoder.DecodeFrame(frame, &out[f * kFrame]);
  }
  return out;
}

std::vector<int16_t> Speech(int samples, double gain = 2.0) { return gsmtest::SpeechLike(samples, gain, 13); }

// --- reading what the reference tools wrote ------------------------------

TEST_F(GSMFiles, ToastFilesDecodeLikeUntoast) {
  // The 77 extra samples leave the last frame part filled. toast completes it, so 24077 samples
  // become 151 frames and the decoded length is 24160.
  WritePcm(Path("speech.raw"), Speech(8000 * 3 + 77));
  ASSERT_TRUE(RunProgram({"toast", "-l", "-c", Path("speech.raw")}, Path("speech.gsm")));
  ASSERT_TRUE(RunProgram({"untoast", "-l", "-c", Path("speech.gsm")}, Path("reference.raw")));

  LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
  ASSERT_TRUE(reader.OpenFile(Path("speech.gsm").c_str()));
  const auto reference = ReadPcmAsSystem(Path("reference.raw"));
  EXPECT_EQ(reader.GetEndSample(), int(reference.size()));
  EXPECT_EQ(ReadAll(reader), reference);
  EXPECT_FALSE(reader.HasReadError());
}

TEST_F(GSMFiles, SoxWaveFilesDecodeLikeSoxAndFFmpeg) {
  WritePcm(Path("speech.raw"), Speech(8000 * 3 + 77, 6.0));
  // Raw input has no header, so sox must be told rate, channels and sample format. Two independent
  // tools then decode its file, and our reader has to match both.
  ASSERT_TRUE(RunProgram({"sox", "-r", "8000", "-c", "1", "-t", "raw", "-e", "signed", "-b", "16", Path("speech.raw"),
                   "-e", "gsm-full-rate", Path("speech.wav")}));
  ASSERT_TRUE(RunProgram({"sox", Path("speech.wav"), "-t", "raw", "-e", "signed", "-b", "16", Path("sox.raw")}));
  ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "error", "-i", Path("speech.wav"), "-f", "s16le", Path("ffmpeg.raw")}));

  LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
  OpenWaveData(reader, Path("speech.wav"));
  const auto ours = ReadAll(reader);
  EXPECT_EQ(ours, ReadPcmAsSystem(Path("sox.raw")));
  EXPECT_EQ(ours, ReadPcmAsSystem(Path("ffmpeg.raw")));
}

// --- what we write -------------------------------------------------------

TEST_F(GSMFiles, OurWaveFilesHoldTheSameBlocksAsSox) {
  const auto speech = Speech(320 * 40, 4.0);
  WritePcm(Path("speech.raw"), speech);
  ASSERT_TRUE(RunProgram({"sox", "-r", "8000", "-c", "1", "-t", "raw", "-e", "signed", "-b", "16", Path("speech.raw"),
                   "-e", "gsm-full-rate", Path("sox.wav")}));
  LGSMWaveWriter writer(Path("ours.wav").c_str(), 8000);
  const auto input = ToSystem(speech);
  writer.Write(input.data(), int(input.size()));
  ASSERT_TRUE(writer.Close());

  const Bytes sox = ReadBytes(Path("sox.wav"));
  const Bytes ours = ReadBytes(Path("ours.wav"));
  const DataChunk soxData = FindDataChunk(sox);
  // Headers may differ in length, so the data chunk is located in sox's file and taken at 48 bytes
  // in ours. Nothing may follow it: 48 + 40 * 65 = 2648.
  ASSERT_EQ(ours.size(), LGSMWaveWriter::kHeaderBytes + size_t(soxData.size));
  EXPECT_TRUE(std::equal(ours.begin() + LGSMWaveWriter::kHeaderBytes, ours.end(), sox.begin() + soxData.offset));
}

TEST_F(GSMFiles, FFmpegAndSoxReadOurWaveFiles) {
  const auto speech = Speech(8000 * 2 + 123);
  LGSMWaveWriter writer(Path("ours.wav").c_str(), 8000);
  const auto input = ToSystem(speech);
  // Pieces of every size, so that blocks form both from the pending buffer and directly.
  for (size_t at = 0, piece = 3; at < input.size(); at += piece, piece = piece * 5 % 1201 + 1)
    writer.Write(input.data() + at, int(std::min(piece, input.size() - at)));
  ASSERT_TRUE(writer.Close());

  LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
  OpenWaveData(reader, Path("ours.wav"));
  const auto ours = ReadAll(reader);
  // Rounds up to whole blocks: 16123 samples need 51 blocks, which read back as 16320.
  EXPECT_EQ(ours.size(), (speech.size() + 319) / 320 * 320);

  ASSERT_TRUE(RunProgram({"ffmpeg", "-v", "error", "-i", Path("ours.wav"), "-f", "s16le", Path("ffmpeg.raw")}));
  ASSERT_TRUE(RunProgram({"sox", Path("ours.wav"), "-t", "raw", "-e", "signed", "-b", "16", Path("sox.raw")}));
  EXPECT_EQ(ReadPcmAsSystem(Path("ffmpeg.raw")), ours);
  EXPECT_EQ(ReadPcmAsSystem(Path("sox.raw")), ours);
}

TEST_F(GSMFiles, WriterHeaderAndPadding) {
  struct Case {
    const char* name;
    int rate;
    int samples;
    size_t fileBytes;
    uint32_t riffSize;
    uint32_t dataSize;
    uint32_t bytesPerSecond;
  };
  // Every 320 samples begun cost 65 bytes after a 48-byte header, and the RIFF size is the file
  // size less 8: 321 samples make two blocks, so 130, 178 and 170. The byte rate is rate * 65 /
  // 320 rounded down, 2239.45 to 2239 for 11025 Hz.
  const Case cases[] = {
      {"no samples", 8000, 0, 48, 40, 0, 1625},
      {"100 samples", 8000, 100, 113, 105, 65, 1625},
      {"one whole block", 8000, 320, 113, 105, 65, 1625},
      {"one block and a sample", 8000, 321, 178, 170, 130, 1625},
      {"11025 Hz", 11025, 100, 113, 105, 65, 2239},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto speech = ToSystem(Speech(c.samples));
    {
      LGSMWaveWriter writer(Path("out.wav").c_str(), c.rate);
      writer.Write(speech.data(), c.samples);
      EXPECT_TRUE(writer.Close());
    }
    const Bytes file = ReadBytes(Path("out.wav"));
    ASSERT_EQ(file.size(), c.fileBytes);
    EXPECT_EQ(0, std::memcmp(&file[0], "RIFF", 4));
    EXPECT_EQ(Get32(file, 4), c.riffSize);
    EXPECT_EQ(0, std::memcmp(&file[8], "WAVEfmt ", 8));
    EXPECT_EQ(Get32(file, 16), 20u);
    EXPECT_EQ(Get16(file, 20), 49);
    EXPECT_EQ(Get16(file, 22), 1);
    EXPECT_EQ(Get32(file, 24), uint32_t(c.rate));
    EXPECT_EQ(Get32(file, 28), c.bytesPerSecond);
    EXPECT_EQ(Get16(file, 32), 65);
    // A sample takes 65 * 8 / 320 = 1.625 bits, which the field cannot express, so it is 0.
    EXPECT_EQ(Get16(file, 34), 0);
    EXPECT_EQ(Get16(file, 36), 2);
    EXPECT_EQ(Get16(file, 38), 320);
    EXPECT_EQ(0, std::memcmp(&file[40], "data", 4));
    EXPECT_EQ(Get32(file, 44), c.dataSize);
  }
}

TEST_F(GSMFiles, PartialBlockIsPaddedWithSilence) {
  const auto speech = ToSystem(Speech(100));
  {
    LGSMWaveWriter writer(Path("out.wav").c_str(), 8000);
    writer.Write(speech.data(), 100);
  } // the destructor closes
  std::vector<int> padded(speech);
  padded.resize(320, 0);
  // One encoder codes both halves in order, because the second frame depends on the state the
  // first one leaves. The added silence is coded like any other samples.
  LGSMEncoder encoder;
  unsigned char block[65];
  LGSMFrame frame;
  encoder.EncodeFrame(padded.data(), frame);
  frame.EncodeWave1(block);
  encoder.EncodeFrame(padded.data() + kFrame, frame);
  frame.EncodeWave2(block + 32);
  const Bytes file = ReadBytes(Path("out.wav"));
  ASSERT_EQ(file.size(), 113u);
  EXPECT_TRUE(std::equal(block, block + 65, file.begin() + 48));
}

TEST_F(GSMFiles, UnfinishedFileHoldsProvisionalSizesAndReadsToItsEnd) {
  const auto speech = ToSystem(Speech(320 * 5));
  // Write through the writer, then keep a copy of the file before the close.
  LGSMWaveWriter writer(Path("out.wav").c_str(), 8000);
  writer.Write(speech.data(), int(speech.size()));
  // Taken while the writer is still open: Close replaces the provisional sizes, so a later copy
  // would not show them.
  const Bytes unfinished = ReadBytes(Path("out.wav"));
  ASSERT_TRUE(writer.Close());
  ASSERT_EQ(unfinished.size(), 48u + 5 * 65);
  EXPECT_EQ(Get32(unfinished, 4), 0xFFFFFFFFu);
  // The data size is the RIFF size less the 40 header bytes it covers: 0xFFFFFFFF - 40 =
  // 0xFFFFFFD7.
  EXPECT_EQ(Get32(unfinished, 44), 0xFFFFFFD7u);

  WriteBytes(Path("unfinished.wav"), unfinished);
  // Both values have to mean a size not yet known, so the reader goes by the file's length: 325
  // bytes, 5 blocks, 1600 samples.
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFD7u}) {
    LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
    OpenWaveData(reader, Path("unfinished.wav"), size);
    EXPECT_EQ(reader.GetEndSample(), 5 * 320);
    EXPECT_FALSE(reader.IsTruncated());
  }
}

TEST_F(GSMFiles, WriterThatCannotCreateItsFileReportsItAndTakesSamples) {
  LGSMWaveWriter writer(Path("missing-folder/out.wav").c_str(), 8000);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_TRUE(writer.HasError());
  const auto speech = ToSystem(Speech(1000));
  writer.Write(speech.data(), 1000);
  // The writer goes on coding and counting without a file. 1000 samples fill 3 blocks, and the
  // last 40 are still pending, so they are not in the count.
  EXPECT_EQ(writer.GetDataBytes(), 3u * 65);
  EXPECT_FALSE(writer.Close());
}

TEST_F(GSMFiles, WriterLeavesAFileLockedByAnotherProcessAlone) {
  WriteBytes(Path("busy.wav"), Bytes(500, 0x5A));
  // flock belongs to the open file description, so a second open in this process meets the lock as
  // another process would. Read access is enough to take it.
  const int holder = open(Path("busy.wav").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  {
    LGSMWaveWriter writer(Path("busy.wav").c_str(), 8000);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_TRUE(writer.HasError());
  }
  // The old content survives if the writer obtains the lock before it truncates; truncating at the
  // open would leave an empty file.
  EXPECT_EQ(ReadBytes(Path("busy.wav")), Bytes(500, 0x5A));
  close(holder);
}

TEST_F(GSMFiles, WriteErrorsAreReported) {
  if (access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full";
  // This device opens normally and fails each write with no space left, so the error appears with
  // the header and not at the open.
  LGSMWaveWriter writer("/dev/full", 8000);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.HasError()); // the header could not be written
  const auto speech = ToSystem(Speech(640));
  writer.Write(speech.data(), 640);
  EXPECT_FALSE(writer.Close());
}

// --- positions, seeks and the ends of files -------------------------------

class GSMFileReading : public GSMFiles {
protected:
  void SetUp() override {
    GSMFiles::SetUp();
    // Four frames of speech, made by our encoder, with trailing bytes.
    const auto speech = ToSystem(Speech(4 * kFrame, 3.0));
    LGSMEncoder encoder;
    fBytes.resize(4 * 33);
    for (int f = 0; f < 4; f++) {
      LGSMFrame frame;
      encoder.EncodeFrame(speech.data() + f * kFrame, frame);
      frame.EncodeNormal(&fBytes[size_t(f) * 33]);
    }
  }
  // The first `size` bytes of the frames as a file.
  std::string MakeFile(size_t size) {
    // A smaller size cuts the frames and a larger one adds bytes of 0x77: 100 leaves three frames
    // and one byte, 140 gives four frames and eight stray bytes.
    Bytes bytes(fBytes);
    bytes.resize(size, 0x77);
    WriteBytes(Path("speech.gsm"), bytes);
    return Path("speech.gsm");
  }
  Bytes fBytes;
};

TEST_F(GSMFileReading, EndCountsWholeFramesOnly) {
  const struct {
    size_t bytes;
    int end;
  } cases[] = {{0, 0}, {32, 0}, {33, 160}, {100, 480}, {132, 640}, {140, 640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
    ASSERT_TRUE(reader.OpenFile(MakeFile(c.bytes).c_str()));
    EXPECT_EQ(reader.GetEndSample(), c.end);
    // Filled with 1 and 50 samples longer than the file, so the zeros checked below must have been
    // written by Read.
    std::vector<int> out(size_t(c.end) + 50, 1);
    reader.Read(out.data(), int(out.size()));
    EXPECT_EQ(std::vector<int>(out.begin() + c.end, out.end()), std::vector<int>(50, 0)) << "past the end";
    EXPECT_FALSE(reader.HasReadError()); // the trailing partial frame is never read
  }
}

TEST_F(GSMFileReading, MissingFileReadsAsSilence) {
  LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
  EXPECT_FALSE(reader.OpenFile(Path("absent.gsm").c_str()));
  EXPECT_EQ(reader.GetEndSample(), 0);
  std::vector<int> out(300, 1);
  reader.Read(out.data(), 300);
  EXPECT_EQ(out, std::vector<int>(300, 0));
}

TEST_F(GSMFileReading, SeeksRestartTheDecoderAtAFrame) {
  const std::string path = MakeFile(100);
  const auto all = DecodeFrames(fBytes, 0, 3);
  const auto fromFrame1 = DecodeFrames(fBytes, 1, 2);
  struct Case {
    const char* name;
    int seek;
    int count;
    std::vector<int> expected;
  };
  std::vector<Case> cases;
  {
    std::vector<int> e(100, 0);
    e.insert(e.end(), all.begin(), all.begin() + 100);
    cases.push_back({"before the start", -100, 200, e});
  }
  // Sample 250 is sample 90 of frame 1. The expected values come from a decoder started at that
  // frame, not from a continuous run.
  cases.push_back({"inside frame 1", 250, 100, std::vector<int>(fromFrame1.begin() + 90, fromFrame1.begin() + 190)});
  {
    // Samples 250 to 479 are 230; the remaining 30 of the 260 lie past the end.
    std::vector<int> e(fromFrame1.begin() + 90, fromFrame1.end());
    e.resize(e.size() + 30, 0);
    cases.push_back({"across the end", 250, 260, e});
  }
  cases.push_back({"at the end", 480, 50, std::vector<int>(50, 0)});
  cases.push_back({"past the end", 1000, 50, std::vector<int>(50, 0)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
    ASSERT_TRUE(reader.OpenFile(path.c_str()));
    // Leaves the decoder with frame 0 in its history, so state kept across the seek would spoil
    // the result.
    std::vector<int> warmup(123);
    reader.Read(warmup.data(), 123);
    reader.Seek(c.seek);
    EXPECT_EQ(reader.GetPositionSample(), c.seek);
    std::vector<int> out(size_t(c.count), 1);
    reader.Read(out.data(), c.count);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(reader.GetPositionSample(), c.seek + c.count);
  }
}

TEST_F(GSMFileReading, FileThatShrinksAfterTheOpenReadsSilenceAndReportsIt) {
  const std::string path = MakeFile(132);
  LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
  ASSERT_TRUE(reader.OpenFile(path.c_str()));
  // The open counted four frames; now one frame and ten bytes remain. Read still fills all 640
  // samples, and the frames it can no longer fetch become silence.
  ASSERT_EQ(0, truncate(path.c_str(), 33 + 10));
  std::vector<int> out(640, 1);
  reader.Read(out.data(), 640);
  const auto first = DecodeFrames(fBytes, 0, 1);
  EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 160), first);
  EXPECT_EQ(std::vector<int>(out.begin() + 160, out.end()), std::vector<int>(480, 0));
  EXPECT_TRUE(reader.HasReadError());
}

TEST_F(GSMFiles, WaveDataSizeDecidesTheEnd) {
  const auto speech = ToSystem(Speech(320 * 12));
  {
    LGSMWaveWriter writer(Path("ours.wav").c_str(), 8000);
    writer.Write(speech.data(), int(speech.size()));
  }
  struct Case {
    const char* name;
    uint32_t dataSize;
    int end;
    bool truncated;
  };
  // The file holds 12 blocks, 780 bytes. Partial blocks do not count: 700 / 65 is 10 blocks, 3200
  // samples. The two unfinished sizes read to the file's end without a truncation mark, while
  // other sizes beyond the file are cut to it and marked.
  const Case cases[] = {
      {"whole chunk", 780, 3840, false},
      {"ten blocks", 650, 3200, false},
      {"partial block", 700, 3200, false},
      {"never finished", 0xFFFFFFFF, 3840, false},
      {"never finished, provisional size", 0xFFFFFFD7, 3840, false},
      {"beyond the file", 65 * 100, 3840, true},
      {"beyond 2 GB", 0xF0000000, 3840, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
    OpenWaveData(reader, Path("ours.wav"), c.dataSize);
    EXPECT_EQ(reader.GetEndSample(), c.end);
    EXPECT_EQ(reader.IsTruncated(), c.truncated);
    ReadAll(reader);
    EXPECT_FALSE(reader.HasReadError());
  }
}

TEST_F(GSMFiles, WaveSeekRestartsTheDecoderAtABlock) {
  const auto speech = ToSystem(Speech(320 * 4));
  {
    LGSMWaveWriter writer(Path("ours.wav").c_str(), 8000);
    writer.Write(speech.data(), int(speech.size()));
  }
  const Bytes file = ReadBytes(Path("ours.wav"));
  // Block 2 decoded from a fresh decoder.
  LGSMDecoder decoder;
  std::vector<int> block2(320);
  LGSMFrame frame;
  // Block 2 starts at 48 + 130 = 178. Its second frame begins in the high nibble of byte 32, hence
  // the + 32 below.
  frame.DecodeWave1(&file[48 + 2 * 65]);
  decoder.DecodeFrame(frame, block2.data());
  frame.DecodeWave2(&file[48 + 2 * 65 + 32]);
  decoder.DecodeFrame(frame, block2.data() + 160);

  LGSMUnitReader reader(LGSMUnitReader::Layout::Wave);
  OpenWaveData(reader, Path("ours.wav"));
  // Sample 201 of the block lies in its second frame, yet decoding has to restart at the block's
  // first frame for the values to match. 119 samples reach exactly to the block's end.
  reader.Seek(2 * 320 + 201);
  std::vector<int> out(119);
  reader.Read(out.data(), 119);
  EXPECT_EQ(out, std::vector<int>(block2.begin() + 201, block2.end()));
}

TEST_F(GSMFiles, DamagedFramesDecodeLikeTheReference) {
  // Random bytes with the signature restored, so that libgsm accepts them.
  gsmtest::Random random(99);
  // Random frames can carry lag codes outside 40 to 120, for which the reader and untoast must
  // choose the same fallback.
  Bytes bytes(33 * 200);
  for (auto& b : bytes)
    b = uint8_t(random.Next() >> 24);
  for (size_t f = 0; f < 200; f++)
    bytes[f * 33] = uint8_t(0xD0 | (bytes[f * 33] & 0x0F));
  WriteBytes(Path("damaged.gsm"), bytes);
  ASSERT_TRUE(RunProgram({"untoast", "-l", "-c", Path("damaged.gsm")}, Path("reference.raw")));
  LGSMUnitReader reader(LGSMUnitReader::Layout::Normal);
  ASSERT_TRUE(reader.OpenFile(Path("damaged.gsm").c_str()));
  EXPECT_EQ(ReadAll(reader), ReadPcmAsSystem(Path("reference.raw")));
}

} // namespace
