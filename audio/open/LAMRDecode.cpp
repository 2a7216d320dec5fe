/*
 * Decodes one AMR file by running the decoder program and waiting for it, with the job supplying
 * status display and stop requests.
 */
#include "LAMRDecode.h"

#include "LDecoderProgram.h"
#include "LFile.h"

#include <unistd.h>

LProcessResult Process(LProcessInterface& job, const LAMRDecode& data)
{
    char name[kMaxPathBytes];
    LFile::_GetFileFromPath(name, data.sourcePath);
    job.SetStatus("Decoding AMR file", 0);
    job.SetStatus(name, 1);
    LChildArguments command;
    if (!LDecoderProgram::BuildArguments(kAMRDecoderComponent, data.sourcePath, data.outputPath, command))
        return kProcessFailed;
    // Run only polls for the program's exit, so there is no percentage to show.
    job.SetProgressIndeterminateOn();
    const LProcessResult result = LDecoderProgram::Run(job, command);
    job.SetProgressIndeterminateOff();
    if (result != kProcessDone)
        unlink(data.outputPath);
    return result;
}
