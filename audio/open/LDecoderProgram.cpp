#include "LDecoderProgram.h"

#include "LComponent.h"
#include "LFile.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Placeholders of the argument templates.
constexpr const char* kIn = "\x01in";
constexpr const char* kOut = "\x01out";
constexpr int kMaxTemplateArguments = 16;

struct DecoderTemplate {
    const char* program;       // the Debian component prefix, or a maker component's name
    bool ffmpegPaths;          // paths as "file:" URLs (ffmpeg reads a "name:" prefix as a protocol)
    bool fallsBackToFFmpeg;    // writes a WAV file that ffmpeg can write instead
    const char* arguments[kMaxTemplateArguments];
};

// ffmpeg reads only plain files from these paths, never asks on its terminal
// and overwrites the (reserved) output name.
#define VORN_FFMPEG_INPUT "-nostdin", "-y", "-v", "error", "-protocol_whitelist", "file", "-i", kIn

constexpr DecoderTemplate kTemplates[] = {
    {"oggdec", false, true, {"-o", kOut, kIn}},
    {"flac", false, true, {"-d", "-o", kOut, "-F", kIn}},
    {"aacdec", false, true, {"-o", kOut, kIn}},
    {"speexdec", false, true, {kIn, kOut}},
    {"mpcdec", false, true, {kIn, kOut}},
    {"opusdec", false, true, {kIn, kOut}},
    {"wmadec", true, false, {VORN_FFMPEG_INPUT, "-vn", "-f", "wav", kOut}},
    {"qcpdec", true, false, {VORN_FFMPEG_INPUT, "-vn", "-f", "wav", kOut}},
    // AMR speech to headerless 16-bit little-endian mono at 8000 Hz.
    {"amrdec", true, false, {VORN_FFMPEG_INPUT, "-vn", "-f", "s16le", "-ar", "8000", "-ac", "1", kOut}},
    // The maker's own RCA VOC decoder, when installed as a component.
    {"devoc", false, false, {"-w", kIn}},
};

#undef VORN_FFMPEG_INPUT

const DecoderTemplate* FindTemplate(const char* component)
{
    const LSystemComponent* system = LComponentFindSystemComponent(component);
    const char* key = system ? system->prefix : component;
    for (const DecoderTemplate& entry : kTemplates)
        if (strcasecmp(entry.program, key) == 0)
            return &entry;
    return nullptr;
}

// A path as one argument that the program cannot take for an option or a
// protocol.
std::string PathArgument(const char* path, bool ffmpegPaths)
{
    if (ffmpegPaths)
        return std::string("file:") + path;
    if (path[0] == '-')
        return std::string("./") + path;
    return path;
}

void Fill(LChildArguments& arguments, const char* program, const DecoderTemplate& entry, const char* input,
          const char* output)
{
    arguments.items.clear();
    arguments.items.emplace_back(program);
    for (const char* argument : entry.arguments) {
        if (!argument)
            break;
        if (argument == kIn)
            arguments.items.push_back(PathArgument(input, entry.ffmpegPaths));
        else if (argument == kOut)
            arguments.items.push_back(PathArgument(output, entry.ffmpegPaths));
        else
            arguments.items.emplace_back(argument);
    }
}

} // namespace

bool LDecoderProgram::IsKnown(const char* component)
{
    return FindTemplate(component) != nullptr;
}

bool LDecoderProgram::BuildArguments(const char* component, const char* input, const char* output,
                                     LChildArguments& arguments)
{
    const DecoderTemplate* entry = FindTemplate(component);
    if (!entry)
        return false;
    char program[kMaxPathBytes];
    if (LComponentIsComponentInstalled(component, program)) {
        Fill(arguments, program, *entry, input, output);
        return true;
    }
    if (!entry->fallsBackToFFmpeg || !LComponentIsComponentInstalled(kFFmpegComponent, program))
        return false;
    Fill(arguments, program, *FindTemplate(kFFmpegComponent), input, output);
    return true;
}

LProcessResult LDecoderProgram::Run(LProcessInterface& job, const LChildArguments& arguments)
{
    LChildProcess child;
    if (!child.Start(arguments, LChildProcess::kNull, LChildProcess::kNull, LChildProcess::kNull))
        return kProcessFailed;
    int status = 0;
    while (!child.HasEnded(status)) {
        if (job.ProcessWait(kPollMs) == kWaitStopped || job.IsToStop()) {
            // Nothing may keep writing a name that a later open reuses.
            child.Kill(SIGKILL);
            child.Wait(status);
            return kProcessStopped;
        }
    }
    return LChildProcess::ExitCode(status) == 0 ? kProcessDone : kProcessFailed;
}

bool LDecoderProgram::ReserveTempCopyName(char* path, const char* extension)
{
    const int fd = LFile::CreateUniqueTempFile(path, "0XXXXXX", extension);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}
