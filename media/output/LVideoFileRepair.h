#pragma once
// Repairing a video the index job could not measure: the file is converted
// through the conversion core and the copy loop into a new file in the
// output format of the settings (the player asks for AVI) in a folder of its
// own. The copy is written under a temporary name and takes its final name
// only when it is complete, so a failed or stopped repair leaves nothing
// behind that could later pass for the repaired video.

#include "LProcessInterface.h"
#include "LSoundSource.h"
#include "LVideoSource.h"
#include "LVideoOutputSettings.h"

struct ConvertVideoFileForIndexData {
    const char* path = nullptr;                    // the damaged file
    const char* folder = nullptr;                  // where the copy goes
    const LVideoOutputSettings* settings = nullptr;
    char* outputPath = nullptr;                    // 260 bytes: receives the copy's path
};

// 0 done (outputPath names the copy), 1 stopped, 2 failed; nothing is left
// at the copy's path unless the result is 0.
LProcessResult Process(LProcessInterface& job, ConvertVideoFileForIndexData& data);

// The copy of `path` the repair writes into `folder`: its name without the
// last extension, then the output's extension, made unique. False when it
// does not fit the 260-byte buffer.
bool LVideoFileRepairOutputPath(const char* path, const char* folder, const LVideoOutputSettings& settings,
                                char* outputPath);

// Converts the open sources into `path` (through a temporary name, renamed
// when complete); the result of the copy loop, 2 when the output could not
// be opened or finished. Shared by the repair and the vorn-video tool.
LProcessResult LVideoFileConvertInto(LProcessInterface& job, LVideoSource& video, LSoundSource& sound,
                                     int speakerLayout, const char* path, const LVideoOutputSettings& settings,
                                     bool allowMinimumRate);
