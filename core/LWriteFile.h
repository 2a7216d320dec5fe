#pragma once
// Files open for writing: LWriteFileRef is a non-owning handle; LWriteFile
// owns its descriptor. Files the system writes as a whole should go through
// LAtomicFileWriter instead, whose descriptor an LWriteFileRef can wrap.

#include <cstddef>

class LWriteFileRef
{
public:
    LWriteFileRef() = default;
    explicit LWriteFileRef(int descriptor) : m_fd(descriptor) {}

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // True when every byte was written; with no open file true only for an
    // empty text.
    bool WriteString(const char* text);
    bool WriteStringUTF8(const char* text) { return WriteString(text); }
    bool Write(const void* data, size_t size);

protected:
    int m_fd = -1;
};

class LWriteFile : public LWriteFileRef
{
public:
    LWriteFile() = default;
    LWriteFile(const LWriteFile&) = delete;
    LWriteFile& operator=(const LWriteFile&) = delete;
    ~LWriteFile() { Close(); }

    // Written from the start: exclusive lock taken at once, then truncated.
    bool Open(const char* path);
    // Updated in place: not truncated, exclusive lock within timeoutMs.
    bool OpenUpdate(const char* path, unsigned timeoutMs);
    void Close();
};
