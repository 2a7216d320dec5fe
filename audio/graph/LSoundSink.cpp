/*
 * Counts the handles on a sink node and deletes the node with the last one. Each constructor adds
 * its own reference, and replacing a node takes the new reference before dropping the old.
 */
#include "LSoundSink.h"

#include "LSoundSinkError.h"

LSoundSink::LSoundSink() : node(new LSoundSinkError)
{
    AddReference(node);
}

LSoundSink::LSoundSink(LSoundSinkBase* newNode) : node(newNode ? newNode : new LSoundSinkError)
{
    AddReference(node);
}

LSoundSink::LSoundSink(const LSoundSink& other) : node(other.node)
{
    AddReference(node);
}

LSoundSink& LSoundSink::operator=(const LSoundSink& other)
{
    LSoundSinkBase* incoming = other.node;
    // Taken first so that self-assignment cannot bring the count to 0.
    AddReference(incoming);
    Release(node);
    node = incoming;
    return *this;
}

LSoundSink::~LSoundSink()
{
    Release(node);
}

void LSoundSink::Close()
{
    LSoundSinkBase* replacement = new LSoundSinkError;
    AddReference(replacement);
    Release(node);
    node = replacement;
}

void LSoundSink::AddReference(LSoundSinkBase* target)
{
    target->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void LSoundSink::Release(LSoundSinkBase* target)
{
    if (target->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete target;
}
