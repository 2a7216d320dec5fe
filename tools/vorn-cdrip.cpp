// vorn-cdrip CUE OUTDIR: reads an audio CD image (cue/bin, cdrdao toc or nrg)
// through the CD layer as the import reads a drive, and rips every audio
// track into OUTDIR as "Track%02d.wav" by disc track number (44.1 kHz 16-bit
// stereo), through the same cut lists and WAV writing. No lookup is made.
// The image is the file the sheet's FILE line names (a relative name from
// the sheet's folder). On failure it prints the failure text and exits 1,
// leaving no track files of its own in OUTDIR; an image without audio tracks
// is a failure.

#include "CDImageSheet.h"
#include "LAudioCutTank.h"
#include "LCDRip.h"
#include "LProcessInterfaceStandardError.h"
#include "ToolExit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-cdrip CUE OUTDIR\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    if (argc != 3)
        return ToolWrongArguments(kUsage);
    CDDriveEntry image;
    image.device = argv[1];
    image.name = argv[1];
    image.image = true;
    // The sheet and the image it names are looked at before OUTDIR is
    // touched: a pipe in their place would hold the rip forever.
    std::string data, why;
    if (!CDImageDataFile(image, data, why)) {
        std::fprintf(stderr, "vorn-cdrip: cannot read the image \"%s\": %s\n", argv[1], why.c_str());
        return kToolExitFailure;
    }
    if (CDIsCueSheet(argv[1]) && !CDImageIsBesideSheet(argv[1], data)) {
        char resolved[PATH_MAX];
        std::fprintf(stderr, "vorn-cdrip: the sheet's FILE line names \"%s\", outside the sheet's folder: reading it\n",
                     realpath(data.c_str(), resolved) ? resolved : data.c_str());
    }
    const std::string folder = argv[2];
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vorn-cdrip: cannot create \"%s\": %s\n", folder.c_str(), std::strerror(errno));
        return kToolExitFailure;
    }
    // The ripped audio waits in a folder of its own until it is written out.
    std::string tank = folder + "/.vorn-cdrip-XXXXXX";
    if (!mkdtemp(tank.data())) {
        std::fprintf(stderr, "vorn-cdrip: cannot write into \"%s\": %s\n", folder.c_str(), std::strerror(errno));
        return kToolExitFailure;
    }
    gLAudioCutTank.SetWorkingFolder(tank.c_str());
    LProcessInterfaceStandardError job("vorn-cdrip: ");
    const LProcessResult result = LCDRipAllTracks(job, image, folder.c_str());
    gLAudioCutTank.DeleteUnreferencedFiles();
    rmdir(tank.c_str());
    return result == kProcessDone ? kToolExitSuccess : kToolExitFailure;
}
