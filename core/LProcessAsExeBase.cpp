/*
 * Keeps the job kinds in a linked list threaded through the entries themselves. Registering
 * appends and a lookup walks from the front, so of two entries with the same name the one
 * registered first is found.
 */
#include "LProcessAsExeBase.h"

#include <cstring>

// The registry of job kinds: made empty on first use, its entries deleted
// through their virtual destructors at process exit.
struct LProcessAsExeRegistry {
    LProcessAsExeBase* first = nullptr;
    // Address of the link the next entry goes into: first while the list is empty, then the last
    // entry's m_next.
    LProcessAsExeBase** end = &first;

    ~LProcessAsExeRegistry()
    {
        while (first) {
            LProcessAsExeBase* entry = first;
            // Read before the delete, which takes the link with it.
            first = entry->m_next;
            delete entry;
        }
    }

    void Append(LProcessAsExeBase* entry)
    {
        entry->m_next = nullptr;
        *end = entry;
        end = &entry->m_next;
    }

    LProcessAsExeBase* Find(const char* name) const
    {
        for (LProcessAsExeBase* entry = first; entry; entry = entry->m_next)
            if (strcmp(entry->GetName(), name) == 0)
                return entry;
        return nullptr;
    }
};

static LProcessAsExeRegistry& Registry()
{
    static LProcessAsExeRegistry registry;
    return registry;
}

void LProcessAsExeBase::Register(LProcessAsExeBase* entry)
{
    if (entry)
        Registry().Append(entry);
}

LProcessAsExeBase* LProcessAsExeBase::Find(const char* name)
{
    return name ? Registry().Find(name) : nullptr;
}
