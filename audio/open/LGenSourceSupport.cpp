/*
 * Tells by extension whether a sound file can be read or written and which codec component belongs
 * to it, and asks for the raw settings before a headerless file is opened. The answers come from
 * fixed tables that are compared without regard to case. Reading is judged from its table alone,
 * while the check for writing may go on to look for an encoder component.
 */
#include "LGenSourceSupport.h"

#include "LComponentInstall.h"
#include "LFile.h"
#include "LGenSourceOpeners.h"
#include "LGenSourceRawFormat.h"

#include <cstring>
#include <strings.h>

namespace {

// Searched in order; a few stand in it twice, which changes no answer.
constexpr const char* kReadableExtensions[] = {
    ".wav", ".mp3", ".flac", ".mp2", ".mpga", ".aif", ".aiff", ".aifc", ".au", ".gsm", ".vox", ".qcp",
    ".raw", ".dct", ".amr", ".dart", ".mpg", ".mpeg", ".avi", ".m4r", ".voc", ".aac", ".m4a", ".mp4",
    ".wma", ".ra", ".ram", ".rm", ".rmj", ".caf", ".ds2", ".act", ".rcd", ".rec", ".shn", ".mpc",
    ".wmv", ".asf", ".ape", ".spx", ".cda", ".wv", ".mid", ".smf", ".moh", ".mov", ".oga", ".ogg",
    ".flac", ".aac", ".m4a", ".mpc", ".3gp", ".3g2", ".3gpp", ".mod", ".flv", ".mkv", ".opus",
};

// Consulted last, for extensions without an encoder component: ".wav" is decided here, but ".mp3"
// is settled before this list is reached.
constexpr const char* kWritableExtensions[] = {
    ".wav", ".mov", ".aifc", ".mp3", ".m4a", ".m4r", ".aac", ".amr", ".flac", ".ogg", ".mpc",
    ".spx", ".aiff", ".aif", ".au", ".gsm", ".raw", ".rss", ".vox", ".m3u", ".pls", ".wpl",
};

// Written without any component check.
constexpr const char* kWritableWithoutComponent[] = {".m4a", ".m4r"};

struct ComponentRow {
    const char* extension;
    const char* component;
};

constexpr ComponentRow kDecoderComponents[] = {
    {".oga", "oggdec2"}, {".ogg", "oggdec2"}, {".flac", "flaccodec"}, {".aac", "aacdec2"},
    {".m4a", "aacdec2"}, {".m4r", "aacdec2"}, {".mp4", "aacdec2"},    {".amr", "amrdec2"},
    {".spx", "speexdec"}, {".wma", "wmadec"}, {".mpc", "mpcdec"},
};

// An extension needs no place in kWritableExtensions when it has a row here: ".mpp" stands only in
// this table, and its component decides.
constexpr ComponentRow kEncoderComponents[] = {
    {".mp3", "mp3el2"},   {".ogg", "oggenc2"},  {".flac", "flaccodec"}, {".mpc", "mpcenc2"},
    {".mpp", "mpcenc2"},  {".amr", "amrenc2"},  {".aac", "aacenc4"},    {".spx", "speexenc2"},
};

template <size_t N>
bool IsIn(const char* const (&list)[N], const char* extension)
{
    for (const char* entry : list)
        if (strcasecmp(entry, extension) == 0)
            return true;
    return false;
}

// The first matching row wins. Without a match the name is left empty, which callers test as "no
// component". The buffer must hold the longest component name with its terminating zero.
template <size_t N>
void FindComponent(const ComponentRow (&rows)[N], char* name, const char* extension)
{
    name[0] = 0;
    for (const ComponentRow& row : rows)
        if (strcasecmp(row.extension, extension) == 0) {
            std::strcpy(name, row.component);
            return;
        }
}

} // namespace

bool LGenSourceIsSupported(const char* extension)
{
    return IsIn(kReadableExtensions, extension);
}

bool LGenSinkIsSupported(const char* extension, void* window)
{
    if (IsIn(kWritableWithoutComponent, extension))
        return true;
    char component[kComponentNameBytes];
    LGenSinkGetComponentName(component, extension);
    if (component[0]) {
        char path[kMaxPathBytes];
        // The component lookup alone decides here; the path it fills in is not used.
        return LComponentGetPathDownload(component, path, window);
    }
    return IsIn(kWritableExtensions, extension);
}

void LGenSourceGetComponentName(char* name, const char* extension)
{
    FindComponent(kDecoderComponents, name, extension);
}

void LGenSinkGetComponentName(char* name, const char* extension)
{
    FindComponent(kEncoderComponents, name, extension);
}

// Gives kProcessStopped only when the dialog returns false. Other extensions, and calls made after
// the flag was cleared, give kProcessDone without asking.
LProcessResult LGenSourceOpenPrompt(const char* path, bool& interactive, void* window)
{
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    const char* section = LGenSourceRawSectionOfExtension(extension);
    if (!section || !interactive)
        return kProcessDone;
    // Cleared before the dialog runs, so even a cancelled one uses up the single question.
    interactive = false;
    // This copy ends with the call, so the user's choices reach the later open only through the
    // section the dialog stores them in.
    LGenSourceRawFormat format = LRawSettings::Load(section);
    return LGenSourceGetOpeners().rawSettingsDialog(window, format, section) ? kProcessDone : kProcessStopped;
}
