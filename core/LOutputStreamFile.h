#pragma once
// An output stream over one file descriptor, closed when the stream is
// destroyed.

#include "LWriteFile.h"

#include <cstddef>

template <class File>
class LOutputStreamFileBase
{
public:
    File& GetFile() { return m_file; }
    bool Write(const void* data, size_t size) { return m_file.Write(data, size); }

protected:
    File m_file;
};

template <class Base>
class LOutputStream : public Base
{
public:
    LOutputStream() = default;
    LOutputStream(const LOutputStream&) = delete;
    LOutputStream& operator=(const LOutputStream&) = delete;
    virtual ~LOutputStream() = default;

    bool WriteString(const char* text) { return this->GetFile().WriteString(text); }
};

class LOutputStreamFile : public LOutputStream<LOutputStreamFileBase<LWriteFile> >
{
public:
    // Written from the start under an exclusive lock (see LFileOpen.h).
    bool Open(const char* path) { return GetFile().Open(path); }
    void Close() { GetFile().Close(); }
};
