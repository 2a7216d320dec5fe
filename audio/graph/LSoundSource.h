#pragma once

#include "LSoundSourceBase.h"

// A counted handle to a source node. Never empty: a failed or closed handle points
// to an error source whose status says why, so any handle can be read.
class LSoundSource {
public:
    // A new error source (11025 Hz, mono) with the given status.
    LSoundSource() : LSoundSource(kSoundStatusErrorSource) {}
    explicit LSoundSource(unsigned char status);
    // Takes a newly made node (count 0 -> 1); a null node becomes an error source.
    explicit LSoundSource(LSoundSourceBase* node);
    LSoundSource(const LSoundSource& other);
    // Adds to the other node's count before releasing the own node, so assigning a
    // handle to itself keeps its node.
    LSoundSource& operator=(const LSoundSource& other);
    ~LSoundSource();

    // Releases the node and puts a new error source (status 1) in its place.
    void Close();

    LSoundSourceBase* Get() const { return node; }
    LSoundSourceBase* operator->() const { return node; }
    LSoundSourceBase& operator*() const { return *node; }
    bool IsSameNode(const LSoundSource& other) const { return node == other.node; }

    // Runs on the feeder thread (see LSoundSourceBase::Read).
    void Read(int* buffer, int frames) const { node->Read(buffer, frames); }
    int GetPositionSample() const { return node->GetPositionSample(); }
    int GetEndSample() const { return node->GetEndSample(); }
    void Seek(int frame) const { node->Seek(frame); }
    bool ControlMessage(int code, long* value) const { return node->ControlMessage(code, value); }
    int AdjustRelativeOffset(int offset, int position) const
    {
        return node->AdjustRelativeOffset(offset, position);
    }
    bool IsStreaming() const { return node->IsStreaming(); }
    void WaitForStreamingData(int milliseconds) const { node->WaitForStreamingData(milliseconds); }
    int GetSampleRate() const { return node->GetSampleRate(); }
    unsigned char GetChannels() const { return node->GetChannels(); }
    int GetPeakCeiling() const { return node->GetPeakCeiling(); }
    unsigned char GetStatus() const { return node->GetStatus(); }
    bool Error() const { return node->Error(); }

    // Number of handles sharing the node (for diagnostics and tests).
    int GetReferenceCount() const { return node->referenceCount.load(std::memory_order_relaxed); }

private:
    static void AddReference(LSoundSourceBase* node);
    static void Release(LSoundSourceBase* node);

    LSoundSourceBase* node;
};
