/*
 * Opens TCP connections and moves bytes over them for a job that can be stopped. ProcessConnect
 * opens a non-blocking descriptor, so the waiting happens in poll, in slices of at most 200 ms;
 * between slices the loops charge the slice to the time limit and ask the job whether to stop. The
 * receive functions build on each other: ProcessWaitForDataOrClose waits, ProcessRecvReady and
 * ProcessRecvToCharacter add one read, and the exact-size and line readers repeat those. A socket
 * must be connected before its Ref is sent to or read from.
 */
#include "LIPSocketTCP.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Lines of any length are read in pieces of this size; a line of 60 bytes takes at least two
// rounds.
constexpr size_t kLineChunkBytes = 48;

enum class Ready { Yes, SliceOver, Error };

// One slice of waiting for events on the descriptor.
Ready WaitSlice(int descriptor, short events, unsigned limitMs)
{
    // poll also returns above 0 for an error or a hang-up, so Yes means that the next socket call
    // will not have to wait, not that it will succeed.
    pollfd entry {descriptor, events, 0};
    const int sliceMs = int(limitMs < kSocketWaitSliceMs ? limitMs : kSocketWaitSliceMs);
    for (;;) {
        int n = poll(&entry, 1, sliceMs);
        if (n > 0)
            return Ready::Yes;
        if (n == 0)
            return Ready::SliceOver;
        // A signal restarts the slice at its full length, so interrupted waits can last longer
        // than the limit.
        if (errno != EINTR)
            return Ready::Error;
    }
}

// Shared by both line readers, since the writer needs nothing but Put. The limit applies to each
// piece, not to the whole line.
template <class Writer>
int RecvLine(LProcessInterface& job, LIPSocketTCPRef socket, Writer& writer, unsigned limitMs)
{
    bool anyArrived = false;
    for (;;) {
        char chunk[kLineChunkBytes];
        size_t got = 0;
        int result = ProcessRecvToCharacter(job, socket, chunk, sizeof chunk, got, "\n", limitMs);
        if (result == kProcessStopped)
            return kProcessStopped;
        // A close or time-out after some bytes ends the line there; the next call, finding
        // nothing, then reports the failure.
        if (result != kProcessDone)
            return anyArrived ? kProcessDone : kProcessFailed;
        anyArrived = true;
        // got is at least 1 here, because ProcessRecvToCharacter reports done only after receiving
        // something.
        const bool endOfLine = chunk[got - 1] == '\n';
        size_t keep = got;
        if (endOfLine)
            --keep;
        // Tested for a piece without LF as well: CR and LF may arrive in different pieces, and by
        // the time the LF is seen the CR would already be in the writer.
        if (keep > 0 && chunk[keep - 1] == '\r')
            --keep;
        for (size_t i = 0; i < keep; ++i)
            writer.Put(chunk[i]);
        if (endOfLine)
            return kProcessDone;
    }
}

} // namespace

void LIPSocketTCP::Close()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    // Resetting to -1 makes a second Close, or the destructor after it, do nothing.
    m_descriptor = -1;
}

void LIPSocketTCP::Adopt(int descriptor)
{
    Close();
    m_descriptor = descriptor;
}

int ProcessConnect(LProcessInterface& job, LIPSocketTCP& socket, const LIPAddressWithPort& address, unsigned limitMs)
{
    // A fresh non-blocking stream socket of the address's family.
    // MSG_NOSIGNAL on every send stands in for a socket option against
    // SIGPIPE.
    socket.Close();
    const bool six = address.family == AF_INET6;
    int descriptor = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return kProcessFailed;
    // The socket owns the descriptor from here on, so each failure below closes it through
    // socket.Close() and leaves the socket empty.
    socket.Adopt(descriptor);
    int sendBuffer = kSocketSendBufferBytes;
    setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

    // The result of a failed lookup.
    if (!six && address.address == kIPAddressNone) {
        socket.Close();
        return kProcessFailed;
    }

    // Connect, waiting in slices for the outcome.
    sockaddr_storage peer {};
    socklen_t peerLength = 0;
    if (six) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = address.port;
        memcpy(&in6->sin6_addr, address.address6, sizeof in6->sin6_addr);
        peerLength = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&peer);
        in4->sin_family = AF_INET;
        in4->sin_port = address.port;
        in4->sin_addr.s_addr = address.address;
        peerLength = sizeof(sockaddr_in);
    }
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), peerLength) == 0)
        return kProcessDone;
    // On a non-blocking socket EINPROGRESS means that the handshake has started; other errors are
    // final.
    if (errno != EINPROGRESS) {
        socket.Close();
        return kProcessFailed;
    }
    // With a limit of 500 ms and no interruption the slices are 200, 200 and 100 ms: remainingMs
    // goes 500, 300, 100, and the last slice ends in failure.
    for (unsigned remainingMs = limitMs;;) {
        Ready ready = WaitSlice(descriptor, POLLOUT, remainingMs);
        if (ready == Ready::Yes) {
            int error = 0;
            socklen_t length = sizeof error;
            // A refused connection also makes the socket writable, so the real outcome has to be
            // fetched from SO_ERROR.
            if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                return kProcessDone;
            socket.Close();
            return kProcessFailed;
        }
        if (ready == Ready::Error || remainingMs <= kSocketWaitSliceMs) {
            socket.Close();
            return kProcessFailed;
        }
        remainingMs -= kSocketWaitSliceMs;
        if (job.IsToStop()) {
            socket.Close();
            return kProcessStopped;
        }
    }
}

