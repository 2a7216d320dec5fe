/*
 * Starts real programs through LChildProcess, the pipe classes and the command runners, and checks
 * what reaches the child and what comes back. Most tests run the test program itself, told by
 * LTestChildMode to report its arguments, echo its input or sleep. The usual order is start, read
 * the output to its end, then collect the exit status; a child that writes more than a pipe holds
 * would otherwise block while its parent waits for it. No shell stands between, so arguments have
 * to arrive byte for byte.
 */
#include "LChildProcess.h"
#include "LCommandLineProcess.h"
#include "LPipeIn.h"
#include "LPipeInOut.h"
#include "LPipeOut.h"

#include "support/LTestChild.h"
#include "support/LTestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Paths and arguments a shell would take apart, expand or run.
const std::vector<std::string> kHostileArguments = {
    "/tmp/My Music/track \"live\".mp3",
    "$HOME/$(touch /tmp/vorn-injected)",
    "`touch /tmp/vorn-injected`",
    "a;touch /tmp/vorn-injected",
    "it's \\ \"both\"",
    "*.wav",
    "  leading and trailing  ",
    "line\nbreak",
    "",
    "-",
};

// The pointers refer into items, which must outlive the result and stay unchanged; callers
// therefore keep the strings in a variable of their own. The null pointer at the end marks the end
// of the list for exec.
std::vector<const char*> Argv(const std::vector<std::string>& items)
{
    std::vector<const char*> argv;
    for (const std::string& item : items)
        argv.push_back(item.c_str());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> WithProgram(const std::vector<std::string>& arguments)
{
    std::vector<std::string> items = {VORN_TEST_PROGRAM};
    items.insert(items.end(), arguments.begin(), arguments.end());
    return items;
}

// Returns at end of file or on an error. End of file comes when the last write end is closed, so
// this normally waits until the child has finished its output.
std::string ReadAll(int fd)
{
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, size_t(n));
    return data;
}

bool IsCloseOnExec(int fd) { return fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

} // namespace

TEST(ChildProcessTest, EveryHostileArgumentArrivesIntactThroughEachStarter)
{
    // A marker left by an earlier run would fail the check at the end of this test.
    unlink("/tmp/vorn-injected");
    const std::vector<std::string> items = WithProgram(kHostileArguments);
    std::vector<const char*> argv = Argv(items);
    LTestChildMode mode("args");

    LChildProcess child;
    ASSERT_TRUE(child.Start(argv.data(), LChildProcess::kNull, LChildProcess::kPipe));
    EXPECT_EQ(SplitChildArguments(ReadAll(child.OutputDescriptor())), kHostileArguments);
    int status;
    ASSERT_TRUE(child.Wait(status));
    EXPECT_EQ(LChildProcess::ExitCode(status), 0);

    LPipeIn in;
    ASSERT_TRUE(in._Open(argv.data()));
    EXPECT_EQ(SplitChildArguments(ReadAll(in.GetDescriptor())), kHostileArguments);
    EXPECT_EQ(in.Close(), 0);

    LPipeInOut both;
    ASSERT_TRUE(both._Open(argv.data()));
    // Closing the child's input gives it end of file, should it read any.
    both.CloseWrite();
    EXPECT_EQ(SplitChildArguments(ReadAll(both.m_read)), kHostileArguments);
    EXPECT_EQ(both.WaitForExit(), 0);

    LStringLongTemplate<char> output;
    LRunCommandAndGetOutputAsString(output, argv.data());
    // The collector keeps each chunk only up to a NUL: the first argument.
    EXPECT_EQ(std::string(output.c_str()), kHostileArguments[0]);

    EXPECT_NE(access("/tmp/vorn-injected", F_OK), 0) << "a shell ran part of an argument";
}

TEST(ChildProcessTest, ACommandLineIsSplitIntoArgumentsWithoutAShell)
{
    LTestFolder dir;
    const std::string file = dir / "args";
    LTestChildMode mode("args", file.c_str());
    std::string line = std::string(VORN_TEST_PROGRAM) + " \"My Music/a b.mp3\" $HOME `id` x\\ y";
    ASSERT_TRUE(RunCommandLineProcess(line.c_str()));
    EXPECT_EQ(SplitChildArguments(ReadTestFile(file)),
              (std::vector<std::string>{"My Music/a b.mp3", "$HOME", "`id`", "x y"}));
}

TEST(ChildProcessTest, ExitStatusIsReported)
{
    EXPECT_TRUE(RunCommandLineProcess("true"));
    EXPECT_FALSE(RunCommandLineProcess("false"));
    // A shell runs here because it is named as the program; the starter adds none.
    const char* exitsSeven[] = {"sh", "-c", "exit 7", nullptr};
    EXPECT_FALSE(RunCommandLineProcess(exitsSeven));

    LPipeIn in;
    ASSERT_TRUE(in._Open(exitsSeven));
    EXPECT_EQ(in.Close(), 7);
    LPipeOut out;
    ASSERT_TRUE(out._Open(exitsSeven));
    EXPECT_EQ(out.Close(), 7);
}

