/*
 * Runs encoder programs as child processes, with sound going in through one pipe and packets
 * coming back through another. ReadSoundPacket polls, asking Available before it reads, while
 * ReadSound waits for a packet or the end. EndOfStream closes the input and stores the remaining
 * output in m_kept, which the read helpers hand out before anything from the pipe. The subclasses
 * build the argument lists and cut the output into packets, by a length prefix or by a fixed frame
 * size.
 */
#include "LSoundEncoderPipe.h"

#include "LBrokenPipes.h"
#include "LAppFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

LSoundEncoderPipe::LSoundEncoderPipe()
{
    // By default, writing to a pipe that nobody reads raises SIGPIPE and ends the process;
    // WriteSound needs the error return instead.
    LIgnoreBrokenPipes();
}

LSoundEncoderPipe::~LSoundEncoderPipe()
{
    ClosePipe();
}

bool LSoundEncoderPipe::Start(const char* const* argv)
{
    return m_pipe._Open(argv);
}

void LSoundEncoderPipe::SetReadRetries(int attempts, int delayMs)
{
    m_retries = attempts;
    m_retryDelayMs = delayMs;
}

long LSoundEncoderPipe::WriteSound(const void* data, unsigned long bytes)
{
    if (bytes == 0)
        return 0;
    if (m_pipe.m_write < 0)
        return -1;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    unsigned long left = bytes;
    // A pipe may take just part of the data, so the loop goes on from where the last write
    // stopped.
    while (left > 0) {
        const ssize_t n = write(m_pipe.m_write, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The program is gone: nothing more can be encoded.
            m_pipe.CloseWrite();
            // The output end stays open, so packets already written by the program can still be
            // read.
            return -1;
        }
        p += n;
        left -= static_cast<unsigned long>(n);
    }
    return static_cast<long>(bytes);
}

int LSoundEncoderPipe::GetExtraInfo(std::vector<unsigned char>&) const
{
    return 0;
}

