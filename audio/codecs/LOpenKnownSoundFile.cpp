/*
 * Picks a sound file's reader by its extension and turns a failed open into a sentence for the
 * user. The wave codecs are registered first, then the path goes to one format's OpenSource; an
 * unlisted extension gives a source in error without the file being opened. The failure text
 * follows from that source's status, and names a codec only for a .wav path.
 */
#include "LOpenKnownSoundFile.h"

#include "LAifFile.h"
#include "LAuFile.h"
#include "LGSMFile.h"
#include "LMP3File.h"
#include "LWaveCodecNames.h"
#include "LWaveCodecs.h"
#include "LWaveFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// A dot counts only behind the last slash: "/a.b/song" has no extension, "/a/song.old.mp3" has
// ".mp3". The result may point into path, so it must not outlive it.
const char* Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : "";
}

bool Is(const char* ext, const char* candidate)
{
    return strcasecmp(ext, candidate) == 0;
}

} // namespace

LSoundSource LOpenKnownSoundFile(const char* path)
{
    // Registration runs once even when several threads open files together; the others wait until
    // it is finished.
    static std::once_flag registered;
    std::call_once(registered, [] { LWaveCodecsRegister(); });

    const char* ext = Extension(path);
    if (Is(ext, ".wav"))
        return LWaveFile::OpenSource(path);
    if (Is(ext, ".aif") || Is(ext, ".aiff") || Is(ext, ".aifc"))
        return LAifFile::OpenSource(path);
    if (Is(ext, ".au") || Is(ext, ".snd"))
        return LAuFile::OpenSource(path);
    if (Is(ext, ".mp3"))
        return LMP3File::OpenSource(path, true);
    if (Is(ext, ".gsm"))
        return LGSMFile::OpenSource(path);
    return LSoundSource(kSoundStatusNeedsCodec);
}

std::string LSoundFileFailureText(const char* path, const LSoundSource& source)
{
    char text[1024];
    const unsigned char status = source.GetStatus();
    if (status == kSoundStatusBadFormat) {
        std::snprintf(text, sizeof text, "Cannot open the file \"%s\" because it is corrupt.", path);
    } else if (status == kSoundStatusCannotOpen) {
        std::snprintf(text, sizeof text, "Cannot open the file \"%s\". Check it exists and you have read access.",
                      path);
    } else if (status == kSoundStatusNeedsCodec && Is(Extension(path), ".wav")) {
        char codec[kWaveCodecNameBytes];
        LGetWaveFileCodecName(codec, path);
        std::snprintf(text, sizeof text,
                      "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed.", path,
                      codec);
    } else {
        std::snprintf(text, sizeof text,
                      "Cannot open the file \"%s\". It is possible the file format is not supported by this program.",
                      path);
    }
    return text;
}
