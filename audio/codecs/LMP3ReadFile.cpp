/*
 * Gives the decoder byte-wise and block access to an MP3, either from a descriptor through a
 * buffer or straight from a caller's memory image. Both use one window, whose read position in the
 * file is mBufferStart + mBufferPos. The constructors set up the window, then ScanTags narrows the
 * readable range to mDataStart..mDataEnd. Reads that exhaust the window call Fill, while Seek only
 * moves the position and leaves the loading to the next read.
 */
#include "LMP3ReadFile.h"
#include "LFileOpen.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kID3v2HeaderBytes = 10;
}

LMP3ReadFile::LMP3ReadFile(const char* path)
{
    mDescriptor = LOpenFileForReading(path);
    if (mDescriptor >= 0) {
        struct stat st {};
        // A file larger than INT_MAX keeps mFileSize at 0, so every read from it returns nothing.
        if (fstat(mDescriptor, &st) == 0 && st.st_size <= INT_MAX)
            mFileSize = static_cast<int>(st.st_size);
        mOwnBuffer = new unsigned char[kBufferBytes];
        mBuffer = mOwnBuffer;
    }
    ScanTags();
}

LMP3ReadFile::LMP3ReadFile(const unsigned char* image, int size) : mIsImage(true)
{
    if (image != nullptr && size > 0) {
        mImage = image;
        mFileSize = size;
        mBuffer = image;
        mBufferLength = size;
    }
    ScanTags();
}

LMP3ReadFile::~LMP3ReadFile()
{
    if (mDescriptor >= 0)
        close(mDescriptor);
    delete[] mOwnBuffer;
}

void LMP3ReadFile::ScanTags()
{
    mDataStart = 0;
    mDataEnd = mFileSize;
    unsigned char head[4];
    int got = Read(head, 4);
    while (got >= 3 && memcmp(head, "ID3", 3) == 0) {
        unsigned char rest[6];
        if (Read(rest, 6) < 1 || rest[0] == 0xFF || rest[1] == 0xFF || (rest[2] | rest[3] | rest[4] | rest[5]) & 0x80)
            break;
        // The size holds seven bits per byte: 0, 0, 2, 1 gives 2 * 128 + 1 = 257, and mDataStart
        // moves by 257 + 10.
        const int size = (rest[2] << 21) | (rest[3] << 14) | (rest[4] << 7) | rest[5];
        if (size >= mFileSize)
            break;
        Skip(size);
        mDataStart += size + kID3v2HeaderBytes;
        got = Read(head, 4);
    }
    if (mFileSize >= kID3v1Bytes) {
        unsigned char tag[kID3v1Bytes];
        Seek(mFileSize - kID3v1Bytes);
        if (Read(tag, kID3v1Bytes) == kID3v1Bytes && memcmp(tag, "TAG", 3) == 0)
            mDataEnd -= kID3v1Bytes;
    }
    Seek(0);
}

bool LMP3ReadFile::Fill()
{
    if (mIsImage || mDescriptor < 0)
        return false;
    const int start = Tell();
    const int want = std::min(kBufferBytes, mDataEnd - start);
    if (want <= 0)
        return false;
    // pread takes its own offset, so the descriptor's position never matters. A failed read leaves
    // an empty window at the same Tell().
    const ssize_t got = pread(mDescriptor, mOwnBuffer, static_cast<size_t>(want), start);
    mBufferStart = start;
    mBufferPos = 0;
    mBufferLength = got > 0 ? static_cast<int>(got) : 0;
    return mBufferLength > 0;
}

bool LMP3ReadFile::ReadByteSlow(unsigned char& byte)
{
    if (Tell() >= mDataEnd || !Fill())
        return false;
    byte = mBuffer[mBufferPos++];
    return true;
}

int LMP3ReadFile::Read(void* out, int bytes)
{
    auto* dest = static_cast<unsigned char*>(out);
    int done = 0;
    while (done < bytes) {
        // The window can hold bytes beyond mDataEnd, such as the ID3v1 tag of an image, so both
        // limits apply.
        const int limit = std::min(mBufferLength - mBufferPos, mDataEnd - Tell());
        if (limit <= 0) {
            if (Tell() >= mDataEnd || !Fill())
                break;
            continue;
        }
        const int n = std::min(limit, bytes - done);
        memcpy(dest + done, mBuffer + mBufferPos, static_cast<size_t>(n));
        mBufferPos += n;
        done += n;
    }
    return done;
}

void LMP3ReadFile::Seek(int offset)
{
    offset = std::clamp(offset, 0, mFileSize);
    if (mIsImage) {
        mBufferPos = offset;
        return;
    }
    // The window's end counts as inside: the next read finds nothing left and fills from exactly
    // there.
    if (offset >= mBufferStart && offset <= mBufferStart + mBufferLength) {
        mBufferPos = offset - mBufferStart;
        return;
    }
    mBufferStart = offset;
    mBufferPos = 0;
    mBufferLength = 0;
}
