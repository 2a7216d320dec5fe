#pragma once
// Patterns for mkdtemp/mkstemp under $TMPDIR (default /tmp), so that a test
// run pointed at its own temporary folder leaves nothing anywhere else.

#include <cstdlib>
#include <string>

namespace testsupport {

// "<$TMPDIR or /tmp>/<stem>-XXXXXX"
inline std::string TempPattern(const char* stem)
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
}

} // namespace testsupport
