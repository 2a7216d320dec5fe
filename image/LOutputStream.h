#pragma once

#include "LImageJob.h"

#include <algorithm>
#include <cstdint>

// Fixed-width and chunked writes over a byte sink `Base`, which supplies
// WriteBytes(data, n) -> bool, GetPosition() and SetPosition(p).
template <class Base>
class LOutputStream : public Base {
public:
    using Base::Base;

    static constexpr uint32_t kChunkBytes = 8192; // work between two stop checks

    bool WriteUInt8(uint8_t v) { return this->WriteBytes(&v, 1); }
    bool WriteUInt16LE(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return this->WriteBytes(b, 2);
    }
    bool WriteUInt16BE(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        return this->WriteBytes(b, 2);
    }
    bool WriteUInt32LE(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return this->WriteBytes(b, 4);
    }
    bool WriteUInt32BE(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        return this->WriteBytes(b, 4);
    }

    // Writes n bytes in chunks, reporting progress and asking whether to
    // stop after each.
    LProcessResult Write(LProcessInterface& job, const void* data, uint32_t n)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uint32_t remaining = n;
        while (remaining > 0) {
            const uint32_t chunk = std::min(remaining, kChunkBytes);
            if (!this->WriteBytes(bytes, chunk))
                return kProcessFailed;
            bytes += chunk;
            remaining -= chunk;
            job.SetProgress(1.0 - double(remaining) / double(n));
            if (job.IsToStop())
                return kProcessStopped;
        }
        return kProcessDone;
    }
};