TEST(ChildProcessTest, AMissingProgramIsReportedAtStartAndNothingRuns)
{
    const char* missing[] = {"/nonexistent/vorn-decoder", "in.wav", nullptr};
    LChildProcess child;
    EXPECT_FALSE(child.Start(missing));
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_FALSE(RunCommandLineProcess(missing));
    EXPECT_FALSE(RunCommandLineProcess("vorn-no-such-program-anywhere"));

    LPipeInOut both;
    EXPECT_FALSE(both._Open(missing));
    EXPECT_EQ(both.m_read, -1);
    EXPECT_EQ(both.m_write, -1);
    EXPECT_EQ(both.m_pid, -1);
    LPipeIn in;
    EXPECT_FALSE(in._Open(missing));
    EXPECT_EQ(in.GetDescriptor(), -1);

    // The old text must go even when nothing could be started, or a caller would take it for
    // output.
    LStringLongTemplate<char> output("stale");
    LRunCommandAndGetOutputAsString(output, missing);
    EXPECT_TRUE(output.IsEmpty());
}

TEST(ChildProcessTest, PipeInOutRoundTripsDataAndKeepsItsEndsFromLaterChildren)
{
    std::vector<std::string> items = {VORN_TEST_PROGRAM};
    std::vector<const char*> argv = Argv(items);
    LTestChildMode mode("cat");
    LPipeInOut both;
    ASSERT_TRUE(both._Open(argv.data()));
    EXPECT_TRUE(IsCloseOnExec(both.m_read));
    EXPECT_TRUE(IsCloseOnExec(both.m_write));
    const std::string data(100000, 'x'); // more than a pipe holds: the child must be draining
    std::string echoed;
    size_t written = 0;
    // Each pass writes up to 4096 bytes and then reads some back, so neither pipe fills for good.
    // 100000 bytes take at least 25 passes; one more closes the write end, which sets m_write
    // below zero and ends the loop.
    while (written < data.size() || both.m_write >= 0) {
        if (written < data.size()) {
            ssize_t n = write(both.m_write, data.data() + written, std::min<size_t>(4096, data.size() - written));
            ASSERT_GT(n, 0);
            written += size_t(n);
        } else {
            both.CloseWrite();
        }
        char buffer[4096];
        ssize_t n = read(both.m_read, buffer, sizeof buffer);
        if (n > 0)
            echoed.append(buffer, size_t(n));
    }
    // What is still under way is read up to end of file, which the child reaches only after its
    // input was closed.
    echoed += ReadAll(both.m_read);
    EXPECT_EQ(echoed, data);
    EXPECT_EQ(both.WaitForExit(), 0);
}

TEST(ChildProcessTest, AChildCanBeWaitedForAndStopped)
{
    std::vector<std::string> items = {VORN_TEST_PROGRAM};
    std::vector<const char*> argv = Argv(items);
    LTestChildMode mode("sleep");
    LChildProcess child;
    ASSERT_TRUE(child.Start(argv.data(), LChildProcess::kNull, LChildProcess::kInherit));
    int status;
    EXPECT_FALSE(child.HasEnded(status));
    ASSERT_TRUE(child.Kill(SIGTERM));
    ASSERT_TRUE(child.Wait(status));
    EXPECT_TRUE(WIFSIGNALED(status));
    // A child ended by a signal has no exit code, so -1 stands for it.
    EXPECT_EQ(LChildProcess::ExitCode(status), -1);
    EXPECT_FALSE(child.Wait(status)) << "a collected child is not waited for twice";
}

TEST(ChildProcessTest, OutputOfACommandIsCollectedWhole)
{
    LStringLongTemplate<char> output;
    LRunCommandAndGetOutputAsString(output, "echo \"two  blanks\" $PATH");
    // The quotes keep both blanks together, $PATH is not expanded, and the newline that echo adds
    // is kept.
    EXPECT_STREQ(output.c_str(), "two  blanks $PATH\n");
    // Pads 7 with zeros to 600 characters: 599 zeros, the digit and no newline.
    LRunCommandAndGetOutputAsString(output, "printf %0600d 7");
    EXPECT_EQ(std::string(output.c_str()), std::string(599, '0') + "7");
}

// Encoders and decoders write into programs that can die at any moment: the
// write must fail with EPIPE for the caller to report, not end this process.
TEST(ChildProcessTest, AWriteToAChildThatHasEndedFailsInsteadOfEndingTheProcess)
{
    const char* endsAtOnce[] = {"true", nullptr};
    const char byte = 'x';

    LPipeInOut both;
    ASSERT_TRUE(both._Open(endsAtOnce));
    EXPECT_EQ(both.WaitForExit(), 0);
    // Cleared first, so that an EPIPE from an earlier call cannot pass for this one. write returns
    // it only if SIGPIPE does not end the process.
    errno = 0;
    EXPECT_EQ(write(both.m_write, &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);

    LPipeOut out;
    ASSERT_TRUE(out._Open(endsAtOnce));
    usleep(200000); // let it end before anything reaches its pipe
    errno = 0;
    EXPECT_EQ(write(out.GetDescriptor(), &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(out.Close(), 0);
}
