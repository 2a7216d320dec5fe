/*
 * Checks the records LProcessAsExeInterface writes for a parent process and how it reads stop
 * requests and data from its input. The fixture connects the interface to two pipes: Records
 * drains and decodes the output, while WriteInput and CloseInput play the parent. Time comes from
 * a clock function over gNowMs, so limits on progress and heartbeats are tested without waiting.
 * Everything runs in one thread, so the pipes have to hold what is written until it is read.
 */
#include "LProcessAsExeInterface.h"

#include "LSignalObject.h"
#include "ProcessAsExeRecords.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Shared by both clocks below; SetUp resets it, so no test depends on the time another one left
// behind.
uint64_t gNowMs = 0;
uint64_t FakeClock()
{
    return gNowMs;
}
// Each reading moves the clock a second on.
uint64_t SecondPerReadingClock()
{
    gNowMs += 1000;
    return gNowMs;
}

// The interface on two pipes: what it writes is read back, what the test
// writes is its input.
class LProcessAsExeInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNowMs = 1000000;
        ASSERT_EQ(pipe2(m_output, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(m_input, O_CLOEXEC), 0);
        // The writing end stays open, so a blocking read would hang once the pipe is empty; this
        // way Records gets an error there and stops.
        fcntl(m_output[0], F_SETFL, O_NONBLOCK);
        // A Linux pipe normally holds 65536 bytes. The 65535-byte text with its record code and
        // the record after it would not fit, and the write would block with nobody reading.
        fcntl(m_output[1], F_SETPIPE_SZ, 1 << 20); // room for the longest record
    }
    void TearDown() override
    {
        // A test that closes an end itself sets it to -1, so it isn't closed twice.
        for (int descriptor : { m_output[0], m_output[1], m_input[0], m_input[1] })
            if (descriptor >= 0)
                close(descriptor);
    }

    // Tests make several interfaces in turn on the same pipes, so an interface has to leave both
    // descriptors open when it goes away.
    LProcessAsExeInterface Interface(LProcessAsExeInterface::Clock clock = FakeClock)
    {
        return LProcessAsExeInterface(m_output[1], m_input[0], clock);
    }

    // Takes everything out of the pipe, so each call returns only the records written since the
    // last one.
    std::vector<ProcessAsExeRecord> Records()
    {
        std::string bytes;
        char buffer[65536];
        ssize_t got;
        while ((got = read(m_output[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(got));
        std::vector<ProcessAsExeRecord> records;
        std::string error;
        EXPECT_TRUE(DecodeProcessAsExeRecords(bytes, records, error)) << error;
        return records;
    }

    void WriteInput(const std::string& bytes)
    {
        ASSERT_EQ(write(m_input[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void CloseInput()
    {
        // This is the only writing end, so the reader sees the end of its input once any bytes
        // left are read.
        close(m_input[1]);
        m_input[1] = -1;
    }

    int m_output[2] = { -1, -1 };
    int m_input[2] = { -1, -1 };
};

} // namespace

TEST_F(LProcessAsExeInterfaceTest, ProgressIsThinnedButTheFinalValueGetsThrough)
{
    LProcessAsExeInterface job = Interface();
    struct Step {
        uint64_t atMs;
        double fraction;
        bool written;
    };
    // The record at 100 restarts the interval although it went out early: 349 is 249 ms after it
    // and is dropped, 350 is 250 ms after it and is written. A fraction of 1.0 ignores the
    // interval, as at 100 and 351.
    const Step steps[] = {
        { 0, 0.1, true }, { 50, 0.2, false }, { 100, 1.0, true },    // within 100 ms: 0.1 and 1.0
        { 349, 0.3, false }, { 350, 0.4, true }, { 351, 1.0, true }, // 250 ms after the last record
    };
    std::vector<double> expected;
    const uint64_t start = gNowMs;
    for (const Step& step : steps) {
        gNowMs = start + step.atMs;
        job.SetProgress(step.fraction);
        if (step.written)
            expected.push_back(step.fraction);
    }
    std::vector<double> written;
    for (const ProcessAsExeRecord& record : Records()) {
        EXPECT_EQ(record.code, kRecordProgress);
        written.push_back(record.progress);
    }
    // Compared exactly, so a fraction has to come through without rounding.
    EXPECT_EQ(written, expected);
}

TEST_F(LProcessAsExeInterfaceTest, StatusAndErrorRecords)
{
    LProcessAsExeInterface job = Interface();
    job.SetStatus("Reading", 0);
    job.SetStatus("frame 7", 1);
    job.SetStatus("tail", 2);
    job.SetStatus("not sent", 3);
    job.SetStatus("not sent", -1);
    job.SetStatus("", 0);
    job.SetError("Cannot open the file");
    job.SetErrorF("code %d", 5);
    job.SetProgressIndeterminateOn();
    job.SetProgressIndeterminateOff();

    struct Expected {
        int code;
        const char* text;
    };
    const Expected expected[] = {
        { 0x81, "Reading" }, { 0x82, "frame 7" }, { 0x83, "tail" }, { 0x81, "" }, { 0x80, "Cannot open the file" },
        { 0x80, "code 5" },  { 0x11, "" },        { 0x12, "" },
    };
    std::vector<ProcessAsExeRecord> records = Records();
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].code, expected[i].code) << i;
        EXPECT_EQ(records[i].text, expected[i].text) << i;
    }
}

TEST_F(LProcessAsExeInterfaceTest, TextsLongerThan65535BytesAreCut)
{
    LProcessAsExeInterface job = Interface();
    // 65535 is the largest 16-bit number. 70000 would wrap to 4464, so the text is cut and its
    // last 4465 bytes are dropped.
    const std::string text(70000, 's');
    job.SetStatus(text.c_str(), 0);
    job.SetStatus("next", 1);
    std::vector<ProcessAsExeRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, text.substr(0, 65535));
    EXPECT_EQ(records[1].text, "next") << "the cut record must not swallow the next";
}

TEST_F(LProcessAsExeInterfaceTest, ResultRecords)
{
    struct Case {
        int result;
        std::string data;
        int code;
        std::string written;
    };
    // A stopped job sends no data even when some is given. A result outside the three known ones,
    // such as 7, is written as a failure and keeps its data.
    const Case cases[] = {
        { kProcessDone, "abc", 0x01, "abc" },
        { kProcessDone, "", 0x01, "" },
        { kProcessStopped, "abc", 0x02, "" },
        { kProcessFailed, "xy", 0x00, "xy" },
        { 7, "z", 0x00, "z" },
    };
    for (const Case& c : cases) {
        LProcessAsExeInterface job = Interface();
        job.SetResultCode(c.result, c.data.data(), c.data.size());
        // Draining the pipe here lets the next case start empty and expect exactly one record.
        std::vector<ProcessAsExeRecord> records = Records();
        ASSERT_EQ(records.size(), 1u) << c.result;
        EXPECT_EQ(records[0].code, c.code) << c.result;
        EXPECT_EQ(records[0].data, c.written) << c.result;
    }
}

TEST_F(LProcessAsExeInterfaceTest, HeartbeatAtMostOnceASecondFromTheStopTest)
{
    LProcessAsExeInterface job = Interface();
    const uint64_t start = gNowMs;
    int heartbeats = 0;
    // The first test sends at once; 999 is too early and 1000 is just enough. 2999 is 999 ms after
    // the heartbeat at 2000 and adds none.
    for (uint64_t at : { 0, 1, 999, 1000, 1500, 2000, 2999 }) {
        gNowMs = start + at;
        EXPECT_FALSE(job.IsToStop());
    }
    for (const ProcessAsExeRecord& record : Records()) {
        EXPECT_EQ(record.code, kRecordHeartbeat);
        ++heartbeats;
    }
    EXPECT_EQ(heartbeats, 3); // at 0, 1000 and 2000
}

TEST_F(LProcessAsExeInterfaceTest, AnyInputByteOrItsEndIsAStopRequest)
{
    {
        LProcessAsExeInterface job = Interface();
        EXPECT_FALSE(job.IsToStop());
        WriteInput("x");
        EXPECT_TRUE(job.IsToStop());
    }
    char byte;
    // The stop test only looks at the input and leaves the byte there. It is taken out here, or
    // the next interface would see a stop request from the start.
    ASSERT_EQ(read(m_input[0], &byte, 1), 1);
    LProcessAsExeInterface job = Interface();
    EXPECT_FALSE(job.IsToStop());
    CloseInput();
    EXPECT_TRUE(job.IsToStop());
}

TEST_F(LProcessAsExeInterfaceTest, ReadDataReadsExactlyOrFails)
{
    LProcessAsExeInterface job = Interface();
    char buffer[8] = {};
    // Asking for nothing succeeds at once, even though the input is empty and still open.
    EXPECT_TRUE(job.ReadData(buffer, 0));
    WriteInput("abcdef");
    EXPECT_TRUE(job.ReadData(buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Four of the six bytes are gone. Without the close, the next read would wait for two more
    // bytes instead of failing.
    CloseInput();
    EXPECT_FALSE(job.ReadData(buffer, 4)) << "only two bytes were left";
}

TEST_F(LProcessAsExeInterfaceTest, WaitsTestForAStopFirst)
{
    LProcessAsExeInterface job = Interface();
    LSignalObject signal;
    LSignalObjectGroup group;
    group.Add(signal);

    EXPECT_EQ(job.ProcessWaitSignal(signal, 0), kWaitTimedOut);
    EXPECT_EQ(job.ProcessWaitSignalObjectGroup(group, 0), kWaitTimedOut);
    EXPECT_EQ(job.ProcessWaitSignal(signal, 10), kWaitTimedOut);
    // A plain wait that runs its full time reports kWaitSignaled, unlike a wait for a signal,
    // which reports kWaitTimedOut.
    EXPECT_EQ(job.ProcessWait(0), kWaitSignaled);
    signal.Set();
    EXPECT_EQ(job.ProcessWaitSignal(signal, kWaitForeverMs), kWaitSignaled);
    // The signal is still set after the wait before this one; if that wait had reset it, this one
    // would never end.
    EXPECT_EQ(job.ProcessWaitSignalObjectGroup(group, kWaitForeverMs), kWaitSignaled);
    CloseInput();
    // The signal is set as well, so kWaitStopped shows that the stop request is looked at first.
    EXPECT_EQ(job.ProcessWaitSignal(signal, kWaitForeverMs), kWaitStopped);
    EXPECT_EQ(job.ProcessWaitSignalObjectGroup(group, kWaitForeverMs), kWaitStopped);
    EXPECT_EQ(job.ProcessWait(kWaitForeverMs), kWaitStopped);
}

TEST_F(LProcessAsExeInterfaceTest, WaitsAreCutInto300MillisecondSlices)
{
    // Every stop test reads the clock once and the clock moves a second per
    // reading, so each slice leaves one heartbeat.
    LProcessAsExeInterface job = Interface(SecondPerReadingClock);
    EXPECT_EQ(job.ProcessWait(301), kWaitSignaled);           // 300 + 1
    LSignalObject signal;
    EXPECT_EQ(job.ProcessWaitSignal(signal, 301), kWaitTimedOut); // 300 + 1
    // A timeout of zero still makes one stop test, hence the single heartbeat in the sum below.
    EXPECT_EQ(job.ProcessWaitSignal(signal, 0), kWaitTimedOut);   // one look
    EXPECT_EQ(Records().size(), 2u + 2u + 1u);
}

TEST_F(LProcessAsExeInterfaceTest, ClosedOutputFailsQuietly)
{
    // By default, writing to a pipe without a reader ends the process; with the signal ignored,
    // the write just fails.
    signal(SIGPIPE, SIG_IGN);
    LProcessAsExeInterface job = Interface();
    close(m_output[0]);
    m_output[0] = -1;
    job.SetStatus("nobody reads this", 0);
    job.SetResultCode(kProcessDone, "x", 1);
    // The input is still open, so a lost output alone is not taken for a stop request.
    EXPECT_FALSE(job.IsToStop());
}
