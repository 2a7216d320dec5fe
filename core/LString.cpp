#include "LString.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

constexpr unsigned kLoadLockWaitMs = 1000;
constexpr unsigned kLockPollMs = 10;
// Files of 4 GiB or more are loaded as empty: lengths are 32-bit.
constexpr std::uint64_t kMaxLoadBytes = 0xFFFFFFFEull;

// A shared advisory lock within a time limit; whether or not it is granted,
// the caller reads on.
bool LockSharedWithin(int fd, unsigned timeoutMs)
{
    for (unsigned waited = 0;; waited += kLockPollMs) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= timeoutMs)
            return false;
        usleep(kLockPollMs * 1000);
    }
}

template <class Writer>
void PutText(Writer& writer, const char* text)
{
    for (; *text; ++text)
        writer.Put(*text);
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

template <class Writer>
void LHTMLEncodeToWriter(Writer& writer, const char* text)
{
    if (!text)
        return;
    bool pending = false;    // a line break read and not yet written
    bool paragraph = false;  // a blank line seen in the current run of breaks
    char first = 0;          // CR or LF, whichever began the run
    for (const char* p = text;; ++p) {
        const char c = *p;
        if (IsLineBreak(c)) {
            if (!pending) {
                first = c;
                pending = true;
                paragraph = false;
            } else if (c == first) {  // a new line (else the other half of CR LF)
                if (paragraph)
                    PutText(writer, "<br>");
                paragraph = true;
            }
            continue;
        }
        if (paragraph)
            PutText(writer, "<p>");
        else if (pending)
            PutText(writer, "<br>");
        pending = false;
        if (!c)
            return;
        switch (c) {
        case '&': PutText(writer, "&amp;"); break;
        case '<': PutText(writer, "&lt;"); break;
        case '>': PutText(writer, "&gt;"); break;
        case '"': PutText(writer, "&quot;"); break;
        case '\'': PutText(writer, "&#39;"); break;
        default: writer.Put(c); break;
        }
        paragraph = false;
    }
}

template void LHTMLEncodeToWriter(LFixedLengthStringWriterTemplate<char>&, const char*);
template void LHTMLEncodeToWriter(LStringLongTemplateWriter<char>&, const char*);
template void LHTMLEncodeToWriter(LStringLongTemplateAppender<char>&, const char*);

bool LLoadText(const char* path, LStringLongTemplate<char>& out)
{
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    LockSharedWithin(fd, kLoadLockWaitMs);
    struct stat info {};
    std::uint64_t size = 0;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxLoadBytes) {
        close(fd);
        out.SetLength(0);
        errno = EFBIG;
        return false;
    }
    out.GrowToSize(static_cast<std::uint32_t>(size + 1));
    char* buffer = out.GetBuffer();
    std::uint64_t got = 0;
    int error = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Part of a file is no reading of it: callers would take the
            // missing rest for settings that were never there.
            error = n < 0 ? errno : EIO;
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    out.SetLength(static_cast<std::uint32_t>(got));
    close(fd);  // releases the lock
    if (got < size) {
        out.SetLength(0);
        errno = error;
        return false;
    }
    return true;
}

bool LLoadTextAutoChar(const char* path, LStringLongTemplate<char>& out)
{
    if (!LLoadText(path, out))
        return false;
    const std::uint32_t length = out.GetLength();
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out.GetBuffer());
    // UTF-16 with its mark, big-endian (FE FF) or little-endian (FF FE).
    if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
        const bool bigEndian = bytes[0] == 0xFE;
        // An odd last byte counts as a unit whose other byte is zero.
        const std::uint32_t units = (length - 2 + 1) / 2;
        std::unique_ptr<unsigned short[]> text(new unsigned short[units + 1]);
        for (std::uint32_t i = 0; i < units; ++i) {
            const unsigned first = bytes[2 + 2 * i];
            const unsigned second = 3 + 2 * i < length ? bytes[3 + 2 * i] : 0;
            text[i] = static_cast<unsigned short>(bigEndian ? (first << 8) | second : first | (second << 8));
        }
        text[units] = 0;
        LCopyFromUnicode(out, text.get());
        return true;
    }
    // UTF-8 with its mark: the text after it.
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        std::memmove(bytes, bytes + 3, length - 3);
        out.SetLength(length - 3);
        return true;
    }
    // Anything else is taken as UTF-8 as it is.
    return true;
}

int atoh(const char* text)
{
    std::uint32_t value = 0;
    for (const char* p = text; p && *p; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return static_cast<int>(value);
}

char* strlwr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* strupr(char* text)
{
    for (char* p = text; p && *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

int lstrlen(const unsigned short* text)
{
    int n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

void randomize()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    std::srand(static_cast<unsigned>(now.tv_sec * 1000 + now.tv_usec / 1000));
    std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(std::rand()));
}

int LHexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
