#pragma once
// WAV format tags whose data a codec library above this one decodes or encodes
// (GSM 6.10, MPEG Layer 3). The codec library installs its openers here at
// start-up (see LWaveCodecs.h in audio/codecs); until then such files fail with
// status 5, a codec that is missing.

#include "LReadFile.h"
#include "LSoundSink.h"
#include "LSoundSource.h"

// file stands at the first byte of the data chunk; an opener that takes over the
// descriptor detaches it. path is the WAV file, for openers that reopen it.
using LWaveSourceOpener = LSoundSource (*)(LReadFile& file, unsigned int dataBytes, int rate, const char* path);
using LWaveSinkOpener = LSoundSink (*)(const char* path, int rate);

class LWaveCodecRegistry {
public:
    static constexpr int kMaxOpeners = 16;

    // Replaces an earlier opener of the same tag; false when the table is full.
    static bool RegisterSourceOpener(unsigned short tag, LWaveSourceOpener opener);
    static bool RegisterSinkOpener(unsigned short tag, LWaveSinkOpener opener);
    // nullptr when no codec has registered the tag.
    static LWaveSourceOpener FindSourceOpener(unsigned short tag);
    static LWaveSinkOpener FindSinkOpener(unsigned short tag);
};
