// vorn-bpm FILE...: detects the tempo and first beat of each file as the BPM
// queue does and prints one line per file, "BPM OFFSET RATE PATH" (the offset
// in samples at RATE; a BPM of 1.000000 means none was found). Backslashes,
// newlines, carriage returns and tabs in a path are written as \\, \n, \r and
// \t, so every file keeps one line. Exits 1 when any file could not be
// analysed, 2 for wrong arguments (ToolExit.h).

#include "LBeatDetection.h"
#include "LProcessInterfaceVoid.h"
#include "RegularFile.h"
#include "ToolExit.h"

#include <cstdio>
#include <string>

namespace {
constexpr const char* kUsage = "usage: vorn-bpm FILE...\n";
} // namespace

int main(int argc, char** argv)
{
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    if (argc < 2)
        return ToolWrongArguments(kUsage);
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        LProcessBPMDetectionData record;
        record.SetFile(argv[i]);
        LProcessInterfaceVoid job;
        if (Process(job, record) == kProcessFailed && record.source.Error()) {
            const std::string refused = platform::NotRegularFileText(argv[i]);
            if (refused.empty())
                std::fprintf(stderr, "%s: the file could not be opened\n", argv[i]);
            else
                std::fprintf(stderr, "%s\n", refused.c_str());
            ++failures;
            continue;
        }
        std::fputs(FormatBPMLine(record.bpm, record.offset, record.sampleRate, argv[i]).c_str(), stdout);
    }
    return failures ? kToolExitFailure : kToolExitSuccess;
}