int ProcessConnect(LProcessInterface& job, LIPSocketTCP& socket, const LIPAddressMultiHomedWithPort& address,
                   unsigned limitMs)
{
    for (uint32_t i = 0; i < address.count && i < LIPAddressMultiHomedWithPort::kMaxAddresses; ++i) {
        int result = ProcessConnect(job, socket, address.Get(i), limitMs);
        // A stop must end the search as well as a success; only a failed address leads on to the
        // next one. With four addresses the wait can reach four times limitMs.
        if (result != kProcessFailed)
            return result;
    }
    return kProcessFailed;
}

int ProcessHTTPConnect(LProcessInterface& job, LIPSocketTCP& socket, const char* host, unsigned limitMs,
                       uint16_t defaultPort)
{
    LIPAddressMultiHomedWithPort address;
    address.Resolve(host, defaultPort);
    // A failed lookup leaves no addresses, which the call below turns into a failure.
    return ProcessConnect(job, socket, address, limitMs);
}

int ProcessSend(LProcessInterface& job, LIPSocketTCPRef socket, const void* data, size_t length, unsigned limitMs)
{
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    // The stop request is checked before each attempt, so a job already stopped sends nothing, and
    // one stopped midway may leave part of the data sent.
    while (!job.IsToStop()) {
        if (sent == length)
            return kProcessDone;
        ssize_t n = send(socket.Descriptor(), bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += size_t(n);
            if (sent == length)
                return kProcessDone;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return kProcessFailed;
        }
        // Partial send or a full buffer: wait for room.
        Ready ready = WaitSlice(socket.Descriptor(), POLLOUT, limitMs);
        if (ready == Ready::Error)
            return kProcessFailed;
        if (ready == Ready::SliceOver) {
            if (limitMs <= kSocketWaitSliceMs)
                return kProcessFailed;
            // Only slices that pass without room are charged, so a slow peer that keeps taking
            // data can stretch the call beyond limitMs.
            limitMs -= kSocketWaitSliceMs;
        }
    }
    return kProcessStopped;
}

int ProcessWaitForDataOrClose(LProcessInterface& job, LIPSocketTCPRef socket, unsigned limitMs)
{
    for (;;) {
        if (job.IsToStop())
            return kProcessStopped;
        if (socket.Descriptor() < 0)
            return kProcessFailed;
        // A poll error also counts as done: the receive that follows meets the error and reports
        // it.
        if (WaitSlice(socket.Descriptor(), POLLIN, limitMs) != Ready::SliceOver)
            return kProcessDone;
        if (limitMs <= kSocketWaitSliceMs)
            return kProcessFailed;
        limitMs -= kSocketWaitSliceMs;
    }
}

int ProcessRecvReady(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                     unsigned limitMs)
{
    received = 0;
    for (;;) {
        int result = ProcessWaitForDataOrClose(job, socket, limitMs);
        if (result != kProcessDone)
            return result;
        ssize_t n = recv(socket.Descriptor(), buffer, size, 0);
        if (n > 0) {
            received = size_t(n);
            return kProcessDone;
        }
        // Zero is the end of the stream and is tested first, because errno says nothing then. The
        // three listed errors mean that no data was there after all, and the wait starts again
        // with the full limit.
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return kProcessFailed;
    }
}

int ProcessRecvBytes(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                     unsigned limitMs)
{
    char* bytes = static_cast<char*>(buffer);
    received = 0;
    while (received < size) {
        size_t got = 0;
        int result = ProcessRecvReady(job, socket, bytes + received, size - received, got, limitMs);
        // Added before the result is checked, so received is right on failure too: 600 of 1000
        // bytes and then a close gives 600 and a failure, which ProcessRecvAll turns into done.
        received += got;
        if (result != kProcessDone)
            return result;
    }
    return kProcessDone;
}

int ProcessRecvAll(LProcessInterface& job, LIPSocketTCPRef socket, void* buffer, size_t size, size_t& received,
                   unsigned limitMs)
{
    int result = ProcessRecvBytes(job, socket, buffer, size, received, limitMs);
    return result == kProcessStopped ? kProcessStopped : kProcessDone;
}

int ProcessRecvToCharacter(LProcessInterface& job, LIPSocketTCPRef socket, char* buffer, size_t size,
                           size_t& received, const char* characters, unsigned limitMs)
{
    received = 0;
    if (size == 0)
        return kProcessFailed;
    for (;;) {
        int result = ProcessWaitForDataOrClose(job, socket, limitMs);
        if (result != kProcessDone)
            return result;
        // Peeking leaves the bytes in the socket, so that those after the match stay there for the
        // next reader, such as a body that follows a header line. With "\n" as the character,
        // "OK\r\nAB" is peeked as 6 bytes but only 4 are taken.
        ssize_t peeked = recv(socket.Descriptor(), buffer, size, MSG_PEEK);
        if (peeked == 0)
            return kProcessFailed;
        if (peeked < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return kProcessFailed;
        }
        size_t take = size_t(peeked);
        for (size_t i = 0; i < size_t(peeked); ++i) {
            // strchr would find the terminating NUL of characters for a zero byte, hence the
            // separate test.
            if (buffer[i] != 0 && strchr(characters, buffer[i])) {
                take = i + 1;
                break;
            }
        }
        ssize_t n = recv(socket.Descriptor(), buffer, take, 0);
        if (n <= 0)
            return kProcessFailed;
        received = size_t(n);
        return kProcessDone;
    }
}

int ProcessRecvLineToWriter(LProcessInterface& job, LIPSocketTCPRef socket, LFixedLengthStringWriterTemplate<char>& writer,
                            unsigned limitMs)
{
    return RecvLine(job, socket, writer, limitMs);
}

int ProcessRecvLineToWriter(LProcessInterface& job, LIPSocketTCPRef socket, LStringLongTemplateWriter<char>& writer,
                            unsigned limitMs)
{
    return RecvLine(job, socket, writer, limitMs);
}
