#include "LVideoSource.h"

LVideoSource::LVideoSource() : LVideoSource(new LVideoSourceError(kVideoErrorNoSource)) { }

LVideoSource::LVideoSource(LVideoSourceBase* node) : pNode(node ? node : new LVideoSourceError(kVideoErrorNoSource))
{
    pNode->AddRef();
}

LVideoSource::LVideoSource(const LVideoSource& other) : pNode(other.pNode)
{
    pNode->AddRef();
}

LVideoSource& LVideoSource::operator=(const LVideoSource& other)
{
    other.pNode->AddRef(); // first: assigning a handle to itself keeps the node
    pNode->Release();
    pNode = other.pNode;
    return *this;
}

LVideoSource::~LVideoSource()
{
    pNode->Release();
}
