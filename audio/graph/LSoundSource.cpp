#include "LSoundSource.h"

#include "LSoundSourceError.h"

namespace {
LSoundSourceBase* NewErrorSource(unsigned char status)
{
    return new LSoundSourceError(status);
}
} // namespace

LSoundSource::LSoundSource(unsigned char status) : node(NewErrorSource(status))
{
    AddReference(node);
}

LSoundSource::LSoundSource(LSoundSourceBase* newNode)
    : node(newNode ? newNode : NewErrorSource(kSoundStatusErrorSource))
{
    AddReference(node);
}

LSoundSource::LSoundSource(const LSoundSource& other) : node(other.node)
{
    AddReference(node);
}

LSoundSource& LSoundSource::operator=(const LSoundSource& other)
{
    LSoundSourceBase* incoming = other.node;
    AddReference(incoming);
    Release(node);
    node = incoming;
    return *this;
}

LSoundSource::~LSoundSource()
{
    Release(node);
}

void LSoundSource::Close()
{
    LSoundSourceBase* replacement = NewErrorSource(kSoundStatusErrorSource);
    AddReference(replacement);
    Release(node);
    node = replacement;
}

void LSoundSource::AddReference(LSoundSourceBase* target)
{
    target->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void LSoundSource::Release(LSoundSourceBase* target)
{
    // The release that brings the count to 0 deletes the node; a stage's destructor
    // releases its upstream in turn, so the whole chain goes from the output end.
    if (target->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete target;
}
