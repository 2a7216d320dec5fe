// `vorndj --play FILE` plays a WAV file to its end on the default device
// (the null output where there is no sound card) and exits 0; a file it
// cannot open gives exit status 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(VORN_BINARY_DIR) + "/bin/vorndj";

int RunProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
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
