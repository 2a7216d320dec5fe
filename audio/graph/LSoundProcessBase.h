#pragma once

#include "LSoundSource.h"

// Base of effect and converter stages: a source over an upstream source. It starts
// with the upstream's rate, channels and ceiling, has status 2 when the upstream is
// in error (and still reads its silence), and forwards everything but Read.
class LSoundProcessBase : public LSoundSourceBase {
public:
    explicit LSoundProcessBase(const LSoundSource& upstream);

    int GetPositionSample() const override { return upstream.GetPositionSample(); }
    int GetEndSample() const override { return upstream.GetEndSample(); }
    void Seek(int frame) override { upstream.Seek(frame); }
    bool ControlMessage(int code, long* value) override { return upstream.ControlMessage(code, value); }
    int AdjustRelativeOffset(int offset, int position) override
    {
        return upstream.AdjustRelativeOffset(offset, position);
    }
    bool IsStreaming() const override { return upstream.IsStreaming(); }
    void WaitForStreamingData(int milliseconds) override { upstream.WaitForStreamingData(milliseconds); }

    const LSoundSource& GetUpstream() const { return upstream; }

protected:
    LSoundSource upstream;
};
