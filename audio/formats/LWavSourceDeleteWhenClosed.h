#pragma once
// Wraps a WAV source and deletes its file once the last handle goes (temporary
// decoder output). While it lives it holds a shared lock on the file, so a
// search for a free temporary name (LFile::TestFileShareWriteBlocked) never
// takes the name of a file that is still being read.

#include "LFile.h"
#include "LSoundSource.h"
#include "LSoundSourceBase.h"

class LWavSourceDeleteWhenClosed final : public LSoundSourceBase {
public:
    // Takes the inner source's rate, channels and status; the ceiling is the
    // default one.
    LWavSourceDeleteWhenClosed(const LSoundSource& inner, const char* path);
    // Closes the inner source first, so the file is no longer open, then deletes it.
    ~LWavSourceDeleteWhenClosed() override;

    void Read(int* buffer, int frames) override { source.Read(buffer, frames); }
    int GetPositionSample() const override { return source.GetPositionSample(); }
    int GetEndSample() const override { return source.GetEndSample(); }
    void Seek(int frame) override { source.Seek(frame); }
    bool IsStreaming() const override { return source.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { source.WaitForStreamingData(milliseconds); }

private:
    char path[kMaxPathBytes];
    LSoundSource source;
    int lockDescriptor = -1;
};
