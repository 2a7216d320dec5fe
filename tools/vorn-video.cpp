// vorn-video IN OUT: converts a video file through the media input and media
// output paths, the way a damaged video is repaired: IN is opened with the
// video file facade's conversion open, the output format is taken from OUT's
// extension with that format's default settings, and the picture and sound
// are copied into OUT (written under a temporary name, renamed when
// complete). Status goes to standard error; on failure the failure text is
// printed there and the exit code is 1. SIGTERM and SIGINT stop the
// conversion: the temporary files are removed, then the signal ends the
// program as usual.

#include "LProcessInterfaceStandardError.h"
#include "LSpeakerLayout.h"
#include "LVideoFile.h"
#include "LVideoFileRepair.h"
#include "LVideoFileSinks.h"
#include "LVideoOutputSettings.h"
#include "ToolExit.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

struct OutputByExtension {
    const char* extension;
    int format;
};

// Each extension's output format, written with that format's defaults.
constexpr OutputByExtension kOutputs[] = {
    {".avi", kVideoOutputAVI},  {".m2ts", kVideoOutputM2TS}, {".ts", kVideoOutputM2TS},
    {".mp4", kVideoOutputMP4},  {".mov", kVideoOutputMOV},   {".flv", kVideoOutputFLV},
    {".mkv", kVideoOutputMKV},  {".ogv", kVideoOutputOGG},   {".webm", kVideoOutputWEBM},
    {".mpg", kVideoOutputMPG},  {".3gp", kVideoOutput3GP},   {".wmv", kVideoOutputWindowsMedia},
    {".dv", kVideoOutputDV},    {".gif", kVideoOutputGIF},
};

bool SettingsFor(const char* extension, LVideoOutputSettings& settings)
{
    for (const OutputByExtension& output : kOutputs)
        if (strcasecmp(extension, output.extension) == 0) {
            settings = LVideoOutputSettings {};
            settings.OutputFormat = output.format;
            std::snprintf(settings.SectionName, sizeof settings.SectionName, "VideoOutput");
            settings.Load(true);
            if (strcasecmp(extension, ".ts") == 0) {
                // The plain transport stream: no Blu-ray packets, no clip file.
                settings.M2TS_BDAV = false;
                settings.M2TS_VideoCodec = kStoredCodecMPEG2Video;
                settings.M2TS_AudioCodec = kStoredCodecAC3;
            }
            return true;
        }
    return false;
}

// The signal that asked the conversion to stop (SIGTERM, SIGINT), or 0.
volatile std::sig_atomic_t gStopSignal = 0;

void AskToStop(int signal)
{
    gStopSignal = signal;
}

// A stop request ends the conversion through its own stop path, which
// removes the temporary output and the encoders' shared buffers, instead of
// ending the process wherever it is.
void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Errors and status lines on standard error; remembers that it said why.
class ToolJob : public LProcessInterfaceStandardError {
public:
    ToolJob() : LProcessInterfaceStandardError("vorn-video: ") {}
    bool IsToStop() override { return gStopSignal != 0; }
    void SetError(const char* text) override
    {
        LProcessInterfaceStandardError::SetError(text);
        said = true;
    }
    void SetStatus(const char* text, int /*line*/) override { std::fprintf(stderr, "%s\n", text); }
    bool said = false;
};

int Fail(ToolJob& job, const char* text)
{
    if (!job.said)
        job.SetError(text);
    return kToolExitFailure;
}

// Opens IN and converts it into OUT; the exit status.
int Convert(ToolJob& job, const char* in, const char* out, const LVideoOutputSettings& settings)
{
    LVideoSource video;
    LSoundSource sound;
    uint64_t layoutMask = 0;
    LVideoFile::OpenFFMPEGSource(job, in, video, sound, layoutMask);
    if (gStopSignal != 0)
        return kToolExitFailure;
    if (video.Error())
        return Fail(job, (std::string("\"") + in + "\" has no picture that can be converted.").c_str());
    const LSpeakerLayout layout = layoutMask ? LSpeakerLayoutFromFFmpeg(layoutMask) : -1;
    if (LVideoFileConvertInto(job, video, sound, layout, out, settings, false) != kProcessDone)
        return gStopSignal != 0 ? kToolExitFailure : Fail(job, (std::string("\"") + out + "\" could not be written.").c_str());
    return kToolExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: vorn-video IN OUT\n";
    if (ToolAnswersHelp(argc, argv, kUsage))
        return kToolExitSuccess;
    if (argc != 3)
        return ToolWrongArguments(kUsage);
    const char* in = argv[1];
    const char* out = argv[2];
    ToolJob job;
    char extension[260];
    LVideoFileGetExtension(out, extension, sizeof extension);
    LVideoOutputSettings settings {};
    if (!SettingsFor(extension, settings)) {
        std::fprintf(stderr, "vorn-video: no output format for the extension \"%s\"\n", extension);
        return kToolExitFailure;
    }
    LVideoOutputInstall();
    CatchStopSignals();
    const int status = Convert(job, in, out, settings);
    if (gStopSignal != 0) {
        // Everything is cleaned up: now end as the signal would have.
        std::fprintf(stderr, "vorn-video: stopped; \"%s\" was not written\n", out);
        const int signal = gStopSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
