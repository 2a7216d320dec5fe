#pragma once
// A file reference record (volume, parent folder, name) for a path,
// including a file that does not exist yet in an existing folder. On Linux
// the volume is the device number and the parent id the parent folder's
// inode number, both folded to the record's widths.

#include <cstddef>
#include <cstdint>

struct FSSpec
{
    int16_t vRefNum = 0;
    int32_t parID = 0;
    unsigned char name[64] = {}; // length byte, then up to 63 bytes
};

constexpr int kFSSpecNoError = 0;
constexpr int kFSSpecFileNotFound = -43; // also: the name does not fit
constexpr int kFSSpecCannotMake = -108;
constexpr size_t kFSSpecNameMaxBytes = 63;

class LToFSSpec
{
public:
    static int CStringToFSSpec(const char* path, FSSpec& spec);
};
