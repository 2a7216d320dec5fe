// A kind of job that a child instance can run by name. Entries are made
// with new and handed to Register, which owns them until process exit. The
// program registers none: a child instance refuses every name, so nothing on
// its command line can choose what it runs. A kind that is added must check
// every byte of input it reads.
#pragma once

#include "LProcessAsExeInterface.h"

#include <string>

class LProcessAsExeBase {
public:
    explicit LProcessAsExeBase(const char* name) : m_name(name ? name : "") { }
    virtual ~LProcessAsExeBase() = default;
    LProcessAsExeBase(const LProcessAsExeBase&) = delete;
    LProcessAsExeBase& operator=(const LProcessAsExeBase&) = delete;

    // Reads its input with ReadData before its first stop test, runs the job
    // and ends with exactly one SetResultCode.
    virtual LProcessResult Run(LProcessAsExeInterface& job) = 0;

    const char* GetName() const { return m_name.c_str(); }

    // Appends an entry to the registry, which deletes it at process exit.
    static void Register(LProcessAsExeBase* entry);
    // The first entry whose name matches exactly, or null.
    static LProcessAsExeBase* Find(const char* name);

private:
    friend struct LProcessAsExeRegistry;
    LProcessAsExeBase* m_next = nullptr;
    std::string m_name;
};
