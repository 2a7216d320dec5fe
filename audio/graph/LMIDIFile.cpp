/*
 * Opens a path as a MIDI source; on failure the job gets the reason and the caller a status-only
 * source.
 */
#include "LMIDIFile.h"

#include "LMIDIFileSourceBase.h"
#include "LProcessInterface.h"

LSoundSource LMIDIFile::OpenSource(const char* path, LProcessInterface& job)
{
    LSoundSource source(new LMIDIFileSourceBase(path));
    if (!source.Error())
        return source;
    job.SetError(static_cast<LMIDIFileSourceBase*>(source.Get())->GetErrorText());
    return LSoundSource(source->GetStatus());
}
