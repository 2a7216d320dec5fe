/*
 * Collects equal bytes into one pending run, which EncodeRun turns into bytes of the line buffer
 * and WriteRow flushes to the stream. Init must come first, since Emit drops bytes that do not
 * fit.
 */
#include "LPCXRLEEncoder.h"

#include <new>

bool LPCXRLEEncoder::Init(uint32_t size)
{
    pBuffer.reset(new (std::nothrow) uint8_t[size]);
    iSize = pBuffer ? size : 0;
    iUsed = 0;
    iLineValues = 0;
    iRunLength = 0;
    return pBuffer != nullptr;
}

void LPCXRLEEncoder::AppendValue(uint8_t value)
{
    ++iLineValues;
    if (iRunLength > 0 && value == iRunValue) {
        if (++iRunLength == kLongestRun)
            EncodeRun();
        return;
    }
    if (iRunLength > 0)
        EncodeRun();
    iRunValue = value;
    iRunLength = 1;
}

void LPCXRLEEncoder::EncodeRun()
{
    if (iRunLength == 0)
        return;
    // A lone value of 192 or more would read as a count, so 200 is written as 193, 200.
    if (iRunLength == 1 && iRunValue < kCountBase) {
        Emit(iRunValue);
    } else {
        Emit(uint8_t(kCountBase + iRunLength));
        Emit(iRunValue);
    }
    iRunLength = 0;
}

LProcessResult LPCXRLEEncoder::WriteRow(LOutputStreamByteArray& stream)
{
    EncodeRun();
    if (iLineValues & 1)
        Emit(0);
    const bool ok = stream.WriteBytes(pBuffer.get(), iUsed);
    iUsed = 0;
    iLineValues = 0;
    return ok ? kProcessDone : kProcessFailed;
}
