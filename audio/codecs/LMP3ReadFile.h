#pragma once

// An MP3 file opened for the decoder: skips the leading ID3v2 tags, leaves a
// trailing ID3v1 tag out of the readable range and reads through a buffer, so
// that the byte-wise header search costs no system call per byte.
// The same reader also serves an MP3 image held in memory (not copied).
class LMP3ReadFile {
public:
    explicit LMP3ReadFile(const char* path);
    LMP3ReadFile(const unsigned char* image, int size);
    ~LMP3ReadFile();
    LMP3ReadFile(const LMP3ReadFile&) = delete;
    LMP3ReadFile& operator=(const LMP3ReadFile&) = delete;

    // Bytes read (fewer at the data end, 0 without a file).
    int Read(void* out, int bytes);
    bool ReadByte(unsigned char& byte)
    {
        if (mBufferPos < mBufferLength && mBufferStart + mBufferPos < mDataEnd) {
            byte = mBuffer[mBufferPos++];
            return true;
        }
        return ReadByteSlow(byte);
    }
    void Seek(int offset);
    void Skip(int bytes) { Seek(Tell() + bytes); }
    int Tell() const { return mBufferStart + mBufferPos; }
    bool IsOpen() const { return mDescriptor >= 0 || mIsImage; }

    int mDescriptor = -1;
    int mFileSize = 0;
    int mDataStart = 0;
    int mDataEnd = 0;
    int mLameTagPosition = 0;

private:
    static constexpr int kBufferBytes = 32768;
    static constexpr int kID3v1Bytes = 128;

    void ScanTags();
    bool Fill();
    bool ReadByteSlow(unsigned char& byte);

    const unsigned char* mImage = nullptr;
    bool mIsImage = false;
    unsigned char* mOwnBuffer = nullptr;
    const unsigned char* mBuffer = nullptr;
    int mBufferStart = 0;  // file offset of mBuffer[0]
    int mBufferLength = 0;
    int mBufferPos = 0;
};
