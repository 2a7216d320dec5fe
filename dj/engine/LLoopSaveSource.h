#pragma once
// A stretch of a source, from a start to an end sample, for writing a deck's
// loop to a file.

#include "LSoundSource.h"

class LLoopSaveSourceBase : public LSoundSourceBase {
public:
    // Clamps start and end into the upstream and seeks it to the start.
    LLoopSaveSourceBase(const LSoundSource& upstream, int start, int end);

    // Frames after the end are silence.
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override { return upstream.GetPositionSample(); }
    int GetEndSample() const override { return end; }
    // Clamped to start..end; nothing for an empty stretch.
    void Seek(int frame) override;

    int GetStart() const { return start; }
    int GetLength() const { return length; }

private:
    LSoundSource upstream;
    int start;
    int end;
    int length;
};

class LLoopSaveSource {
public:
    // An error source with status 8 when end is below 0 or start is not before
    // the upstream's end.
    static LSoundSource OpenSource(LSoundSource& upstream, int start, int end);
};
