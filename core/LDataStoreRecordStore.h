// The record store that a record list attaches to the records it opens: it
// saves through a copy of that list (a list is only its folder), so a record
// may outlive the list object it came from.
#pragma once

#include "LRecordStore.h"

template <class List>
class LDataStoreRecordStore : public LRecordStore {
public:
    explicit LDataStoreRecordStore(const List& list) : m_list(list) {}
    bool Save(LRecord& record) override { return m_list.Save(record); }

private:
    List m_list;
};
