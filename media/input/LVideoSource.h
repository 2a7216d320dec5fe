#pragma once
// A counted handle to a source node. Never empty: a handle without a node
// holds a new error source with code 1.

#include "LVideoSourceBase.h"

class LVideoSource {
public:
    LVideoSource();
    // Takes a reference to the node (a new node starts with none).
    explicit LVideoSource(LVideoSourceBase* node);
    LVideoSource(const LVideoSource& other);
    LVideoSource& operator=(const LVideoSource& other);
    ~LVideoSource();

    LVideoSourceBase* Get() const { return pNode; }
    LVideoSourceBase* operator->() const { return pNode; }
    LVideoSourceBase& operator*() const { return *pNode; }
    bool Error() const { return pNode->Error(); }
    int GetErrorCode() const { return pNode->GetErrorCode(); }
    // The handle and `node` refer to the same node.
    bool Holds(const LVideoSourceBase* node) const { return pNode == node; }

private:
    LVideoSourceBase* pNode;
};
