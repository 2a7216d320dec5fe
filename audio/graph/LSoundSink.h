#pragma once

#include "LSoundSinkBase.h"

// A counted handle to a sink node. Never empty: a failed or closed handle points to
// an error sink that drops what it is given.
class LSoundSink {
public:
    LSoundSink();
    // Takes a newly made node (count 0 -> 1); a null node becomes an error sink.
    explicit LSoundSink(LSoundSinkBase* node);
    LSoundSink(const LSoundSink& other);
    LSoundSink& operator=(const LSoundSink& other);
    ~LSoundSink();

    // Releases the node (the last handle finishes a file) and puts a new error sink
    // in its place.
    void Close();

    LSoundSinkBase* Get() const { return node; }
    LSoundSinkBase* operator->() const { return node; }
    LSoundSinkBase& operator*() const { return *node; }
    bool IsSameNode(const LSoundSink& other) const { return node == other.node; }

    int Write(const int* buffer, int frames) const { return node->Write(buffer, frames); }
    void Seek(int frame) const { node->Seek(frame); }
    int GetFramesWritten() const { return node->GetFramesWritten(); }
    int GetSampleRate() const { return node->GetSampleRate(); }
    unsigned char GetChannels() const { return node->GetChannels(); }
    bool Error() const { return node->Error(); }
    int GetReferenceCount() const { return node->referenceCount.load(std::memory_order_relaxed); }

private:
    static void AddReference(LSoundSinkBase* node);
    static void Release(LSoundSinkBase* node);

    LSoundSinkBase* node;
};
