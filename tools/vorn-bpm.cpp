// vorn-bpm FILE...: detects the tempo and first beat of each file as the BPM
// queue does and prints one line per file, "BPM OFFSET RATE PATH" (the offset
// in samples at RATE; a BPM of 1.000000 means none was found). Exits 1 when
// any file could not be analysed.

#include "LBeatDetection.h"
#include "LProcessInterfaceVoid.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorn-bpm FILE...\n");
        return 1;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        LProcessBPMDetectionData record;
        record.SetFile(argv[i]);
        LProcessInterfaceVoid job;
        if (Process(job, record) == kProcessFailed && record.source.Error()) {
            std::fprintf(stderr, "%s: the file could not be opened\n", argv[i]);
            ++failures;
            continue;
        }
        std::printf("%.6f %d %d %s\n", record.bpm, record.offset, record.sampleRate, argv[i]);
    }
    return failures ? 1 : 0;
}
