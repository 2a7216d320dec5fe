#pragma once
// The root of every video node: a node that failed to open or build is an
// error node with a non-zero code, never a null pointer.

#include <cstdint>

// Error codes of video nodes.
constexpr uint8_t kVideoErrorNone = 0;
constexpr uint8_t kVideoErrorNoSource = 1;       // empty handle, failed open or conversion
constexpr uint8_t kVideoErrorNoSink = 2;         // empty sink, or an input that cannot be processed
constexpr uint8_t kVideoErrorOpenGL = 6;         // the render control could not set up OpenGL
constexpr uint8_t kVideoErrorAllocation = 9;     // a frame buffer allocation failed
constexpr uint8_t kVideoErrorEncrypted = 10;     // the file's video stream is encrypted

class LVideoError {
public:
    virtual ~LVideoError() = default;
    virtual bool Error() const { return iErrorCode != kVideoErrorNone; }
    virtual int GetErrorCode() const { return iErrorCode; }

protected:
    LVideoError() = default;
    explicit LVideoError(uint8_t code) : iErrorCode(code) { }
    uint8_t iErrorCode = kVideoErrorNone;
};
