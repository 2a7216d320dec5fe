// Runs this test program as a real child instance ("-exe NAME") over a pipe
// pair, with job kinds that only this program registers.
#include "LProcessAsExe.h"
#include "LProcessAsExeBase.h"
#include "LUnixAppInit.h"

#include "ProcessAsExeRecords.h"
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program; Child copies the list from it to
// build the environment of the child instance.
extern char** environ;

namespace {

// Reports a bit of everything; its input is a 4-byte number sent back as
// the result data.
class ReportJob : public LProcessAsExeBase {
public:
    ReportJob() : LProcessAsExeBase("report") { }
    LProcessResult Run(LProcessAsExeInterface& job) override
    {
        // ReadData returns false when the input ends before all four bytes have come. That path
        // still sends an error and a result, so the reader can tell a failed job from one that
        // died.
        uint32_t number = 0;
        if (!job.ReadData(&number, sizeof number)) {
            job.SetError("short input");
            job.SetResultCode(kProcessFailed, nullptr, 0);
            return kProcessFailed;
        }
        job.SetStatus("Reading", 0);
        // 70000 characters are more than a status record carries: the test expects 65535, the
        // largest number its two length bytes can hold.
        job.SetStatus(std::string(70000, 'x').c_str(), 1);
        job.SetStatus("hidden", 3);
        job.SetErrorF("Bad frame %u", number);
        job.SetProgressIndeterminateOn();
        job.SetProgressIndeterminateOff();
        job.SetProgress(0.1);
        // This report follows 0.1 at once and is expected to be dropped, while the 1.0 after it
        // must still arrive.
        job.SetProgress(0.2);
        job.SetProgress(1.0);
        // The bytes go back just as they came, so the test compares them with the memory of its
        // own number and byte order plays no part.
        job.SetResultCode(kProcessDone, &number, sizeof number);
        return kProcessDone;
    }
};

// Reads one byte, then waits for a stop request.
class WaitForStopJob : public LProcessAsExeBase {
public:
    WaitForStopJob() : LProcessAsExeBase("waitstop") { }
    LProcessResult Run(LProcessAsExeInterface& job) override
    {
        char byte;
        // Taking exactly one byte separates input from stop request: whatever follows on the pipe,
        // another byte or its end, is left for the wait below to notice.
        if (!job.ReadData(&byte, 1)) {
            job.SetError("no input");
            job.SetResultCode(kProcessFailed, nullptr, 0);
            return kProcessFailed;
        }
        const LProcessResult result = job.ProcessWait(kWaitForeverMs) == kWaitStopped ? kProcessStopped : kProcessDone;
        job.SetResultCode(result, nullptr, 0);
        return result;
    }
};

class FailingJob : public LProcessAsExeBase {
public:
    FailingJob() : LProcessAsExeBase("fail") { }
    LProcessResult Run(LProcessAsExeInterface& job) override
    {
        job.SetError("it failed");
        // A failed result may carry data too; the elevated test looks for these two bytes in the
        // last record.
        job.SetResultCode(kProcessFailed, "xy", 2);
        return kProcessFailed;
    }
};

struct ChildResult {
    std::string output;
    int exitStatus = -1; // -1: did not exit normally
};

// A child instance of this program with its standard input and output on
// pipes and its data folder in a test folder.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::string& dataFolder)
    {
        int input[2], output[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
        // write end of its own input, it would not see that input end when the parent closes its
        // copy. On failure the constructor returns with m_pid at -1, so Started() is false.
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
        // stay open in the new program while the originals close.
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

        // The program path becomes argv[0]. It has to be inserted before the pointers are
        // collected, because an insertion moves the strings and would leave the pointers dangling.
        arguments.insert(arguments.begin(), VORN_TEST_PROGRAM);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The test folder's entry goes in first and an inherited XDG_DATA_HOME is skipped, so the
        // child sees just one value. The 14 compared characters are the name with its equals sign,
        // so a longer name that merely starts the same way is still copied.
        std::vector<std::string> environment = { "XDG_DATA_HOME=" + dataFolder };
        for (char** variable = environ; *variable; ++variable)
            if (strncmp(*variable, "XDG_DATA_HOME=", 14) != 0)
                environment.emplace_back(*variable);
        // Pointers are taken only once the vector has stopped growing, since a reallocation would
        // move the strings they point into.
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        // posix_spawn returns an error number and leaves the process id unspecified on failure, so
        // the id is set back to the value that Started() and the destructor take as no child.
        if (posix_spawn(&m_pid, VORN_TEST_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends. While it held the write end of the output, the read
        // loops below would not reach the end of the output even after the child had exited.
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }
    // Cleans up after a test that left early through an ASSERT: the child is killed and then
    // reaped so that no zombie remains. After Finish, m_pid is -1 and only the descriptors are
    // closed.
    ~Child()
    {
        CloseInput();
        CloseOutput();
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and kill the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }
    void Write(const void* bytes, size_t size)
    {
        // A fatal assertion returns only from this function, so the calling test goes on after a
        // short or failed write.
        ASSERT_EQ(write(m_input, bytes, size), ssize_t(size));
    }
    void CloseInput()
    {
        if (m_input >= 0)
            close(m_input);
        // The -1 makes a second call, such as the one from the destructor, do nothing; otherwise
        // it could close a descriptor that has since been given to something else.
        m_input = -1;
    }
    void CloseOutput()
    {
        if (m_output >= 0)
            close(m_output);
        m_output = -1;
    }
    // Reads until one more byte of the given code has arrived (true) or the
    // output ends (false).
    bool ReadUntilByte(uint8_t code, std::string& output)
    {
        char byte;
        // Reading byte by byte leaves everything after the match in the pipe for Finish. The
        // comparison knows nothing of record borders, so a byte inside a text would match as well;
        // it suits a job whose first output is the awaited code.
        while (read(m_output, &byte, 1) == 1) {
            output.push_back(byte);
            if (uint8_t(byte) == code)
                return true;
        }
        return false;
    }
    // Reads the rest of the output and waits for the child to end.
    ChildResult Finish(std::string output = {})
    {
        ChildResult result;
        char buffer[65536];
        ssize_t got;
        // The output is drained before the wait. A child whose output exceeds the pipe's capacity
        // blocks in its write until someone reads, so waiting first could hang: the report job's
        // long status alone is 65535 bytes plus its header, over the usual 65536 of a Linux pipe.
        // After CloseOutput the loop is skipped.
        while (m_output >= 0 && (got = read(m_output, buffer, sizeof buffer)) > 0)
            output.append(buffer, size_t(got));
        int status = 0;
        if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
            result.exitStatus = WEXITSTATUS(status);
        // The child has been reaped and its id may be reused, so the destructor must not signal
        // it.
        m_pid = -1;
        result.output = std::move(output);
        return result;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

class LProcessAsExeTest : public ::testing::Test {
protected:
    void SetUp() override { alarm(60); } // a child that never ends fails the test instead of hanging it
    void TearDown() override { alarm(0); }

    std::vector<ProcessAsExeRecord> Decode(const std::string& output)
    {
        std::vector<ProcessAsExeRecord> records;
        std::string error;
        // A fatal assertion can't be used in a function that returns a value, so a decoding error
        // is noted here and the test goes on with the records it got.
        EXPECT_TRUE(DecodeProcessAsExeRecords(output, records, error)) << error;
        return records;
    }

    TemporaryFolder m_data;
};

} // namespace

TEST_F(LProcessAsExeTest, ChildRunsTheJobAndReportsInRecords)
{
    Child child({ "-exe", "report" }, m_data.Path());
    ASSERT_TRUE(child.Started());
    const uint32_t number = 4711;
    child.Write(&number, sizeof number);
    // The input is still open here, so the job has to end by itself and not because its input
    // ended.
    ChildResult result = child.Finish();
    EXPECT_EQ(result.exitStatus, 0);

    std::vector<ProcessAsExeRecord> records = Decode(result.output);
    const std::vector<int> expectedCodes = { 0x81, 0x82, 0x80, 0x11, 0x12, 0x10, 0x10, 0x01 };
    ASSERT_EQ(RecordCodesWithoutHeartbeats(records), expectedCodes);
    EXPECT_EQ(records[0].text, "Reading");
    EXPECT_EQ(records[1].text, std::string(65535, 'x')) << "a long status is cut to 65535 bytes";
    EXPECT_EQ(records[2].text, "Bad frame 4711");
    // Progress travels as the 8 bytes of a double, so an exact comparison holds even for 0.1.
    EXPECT_EQ(records[5].progress, 0.1);
    EXPECT_EQ(records[6].progress, 1.0) << "0.2 came too soon after 0.1; 1.0 always gets through";
    EXPECT_EQ(records[7].data, std::string(reinterpret_cast<const char*>(&number), sizeof number));
}

TEST_F(LProcessAsExeTest, ClosingStandardInputStopsTheJob)
{
    Child child({ "-exe", "waitstop" }, m_data.Path());
    ASSERT_TRUE(child.Started());
    child.Write("g", 1);
    std::string output;
    // Closing the input earlier could end it before the job has begun to wait. The bytes read so
    // far are handed to Finish, so that Decode gets the stream from its first record.
    ASSERT_TRUE(child.ReadUntilByte(kRecordHeartbeat, output)) << "the job is waiting once it beats";
    child.CloseInput();
    ChildResult result = child.Finish(output);
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<ProcessAsExeRecord> records = Decode(result.output);
    EXPECT_EQ(RecordCodesWithoutHeartbeats(records), std::vector<int> { kRecordResultStopped });
}

TEST_F(LProcessAsExeTest, AnyByteAfterTheInputStopsTheJob)
{
    Child child({ "-exe", "waitstop" }, m_data.Path());
    ASSERT_TRUE(child.Started());
    // The job reads "g" as its input and leaves "s" on the pipe. The input stays open, so the stop
    // can only come from that extra byte.
    child.Write("gs", 2);
    ChildResult result = child.Finish();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(RecordCodesWithoutHeartbeats(Decode(result.output)), std::vector<int> { kRecordResultStopped });
}

TEST_F(LProcessAsExeTest, MissingInputIsReportedAsAFailure)
{
    Child child({ "-exe", "report" }, m_data.Path());
    ASSERT_TRUE(child.Started());
    child.Write("ab", 2); // half of the number
    child.CloseInput();
    ChildResult result = child.Finish();
    // With "-exe" the exit status is 0 even for a failed job; the failure is told by the records
    // alone.
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<ProcessAsExeRecord> records = Decode(result.output);
    ASSERT_EQ(RecordCodesWithoutHeartbeats(records), (std::vector<int> { kRecordError, kRecordResultFailed }));
    EXPECT_EQ(records[0].text, "short input");
}

TEST_F(LProcessAsExeTest, UnknownJobsRunNothingAndWriteNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
    };
    // An unknown name gives exit status 0 with "-exe" and 1 with "-elevated". "reportx" shows that
    // a registered name at the start of the argument is not enough.
    const Case cases[] = {
        { { "-exe", "nosuchjob" }, 0 },
        { { "-exe", "Report" }, 0 }, // names match exactly
        { { "-elevated", "nosuchjob", "argument" }, 1 },
        { { "-elevated", "reportx" }, 1 },
    };
    for (const Case& c : cases) {
        Child child(c.arguments, m_data.Path());
        ASSERT_TRUE(child.Started());
        child.CloseInput();
        ChildResult result = child.Finish();
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.arguments[0] << " " << c.arguments[1];
        // Empty output also shows that the child did not fall through to the test runner, which
        // would print to standard output.
        EXPECT_EQ(result.output, "") << c.arguments[0] << " " << c.arguments[1];
    }
}

TEST_F(LProcessAsExeTest, ElevatedRunExitsWithTheJobsResult)
{
    {
        // The additional argument after the job name must not keep the job from being found.
        Child child({ "-elevated", "fail", "unused" }, m_data.Path());
        ASSERT_TRUE(child.Started());
        ChildResult result = child.Finish();
        EXPECT_EQ(result.exitStatus, 1);
        std::vector<ProcessAsExeRecord> records = Decode(result.output);
        ASSERT_EQ(RecordCodesWithoutHeartbeats(records), (std::vector<int> { kRecordError, kRecordResultFailed }));
        EXPECT_EQ(records[1].data, "xy");
    }
    {
        Child child({ "-elevated", "report" }, m_data.Path());
        ASSERT_TRUE(child.Started());
        const uint32_t number = 1;
        child.Write(&number, sizeof number);
        ChildResult result = child.Finish();
        EXPECT_EQ(result.exitStatus, 0);
        // Only the last code matters here; the order of the others is checked by the "-exe" test.
        EXPECT_EQ(RecordCodesWithoutHeartbeats(Decode(result.output)).back(), kRecordResultDone);
    }
}

// A parent that went away leaves the child writing into a closed pipe: the
// writes fail, the child is not killed, and it stops at the end of its input.
TEST_F(LProcessAsExeTest, ChildOutlivesAParentThatWentAway)
{
    Child child({ "-exe", "waitstop" }, m_data.Path());
    ASSERT_TRUE(child.Started());
    // The reading end is closed before the job gets its input byte, so whatever the job reports
    // from then on meets a pipe without a reader.
    child.CloseOutput();
    child.Write("g", 1);
    child.CloseInput();
    ChildResult result = child.Finish();
    EXPECT_EQ(result.exitStatus, 0) << "killed by SIGPIPE?";
}

TEST(ProcessAsExeRecords, TruncatedOrUnknownRecordsAreReported)
{
    // Lengths are given because a zero byte would otherwise end the string. The status case is
    // split into two literals since a hex escape takes every hex digit that follows, and "abc"
    // would become part of it. Its length bytes are low byte first: 05 00 is 5.
    const std::string cases[] = {
        std::string("\x10\x01\x02", 3),         // progress with 2 of 8 bytes
        std::string("\x81\x05\x00" "abc", 6), // status promising 5 bytes, 3 there
        std::string("\x81\x05", 2),             // status length cut
        std::string("\x13\x42", 2),             // unknown code after a heartbeat
    };
    for (const std::string& bytes : cases) {
        std::vector<ProcessAsExeRecord> records;
        std::string error;
        EXPECT_FALSE(DecodeProcessAsExeRecords(bytes, records, error));
        EXPECT_FALSE(error.empty());
    }
}

// The program entry of this test program: a child instance when started as
// one, the test runner otherwise.
int main(int argc, char** argv)
{
    // The jobs are registered before the command line is looked at, because a child instance finds
    // its job by name among them.
    LProcessAsExeBase::Register(new ReportJob);
    LProcessAsExeBase::Register(new WaitForStopJob);
    LProcessAsExeBase::Register(new FailingJob);
    // Only a child instance goes through this set-up; other arguments, such as the test runner's
    // own flags, reach InitGoogleTest untouched.
    if (argc > 1 && (strcmp(argv[1], "-exe") == 0 || strcmp(argv[1], "-elevated") == 0)) {
        LUnixAppInitCommon(argc, argv);
        int exitStatus = 0;
        // The exit status counts only when the call returns true; on false the program carries on
        // as the test runner.
        if (LProcessAsExeRunFromCommandLine(&exitStatus))
            return exitStatus;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
