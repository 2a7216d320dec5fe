#pragma once
// A job interface for command-line programs: nobody watches the job, and its
// error texts go to standard error, after an optional program-name prefix.

#include "LProcessInterfaceVoid.h"

#include <cstdio>

class LProcessInterfaceStandardError : public LProcessInterfaceVoid {
public:
    explicit LProcessInterfaceStandardError(const char* prefix = "") : m_prefix(prefix) {}
    void SetError(const char* text) override { std::fprintf(stderr, "%s%s\n", m_prefix, text); }

private:
    const char* m_prefix;
};
