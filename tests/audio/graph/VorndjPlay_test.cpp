// `vorndj --play FILE` plays a WAV file to its end on the default device
// (the null output where there is no sound card) and exits 0; a file it
// cannot open gives exit status 1.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(VORN_BINARY_DIR) + "/bin/vorndj";

// Standard error goes to errPath when one is given.
int RunProgram(std::vector<std::string> args, const std::string& errPath = "")
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Put16(std::FILE* f, unsigned v) { std::fputc(v & 0xFF, f), std::fputc((v >> 8) & 0xFF, f); }
void Put32(std::FILE* f, unsigned v) { Put16(f, v & 0xFFFF), Put16(f, v >> 16); }

// A canonical 16-bit stereo WAV of `frames` frames of a quiet ramp.
std::string WriteWav(int frames)
{
    const std::string path = std::string(VORN_BINARY_DIR) + "/vorndj_play_" + std::to_string(getpid()) + ".wav";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const unsigned dataBytes = static_cast<unsigned>(frames) * 4;
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16), Put16(f, 1), Put16(f, 2), Put32(f, 44100), Put32(f, 44100 * 4), Put16(f, 4), Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, dataBytes);
    for (int i = 0; i < frames * 2; ++i)
        Put16(f, static_cast<unsigned>(i % 1000));
    std::fclose(f);
    return path;
}

} // namespace

TEST(VorndjPlay, PlaysAWavFileToItsEndAndRefusesWhatItCannotOpen)
{
    if (access(kProgram.c_str(), X_OK) != 0)
        GTEST_SKIP() << "vorndj is not built";
    const std::string wav = WriteWav(44100 / 2);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgram({kProgram, "--play", wav}), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(450)); // played in real time
    EXPECT_EQ(RunProgram({kProgram, "--play", wav + ".missing"}), 1);
    std::remove(wav.c_str());
}

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A file that cannot be played is refused with the reason the decoder tool
// gives for it; a pipe or a folder is refused at once, never waited on
// (timeout's 124 would say it hung).
TEST(VorndjPlay, SaysWhyAFileCannotBePlayed)
{
    const std::string decoder = std::string(VORN_BINARY_DIR) + "/bin/vorn-decode";
    if (access(kProgram.c_str(), X_OK) != 0 || access(decoder.c_str(), X_OK) != 0)
        GTEST_SKIP() << "vorndj or vorn-decode is not built";
    const std::string base = std::string(VORN_BINARY_DIR) + "/vorndj_why_" + std::to_string(getpid());
    const std::string err = base + ".err";
    const std::string junk = base + ".mp3";
    const std::string empty = base + ".wav";
    std::ofstream(junk, std::ios::binary) << std::string(4096, '\x5A');
    std::ofstream(empty, std::ios::binary).close();
    for (const std::string& path : { base + ".missing.flac", junk, empty }) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RunProgram({ decoder, path, base + ".out.wav" }, err), 1);
        std::string reason = ReadText(err);
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(RunProgram({ "timeout", "60", kProgram, "--play", path }, err), 1);
        const std::string said = ReadText(err);
        EXPECT_NE(said.find(reason), std::string::npos) << said << "\nwanted: " << reason;
    }
    const std::string fifo = base + ".fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(RunProgram({ "timeout", "30", kProgram, "--play", fifo }, err), 1);
    EXPECT_NE(ReadText(err).find("is a pipe, not a regular file"), std::string::npos) << ReadText(err);
    EXPECT_EQ(RunProgram({ "timeout", "30", kProgram, "--play", std::string(VORN_BINARY_DIR) }, err), 1);
    EXPECT_NE(ReadText(err).find("is a folder, not a regular file"), std::string::npos) << ReadText(err);
    for (const std::string& path : { err, junk, empty, fifo, base + ".out.wav" })
        std::remove(path.c_str());
}
