#include "LGenSourceOpeners.h"

#include "LProcessInterfaceVoid.h"

#include <cstdio>

namespace {

LSoundSource NotAvailable()
{
    return LSoundSource(kSoundStatusNeedsCodec);
}

LSoundSource RawNotAvailable(const char*, const LGenSourceRawFormat&) { return NotAvailable(); }
LSoundSource PathNotAvailable(const char*) { return NotAvailable(); }
LSoundSource PathJobNotAvailable(const char*, LProcessInterface&) { return NotAvailable(); }
LSoundSource JobPathNotAvailable(LProcessInterface&, const char*) { return NotAvailable(); }
LProcessResult DartNotAvailable(LProcessInterface&, LPCDartDecode&) { return kProcessFailed; }
LProcessResult DS2NotAvailable(LProcessInterface&, LDS2DecodeData&) { return kProcessFailed; }

bool UseStoredRawFormat(void*, LGenSourceRawFormat&, const char*) { return true; }

void ErrorToStandardError(void*, const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

LProcessResult RunUnwatched(void*, const char*, const LGenSourceDecodeJob& job)
{
    LProcessInterfaceVoid unwatched;
    return job(unwatched);
}

LGenSourceOpeners gOpeners = LGenSourceDefaultOpeners();

template <class Entry>
void Install(Entry& slot, Entry entry)
{
    if (entry)
        slot = entry;
}

} // namespace

LGenSourceOpeners LGenSourceDefaultOpeners()
{
    LGenSourceOpeners openers;
    openers.openRaw = RawNotAvailable;
    openers.openVoc = PathNotAvailable;
    openers.openMIDI = PathJobNotAvailable;
    openers.openMOH = PathNotAvailable;
    openers.openDCT = JobPathNotAvailable;
    openers.decodeDart = DartNotAvailable;
    openers.decodeDS2 = DS2NotAvailable;
    openers.openMediaInputSound = JobPathNotAvailable;
    openers.rawSettingsDialog = UseStoredRawFormat;
    openers.showErrorBox = ErrorToStandardError;
    openers.runDecodeDialog = RunUnwatched;
    return openers;
}

const LGenSourceOpeners& LGenSourceGetOpeners()
{
    return gOpeners;
}

void LGenSourceSetOpeners(const LGenSourceOpeners& openers)
{
    Install(gOpeners.openRaw, openers.openRaw);
    Install(gOpeners.openVoc, openers.openVoc);
    Install(gOpeners.openMIDI, openers.openMIDI);
    Install(gOpeners.openMOH, openers.openMOH);
    Install(gOpeners.openDCT, openers.openDCT);
    Install(gOpeners.decodeDart, openers.decodeDart);
    Install(gOpeners.decodeDS2, openers.decodeDS2);
    Install(gOpeners.openMediaInputSound, openers.openMediaInputSound);
    Install(gOpeners.rawSettingsDialog, openers.rawSettingsDialog);
    Install(gOpeners.showErrorBox, openers.showErrorBox);
    Install(gOpeners.runDecodeDialog, openers.runDecodeDialog);
}
