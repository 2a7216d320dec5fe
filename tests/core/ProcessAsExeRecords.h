// Reads back the records a child instance writes on its standard output, the
// way a parent would.
#pragma once

#include "LProcessAsExeInterface.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ProcessAsExeRecord {
    uint8_t code = 0;
    std::string text;     // error and status records
    double progress = 0;  // progress records
    std::string data;     // result data of done and failed records
};

// Splits a record stream. A result record takes the rest of the stream as
// its data. False with a message for an unknown code or a truncated record.
inline bool DecodeProcessAsExeRecords(const std::string& bytes, std::vector<ProcessAsExeRecord>& records,
                                      std::string& error)
{
    size_t at = 0;
    while (at < bytes.size()) {
        ProcessAsExeRecord record;
        record.code = uint8_t(bytes[at++]);
        switch (record.code) {
        case kRecordHeartbeat:
        case kRecordIndeterminateOn:
        case kRecordIndeterminateOff:
        case kRecordResultStopped:
            break;
        case kRecordProgress:
            if (bytes.size() - at < sizeof(double)) {
                error = "truncated progress record at " + std::to_string(at - 1);
                return false;
            }
            memcpy(&record.progress, bytes.data() + at, sizeof(double));
            at += sizeof(double);
            break;
        case kRecordError:
        case kRecordStatusLine0:
        case kRecordStatusLine0 + 1:
        case kRecordStatusLine0 + 2: {
            uint16_t length = 0;
            if (bytes.size() - at < sizeof length) {
                error = "truncated text length at " + std::to_string(at - 1);
                return false;
            }
            memcpy(&length, bytes.data() + at, sizeof length);
            at += sizeof length;
            if (bytes.size() - at < length) {
                error = "truncated text at " + std::to_string(at - 3);
                return false;
            }
            record.text.assign(bytes, at, length);
            at += length;
            break;
        }
        case kRecordResultDone:
        case kRecordResultFailed:
            record.data.assign(bytes, at, std::string::npos);
            at = bytes.size();
            break;
        default:
            error = "unknown record code " + std::to_string(record.code) + " at " + std::to_string(at - 1);
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}

// The codes of the records, heartbeats left out, for comparing sequences.
inline std::vector<int> RecordCodesWithoutHeartbeats(const std::vector<ProcessAsExeRecord>& records)
{
    std::vector<int> codes;
    for (const ProcessAsExeRecord& record : records)
        if (record.code != kRecordHeartbeat)
            codes.push_back(record.code);
    return codes;
}
