#pragma once

// Which row kernels the pixel converters use. Every vector kernel writes the
// same bytes as its scalar counterpart; the level exists so that tests (and
// a user chasing a suspected kernel fault) can run the scalar code.
enum class LPixelConvertLevel : int {
    Scalar = 0,
    SSE2 = 1,
    SSSE3 = 2, // byte shuffles; found at run time
    AVX2 = 3,  // 256-bit integer lanes; found at run time
};

class LPixelConvertSIMD {
public:
    // The best level this processor and build support.
    static LPixelConvertLevel Supported();
    // The level in use; starts at Supported().
    static LPixelConvertLevel Current();
    // Selects a level (capped at Supported()) for every thread and returns
    // the previous one.
    static LPixelConvertLevel Set(LPixelConvertLevel level);

    static bool UseSSE2() { return Current() >= LPixelConvertLevel::SSE2; }
    static bool UseSSSE3() { return Current() >= LPixelConvertLevel::SSSE3; }
    static bool UseAVX2() { return Current() >= LPixelConvertLevel::AVX2; }
};
