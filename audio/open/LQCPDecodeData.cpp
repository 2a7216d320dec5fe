/*
 * Runs an external decoder program on a private copy of the source and leaves a WAV file for the
 * caller to open. Both jobs go through one helper and differ in status text, component and the
 * extension the copy gets. The copy is deleted after the run, while the WAV file survives only a
 * successful decode.
 */
#include "LQCPDecodeData.h"

#include "LDecoderProgram.h"

#include <unistd.h>

namespace {

constexpr const char* kQCPDecoderComponent = "qcpdec";
constexpr const char* kRCAVOCDecoderComponent = "devoc";

// Reserves a copy name (copy + its extension, or the reserved name itself),
// copies the source there, names the output and runs the program on it.
LProcessResult DecodeCopy(LProcessInterface& job, const char* statusText, const char* component,
                          const char* sourcePath, const char* copyExtension, char* outputPath)
{
    char name[kMaxPathBytes];
    LFile::_GetFileFromPath(name, sourcePath);
    job.SetStatus(statusText, 0);
    job.SetStatus(name, 1);
    if (!LDecoderProgram::IsKnown(component))
        return kProcessFailed;
    char reserved[kMaxPathBytes];
    if (!LDecoderProgram::ReserveTempCopyName(reserved, ""))
        return kProcessFailed;
    char copy[kMaxPathBytes];
    // With reserved name R, ".voc" gives the copy R.voc and the output R.wav; an empty extension
    // makes R itself the copy.
    LFile::_MakeFilePath(copy, "", reserved, copyExtension);
    LFile::_MakeFilePath(outputPath, "", reserved, ".wav");
    LProcessResult result = kProcessFailed;
    LChildArguments command;
    // Arguments come first, so a failure there saves copying the file; either failure still
    // reaches the deletes below.
    if (LDecoderProgram::BuildArguments(component, copy, outputPath, command) &&
        LFile::CopyFile(sourcePath, copy)) {
        job.SetProgressIndeterminateOn();
        result = LDecoderProgram::Run(job, command);
        job.SetProgressIndeterminateOff();
    }
    unlink(copy);
    // With an extension the copy is a different file, so the reserved name needs its own delete.
    if (copyExtension[0])
        unlink(reserved);
    if (result != kProcessDone)
        unlink(outputPath);
    return result;
}

} // namespace

LProcessResult Process(LProcessInterface& job, LQCPDecodeData& data)
{
    return DecodeCopy(job, "Decoding QCP File", kQCPDecoderComponent, data.sourcePath, "", data.outputPath);
}

LProcessResult Process(LProcessInterface& job, LRCAVOCDecodeData& data)
{
    return DecodeCopy(job, "Decoding RCA VOC file", kRCAVOCDecoderComponent, data.sourcePath, ".voc",
                      data.outputPath);
}
