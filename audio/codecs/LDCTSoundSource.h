#pragma once
// Plays a DCT dictation: each audio block (a WAV image) is written to its own
// temporary file and read by the WAV reader; several blocks are the channels
// of one source. Enciphered dictations are not opened (status 6).

#include "LDCTMetaData.h"
#include "LFile.h"
#include "LProcessInterface.h"
#include "LSoundSource.h"
#include "LSoundSourceBase.h"

#include <memory>

class LDCTSoundSource : public LSoundSourceBase {
public:
    static constexpr int kMaxParts = 32;

    // Sets the job's status lines and builds the source; the caller looks at
    // its status (0 ready, 2 a part could not be made, 3 unreadable or no
    // usable channels, 4 no such file, 6 enciphered).
    static LSoundSource Open(LProcessInterface& job, const char* path);

    LDCTSoundSource(LProcessInterface& job, const char* path);
    ~LDCTSoundSource() override;

    // Prepares one part per block; 0 done, 1 stopped, 2 failed.
    LProcessResult Initialise(LProcessInterface& job, const LList<LDCTAudioData>& blocks);

    // Feeder thread: no allocation (the part buffers are made by Initialise).
    void Read(int* buffer, int frames) override;
    int GetPositionSample() const override;
    int GetEndSample() const override;
    // Moves every part, so the channels stay together.
    void Seek(int frame) override;

private:
    struct Part {
        char path[kMaxPathBytes] = {};
        LSoundSource source;
        std::unique_ptr<int[]> buffer;
    };

    void ReleaseParts();
    LProcessResult PreparePart(LProcessInterface& job, Part& part, const LDCTAudioData& block);
    void ReadInterleaved(int* buffer, int frames);

    std::unique_ptr<Part[]> parts;
    int partCount = 0;
};
