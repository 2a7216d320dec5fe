/*
 * Converts a file to WAV by running an external decoder picked by extension. Process settles which
 * path to decode, asks LGetCommandLineDecoderLine for the command, then either reports a missing
 * plugin or runs the program. Once a short copy exists, both outcomes meet at the end, where it is
 * removed.
 */
#include "LCmdLineConvertToWav.h"

#include "LCommandLineDecodeList.h"
#include "LDecoderProgram.h"
#include "LFile.h"
#include "LGenSourceExtension.h"
#include "LGenSourcePages.h"
#include "LGenSourceSupport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

bool IsMPEG4Family(const char* extension)
{
    return LGenSourceExtensionIsOneOf(extension, {".aac", ".m4a", ".m4r", ".mp4"});
}

// componentFound means the extension has a decoder component of its own, so the text can tell the
// user to install it; otherwise it only points to the page.
void ReportNoPlugin(LProcessInterface& job, const char* extension, bool componentFound)
{
    char page[kMaxPathBytes];
    LGenSourceGetPage(LGenSourcePage::Components, page);
    // Built whole: the page's address may be as long as a path.
    const std::string text =
        componentFound
            ? "Vorn DJ could not locate a plugin for the file with extension \"" + std::string(extension) +
                  "\".\r\n\r\nYou will need to download and install the plugin yourself from here: " + page + "."
            : "Vorn DJ could not locate a plugin for the file with extension \"" + std::string(extension) +
                  "\". No plugin appears to be available, therefore this format may be unsupported. Visit " + page +
                  " to check if there is a plugin for this format.";
    job.SetError(text.c_str());
}

} // namespace

LProcessResult Process(LProcessInterface& job, const LCmdLineConvertToWav& data)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, data.sourcePath);
    job.SetStatusF(0, "Decoding %s file", extension);

    // A long path of the MPEG-4 family is decoded from a short copy.
    char copy[kMaxPathBytes] = {};
    const char* decodePath = data.sourcePath;
    if (IsMPEG4Family(extension) && std::strlen(data.sourcePath) > kLongAACPathChars) {
        // The copy keeps the extension, since the decoder is chosen from the path it is given. A
        // path of 184 characters is still used directly; one of 185 is copied.
        if (!LDecoderProgram::ReserveTempCopyName(copy, extension))
            return kProcessFailed;
        if (!LFile::CopyFile(data.sourcePath, copy)) {
            // Reserving the name already created an empty file, so it must go even when nothing
            // was copied.
            unlink(copy);
            return kProcessFailed;
        }
        decodePath = copy;
    }

    LChildArguments command;
    char component[kComponentNameBytes];
    LProcessResult result;
    // component is filled in even when this fails, which is how the report below tells a decoder
    // that is not installed from an extension with no component.
    if (!LGetCommandLineDecoderLine(job, command, decodePath, data.outputPath, component)) {
        ReportNoPlugin(job, extension, component[0] != 0);
        result = kProcessFailed;
    } else {
        job.SetProgressIndeterminateOn();
        result = LDecoderProgram::Run(job, command);
        job.SetProgressIndeterminateOff();
        // A failed or stopped decode leaves nothing half-written behind.
        if (result != kProcessDone)
            unlink(data.outputPath);
    }
    // copy holds a name only if one was reserved. Run has waited for the program to end by now, so
    // nothing is still reading the file.
    if (copy[0])
        unlink(copy);
    return result;
}
