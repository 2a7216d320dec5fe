#include "LVideoSinkBase.h"

LVideoSinkBase::~LVideoSinkBase()
{
    mSubtitles.Clear();
}

void LVideoSinkBase::Release()
{
    if (iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

LVideoSink::LVideoSink() : LVideoSink(new LVideoSinkError(kVideoErrorNoSink)) { }

LVideoSink::LVideoSink(LVideoSinkBase* node) : pNode(node ? node : new LVideoSinkError(kVideoErrorNoSink))
{
    pNode->AddRef();
}

LVideoSink::LVideoSink(const LVideoSink& other) : pNode(other.pNode)
{
    pNode->AddRef();
}

LVideoSink& LVideoSink::operator=(const LVideoSink& other)
{
    other.pNode->AddRef();
    pNode->Release();
    pNode = other.pNode;
    return *this;
}

LVideoSink::~LVideoSink()
{
    pNode->Release();
}

void LVideoSink::Close()
{
    LVideoSinkBase* old = pNode;
    pNode = new LVideoSinkError(kVideoErrorNoSink);
    pNode->AddRef();
    old->Release();
}
