#include "LGenSourceOpeners.h"

#include "LDCTSoundSource.h"
#include "LDS2DataBlock.h"
#include "LMIDIFile.h"
#include "LMOHSource.h"
#include "LPCDartDecode.h"
#include "LProcessInterfaceVoid.h"
#include "LRawFile.h"
#include "LVocFile.h"

#include <cstdio>

namespace {

LSoundSource NotAvailable()
{
    return LSoundSource(kSoundStatusNeedsCodec);
}

LSoundSource JobPathNotAvailable(LProcessInterface&, const char*) { return NotAvailable(); }
LProcessResult DecodeDart(LProcessInterface& job, LPCDartDecode& data) { return Process(job, data); }
LProcessResult DecodeDS2(LProcessInterface& job, LDS2DecodeData& data) { return Process(job, data); }

// True counts as a confirmed dialog, so LGenSourceOpenPrompt lets the open go on with the format
// unchanged.
bool UseStoredRawFormat(void*, LGenSourceRawFormat&, const char*) { return true; }

void ErrorToStandardError(void*, const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

// The job runs to its end on the calling thread, so the local interface outlives it.
LProcessResult RunUnwatched(void*, const char*, const LGenSourceDecodeJob& job)
{
    LProcessInterfaceVoid unwatched;
    return job(unwatched);
}

// Filled by a call during static initialization, so other static initializers must not count on it
// being ready.
LGenSourceOpeners gOpeners = LGenSourceDefaultOpeners();

template <class Entry>
void Install(Entry& slot, Entry entry)
{
    // A null entry leaves the slot alone, which also keeps what an earlier call installed.
    if (entry)
        slot = entry;
}

// A segment that fails its checksum would cut the recording short there without
// a word: the open fails and says where the damage is.
LSoundSource OpenMOHReportingDamage(const char* path, LProcessInterface& job)
{
    int badSegment = -1;
    LSoundSource source = LMOHSource::OpenSource(path, &badSegment);
    // Still -1 means that no segment was reported as damaged; the source is returned whatever its
    // status.
    if (badSegment < 0)
        return source;
    char text[160];
    // Segments count from 0 in the code and from 1 in the text: badSegment 0 is shown as segment
    // 1.
    std::snprintf(text, sizeof text,
                  "The MOH file is damaged: segment %d fails its checksum, so the rest of the file cannot be decoded.",
                  badSegment + 1);
    job.SetError(text);
    return LSoundSource(kSoundStatusBadFormat);
}

} // namespace

LGenSourceOpeners LGenSourceDefaultOpeners()
{
    LGenSourceOpeners openers;
    openers.openRaw = LRawFile::OpenSource;
    openers.openVoc = LVocFile::OpenSource;
    openers.openMIDI = LMIDIFile::OpenSource;
    openers.openMOH = OpenMOHReportingDamage;
    openers.openDCT = LDCTSoundSource::Open;
    openers.decodeDart = DecodeDart;
    openers.decodeDS2 = DecodeDS2;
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
    // A field added to the table needs its own line here, or installing it has no effect.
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
