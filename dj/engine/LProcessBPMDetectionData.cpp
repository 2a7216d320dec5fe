/*
 * Prepares a detection record for a new path and formats a result as one line of text.
 */
#include "LProcessBPMDetectionData.h"

#include <cstdio>

void LProcessBPMDetectionData::SetFile(const char* file)
{
    std::snprintf(path, sizeof(path), "%s", file ? file : "");
    bpm = kNoBPM;
    offset = 0;
    progress = 0.0;
}

std::string FormatBPMLine(double bpm, int offset, int sampleRate, const char* path)
{
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.6f %d %d ", bpm, offset, sampleRate);
    std::string line = numbers;
    // The backslash is doubled so that a real newline, written as backslash and n, differs from a
    // path holding those two characters.
    for (const char* c = path ? path : ""; *c; ++c) {
        switch (*c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        case '\t': line += "\\t"; break;
        default: line += *c;
        }
    }
    line += '\n';
    return line;
}
