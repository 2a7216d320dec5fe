/*
 * Chooses the decoder program for a file by its extension and has LDecoderProgram build the
 * command line. The first matching row settles the result.
 */
#include "LCommandLineDecodeList.h"

#include "LDecoderProgram.h"
#include "LFile.h"
#include "LGenSourceSupport.h"

#include <cstring>
#include <strings.h>

// A row with nullptr depends entirely on the component that LGenSourceGetComponentName gives for
// its extension.
const LCommandLineDecodeRow LCommandLineDecodeList[] = {
    {".oga", nullptr},  {".ogg", nullptr},  {".flac", nullptr},
    {".aac", nullptr},  {".m4a", nullptr},  {".m4r", nullptr},
    {".mp4", nullptr},  {".caf", LDecoderProgram::kFFmpegComponent},
    {".sd2", LDecoderProgram::kFFmpegComponent},
    {".spx", nullptr},  {".opus", "opusdec"}, {".wma", nullptr},
    {".mpc", nullptr},
};
const int LCommandLineDecodeListCount = int(sizeof LCommandLineDecodeList / sizeof LCommandLineDecodeList[0]);

bool LGetCommandLineDecoderLine(LProcessInterface&, LChildArguments& command, const char* input, const char* output,
                                char* name)
{
    name[0] = 0;
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, input);
    for (int i = 0; i < LCommandLineDecodeListCount; ++i) {
        const LCommandLineDecodeRow& row = LCommandLineDecodeList[i];
        if (strcasecmp(row.extension, extension) != 0)
            continue;
        // Looked up with the row's spelling, so a file ending in ".FLAC" asks for ".flac".
        LGenSourceGetComponentName(name, row.extension);
        // The row's program is not copied into name, so name stays empty when that fallback is
        // used.
        const char* program = name[0] ? name : row.program;
        return program && LDecoderProgram::BuildArguments(program, input, output, command);
    }
    return false;
}
