// Where an attached record is written back when it is released.
#pragma once

class LRecord;

class LRecordStore {
public:
    virtual ~LRecordStore() = default;
    // Writes the record; false when it could not be written.
    virtual bool Save(LRecord& record) = 0;
};