void LSoundEncoderPipe::EndOfStream()
{
    if (m_pipe.m_write < 0)
        return;
    // Closing the input tells the program that no more sound follows; without it the read loop
    // below could wait for an end that does not come.
    m_pipe.CloseWrite();
    // Collect the rest of the output until the program closes it, then its
    // exit: waiting first could leave it blocked on a full pipe.
    if (m_pipe.m_read >= 0) {
        unsigned char chunk[16384];
        for (;;) {
            const ssize_t n = read(m_pipe.m_read, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            m_kept.insert(m_kept.end(), chunk, chunk + n);
        }
        m_pipe.CloseRead();
    }
    if (m_pipe.m_pid > 0)
        m_exitCode = m_pipe.WaitForExit();
}

bool LSoundEncoderPipe::IsFinished()
{
    return m_pipe.m_write < 0 || !ReadOpen() || Available() == 0;
}

size_t LSoundEncoderPipe::Available()
{
    // Both sources count: the unread part of m_kept and what the pipe holds now. A failed query
    // adds nothing, so pollers just see too few bytes and try again later.
    size_t available = m_kept.size() - m_keptRead;
    int waiting = 0;
    if (m_pipe.m_read >= 0 && ioctl(m_pipe.m_read, FIONREAD, &waiting) == 0 && waiting > 0)
        available += static_cast<size_t>(waiting);
    return available;
}

long LSoundEncoderPipe::ReadSome(unsigned char* buffer, size_t bytes)
{
    // Kept bytes go first because they are older than anything still in the pipe. One read then
    // asks for the rest and may bring less, so callers must compare the count.
    size_t done = 0;
    if (m_keptRead < m_kept.size()) {
        done = std::min(bytes, m_kept.size() - m_keptRead);
        memcpy(buffer, m_kept.data() + m_keptRead, done);
        m_keptRead += done;
        if (m_keptRead == m_kept.size()) {
            // Emptying the store also turns ReadOpen false once the pipe is closed, which is how
            // readers notice the end.
            m_kept.clear();
            m_keptRead = 0;
        }
    }
    if (done == bytes || m_pipe.m_read < 0)
        return static_cast<long>(done);
    for (;;) {
        const ssize_t n = read(m_pipe.m_read, buffer + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        // An error after kept bytes were copied is reported as a short count, so those bytes are
        // not lost.
        if (n < 0)
            return done ? static_cast<long>(done) : -1;
        return static_cast<long>(done + static_cast<size_t>(n));
    }
}

long LSoundEncoderPipe::ReadFull(unsigned char* buffer, size_t bytes)
{
    size_t done = 0;
    while (done < bytes) {
        const long n = ReadSome(buffer + done, bytes - done);
        // A short count therefore means that the output ended or failed partway; 0 or -1 comes
        // back when nothing at all arrived.
        if (n <= 0)
            return done ? static_cast<long>(done) : n;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

void LSoundEncoderPipe::ClosePipe()
{
    m_pipe.CloseWrite();
    m_pipe.CloseRead();
    m_kept.clear();
    m_keptRead = 0;
    // A program whose output is closed ends on its next write; one that
    // hangs is stopped. Either way nothing is left behind.
    if (m_pipe.m_pid > 0)
        m_pipe.Terminate();
    // Forgetting the process makes a second call harmless: readers close on errors, and the
    // destructor closes again.
    m_pipe.m_pid = -1;
}

void LSoundEncoderPipe::WaitBeforeRetry() const
{
    // 1500 ms becomes 1 s and 500000000 ns. nanosleep stores the time left in the same variable,
    // so a signal does not restart the full wait.
    timespec wait{m_retryDelayMs / 1000, (m_retryDelayMs % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) < 0 && errno == EINTR) {
    }
}

bool LVariablePacketLengthEncoder::AcceptLength(int length)
{
    // Checks the upper bound alone, 65536 included; both readers have dealt with zero and negative
    // lengths before calling.
    if (length <= kMaxPacketBytes)
        return true;
    // Longer than any buffer a packet is read into: the stream is broken.
    ClosePipe();
    m_finished = true;
    return false;
}

int LVariablePacketLengthEncoder::ReadSoundPacket(unsigned char* buffer)
{
    if (m_finished || BothClosed())
        return 0;
    size_t waiting = Available();
    // The length survives between calls in m_length. If a prefix says 300 but 120 bytes wait, the
    // call returns 0, and the next one goes straight to the body instead of taking packet bytes
    // for a length.
    if (m_length == 0) {
        if (waiting < sizeof(int32_t))
            return 0;
        int32_t length;
        const long n = ReadSome(reinterpret_cast<unsigned char*>(&length), sizeof length);
        if (n <= 0)
            ClosePipe();
        if (n != static_cast<long>(sizeof length)) {
            m_finished = true;
            return 0;
        }
        if (length <= 0)
            return 0; // carries no packet
        if (!AcceptLength(length))
            return 0;
        m_length = length;
        // The earlier count included the 4 prefix bytes, so it is taken again before comparing it
        // with the body.
        waiting = Available();
    }
    if (waiting < static_cast<size_t>(m_length))
        return 0;
    const long n = ReadSome(buffer, static_cast<size_t>(m_length));
    if (n <= 0)
        ClosePipe();
    if (n != m_length) {
        m_finished = true;
        return 0;
    }
    const int length = m_length;
    m_length = 0;
    return length;
}

int LVariablePacketLengthEncoder::ReadSound(unsigned char* buffer)
{
    if (m_finished || BothClosed())
        return 0;
    // Starts from a prefix that ReadSoundPacket may have read already, so the two readers can be
    // mixed. Lengths of zero or below are skipped until a real one comes.
    int32_t length = m_length;
    while (length <= 0) {
        if (!ReadOpen()) {
            m_finished = true;
            return 0;
        }
        const long n = ReadFull(reinterpret_cast<unsigned char*>(&length), sizeof length);
        if (n <= 0)
            ClosePipe();
        if (n != static_cast<long>(sizeof length)) {
            m_finished = true;
            return 0;
        }
    }
    m_length = 0;
    if (!AcceptLength(length))
        return 0;
    long done = 0;
    int failures = 0;
    while (done < length) {
        long n = 0;
        if (ReadOpen()) {
            n = ReadFull(buffer + done, static_cast<size_t>(length - done));
            if (n > 0)
                done += n;
            else
                ClosePipe();
        }
        if (done == length)
            break;
        // Each pass that leaves the packet incomplete counts. With 100 attempts of 100 ms there
        // are 99 waits, about 9.9 seconds, before the encoder is marked finished.
        if (++failures >= m_retries) {
            m_finished = true;
            return 0;
        }
        WaitBeforeRetry();
    }
    return length;
}

int LAACEncoder::CapBitrate(int sampleRate, unsigned char channels, int kbitPerSecond)
{
    // For 44100 Hz stereo the cap is 2 * 44100 * 0.0045 = 396.9, so 400 kbit becomes 396 while 320
    // passes unchanged.
    const double cap = channels * static_cast<double>(sampleRate) * 0.0045;
    return kbitPerSecond > cap ? static_cast<int>(cap) : kbitPerSecond;
}

namespace {

// The program given, or ours beside the running program.
bool ProgramPath(const char* name, const char* program, char (&path)[kMaxPathBytes])
{
    // A path from the caller is taken without a lookup; otherwise the name must be one of our own
    // programs.
    if (program) {
        snprintf(path, sizeof path, "%s", program);
        return true;
    }
    return LEncoderProgramPath(name, path);
}

} // namespace

bool LIsEncoderProgram(const char* name)
{
    for (const char* own : {"x264enc8", "mp3el2", "aacenc4", "amrenc2"})
        if (strcmp(name, own) == 0)
            return true;
    return false;
}

bool LEncoderProgramPath(const char* name, char (&path)[kMaxPathBytes])
{
    path[0] = 0;
    if (!LIsEncoderProgram(name))
        return false;
    const std::string found = LFindHelperProgram(name);
    // A path that leaves no room for the terminating zero is refused, since a cut one would name
    // another file.
    if (found.empty() || found.size() >= sizeof path)
        return false;
    snprintf(path, sizeof path, "%s", found.c_str());
    return true;
}

LAACEncoder::LAACEncoder(int sampleRate, unsigned char channels, unsigned short kbitPerSecond, bool globalHeader,
                         bool& failed, const char* program)
    : m_sampleRate(sampleRate), m_channels(channels)
{
    // Stays true on the early return and is cleared when Start succeeds, so callers must test it
    // before using the encoder. The other two encoders follow the same pattern.
    failed = true;
    char path[kMaxPathBytes];
    if (!ProgramPath("aacenc4", program, path))
        return;
    char c[16], r[16], b[16];
    snprintf(c, sizeof c, "%d", channels);
    snprintf(r, sizeof r, "%d", sampleRate);
    snprintf(b, sizeof b, "%d", CapBitrate(sampleRate, channels, kbitPerSecond));
    // The list stores pointers into path and the local buffers, which must therefore live until
    // Start returns.
    std::vector<const char*> argv = {path, "-C", c, "-R", r, "-b", b};
    if (globalHeader)
        argv.push_back("-r");
    for (const char* tail : {"-X", "-Z", "-o", "-", "-"})
        argv.push_back(tail);
    argv.push_back(nullptr);
    failed = !Start(argv.data());
}

void LMakeAACAudioSpecificConfig(int sampleRate, int channels, unsigned char (&bytes)[2])
{
    int index;
    // Ranges rather than exact rates, so an odd rate gets a nearby index: 44100 is above 37565 but
    // not above 46008, which gives 4.
    if (sampleRate > 92016)
        index = 0;
    else if (sampleRate >= 75132)
        index = 1;
    else if (sampleRate > 55425)
        index = 2;
    else if (sampleRate > 46008)
        index = 3;
    else if (sampleRate > 37565)
        index = 4;
    else if (sampleRate > 27712)
        index = 5;
    else if (sampleRate > 23003)
        index = 6;
    else if (sampleRate > 18782)
        index = 7;
    else if (sampleRate > 13855)
        index = 8;
    else if (sampleRate > 11501)
        index = 9;
    else if (sampleRate >= 9391)
        index = 10;
    else
        index = 11;
    // The position in the table is the value stored: 6 channels give 6, but 8 channels give 7.
    static constexpr int kChannelCounts[] = {0, 1, 2, 3, 4, 5, 6, 8};
    int configuration = 8;
    for (int i = 0; i < 8; ++i)
        if (kChannelCounts[i] == channels)
            configuration = i;
    constexpr int kObjectTypeLC = 2;
    // For 44100 Hz stereo: 0x1000 | 0x200 | 0x10 = 0x1210, stored high byte first as 0x12, 0x10.
    const unsigned bits = (kObjectTypeLC << 11) | (index << 7) | (configuration << 3);
    bytes[0] = static_cast<unsigned char>(bits >> 8);
    bytes[1] = static_cast<unsigned char>(bits);
}

int LAACEncoder::GetExtraInfo(std::vector<unsigned char>& info) const
{
    unsigned char config[2];
    LMakeAACAudioSpecificConfig(m_sampleRate, m_channels, config);
    // The vector is longer than the set-up data; the returned count, not its size, tells how many
    // bytes matter.
    info.assign(18, 0);
    info[0] = config[0];
    info[1] = config[1];
    return 2;
}

LMP3Encoder::LMP3Encoder(int sampleRate, unsigned char channels, unsigned short kbitPerSecond, bool& failed,
                         const char* program)
    : m_sampleRate(sampleRate)
{
    failed = true;
    char path[kMaxPathBytes];
    if (!ProgramPath("mp3el2", program, path))
        return;
    char rate[24], bitrate[16];
    // The rate is passed in kHz, and %03d keeps the inner zeros: 22050 becomes 22.050, not 22.50.
    snprintf(rate, sizeof rate, "%d.%03d", sampleRate / 1000, sampleRate % 1000);
    snprintf(bitrate, sizeof bitrate, "%d", kbitPerSecond);
    std::vector<const char*> argv = {path, "-r", "-x", "-s", rate};
    if (channels == 1)
        argv.insert(argv.end(), {"-m", "m"});
    else if (channels >= 2)
        argv.insert(argv.end(), {"-m", "j"});
    argv.insert(argv.end(), {"-S", "-b", bitrate, "--cbr", "--nores", "--orvvideo", "-", "-", nullptr});
    failed = !Start(argv.data());
}

// LAMRModeIndex falls back to a fixed position, so the order matters. Frames last 20 ms: MR122 has
// 244 bits, which fill 31 bytes, plus the header byte makes 32.
const LAMRMode kAMRModes[8] = {
    {"MR475", 4750, 13}, {"MR515", 5150, 14}, {"MR59", 5900, 16},   {"MR67", 6700, 18},
    {"MR74", 7400, 20},  {"MR795", 7950, 21}, {"MR102", 10200, 27}, {"MR122", 12200, 32},
};

int LAMRModeIndex(int bitsPerSecond)
{
    // Matches exact rates without rounding: 7000 gets the fallback MR74, not MR67.
    for (int i = 0; i < 8; ++i)
        if (kAMRModes[i].bitsPerSecond == bitsPerSecond)
            return i;
    return 4;
}

// m_frameBytes is computed from m_mode, so m_mode must stay declared before it in the class.
LAMREncoder::LAMREncoder(int bitsPerSecond, bool& failed, const char* program)
    : m_mode(LAMRModeIndex(bitsPerSecond)), m_frameBytes(kAMRModes[m_mode].frameBytes)
{
    failed = true;
    char path[kMaxPathBytes];
    if (!ProgramPath("amrenc2", program, path))
        return;
    const char* argv[] = {path, kAMRModes[m_mode].name, "-", "-", nullptr};
    failed = !Start(argv);
}

bool LAMREncoder::ReadHeader(bool wait)
{
    unsigned char header[kHeaderBytes];
    const long n = wait ? ReadFull(header, sizeof header) : ReadSome(header, sizeof header);
    if (n <= 0)
        ClosePipe();
    // Set even when the header is wrong; both callers then close the pipe, so no frame is read
    // from a stream that failed the check.
    m_headerRead = true;
    return n == kHeaderBytes && memcmp(header, "#!AMR\n", kHeaderBytes) == 0;
}

int LAMREncoder::ReadSoundPacket(unsigned char* buffer)
{
    if (!ReadOpen())
        return 0;
    // The first poll waits for header and frame together, 6 + 20 = 26 bytes for MR74, so the
    // header is not read in pieces; later polls need 20.
    const size_t needed = static_cast<size_t>(m_frameBytes) + (m_headerRead ? 0 : kHeaderBytes);
    if (Available() < needed)
        return 0;
    if (!m_headerRead && !ReadHeader(false)) {
        ClosePipe();
        return 0;
    }
    const long n = ReadSome(buffer, static_cast<size_t>(m_frameBytes));
    if (n <= 0) {
        ClosePipe();
        return 0;
    }
    return static_cast<int>(n);
}

int LAMREncoder::ReadSound(unsigned char* buffer)
{
    if (!ReadOpen())
        return 0;
    if (!m_headerRead && !ReadHeader(true)) {
        ClosePipe();
        return 0;
    }
    const long n = ReadFull(buffer, static_cast<size_t>(m_frameBytes));
    if (n <= 0)
        ClosePipe();
    // A frame cut off by the end of the output is dropped and reported as 0, like the end itself.
    return n == m_frameBytes ? m_frameBytes : 0;
}
