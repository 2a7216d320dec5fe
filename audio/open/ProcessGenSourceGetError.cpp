/*
 * Turns a failed open into one message for the user. The extension picks the branch first and the
 * status refines it within some branches; whatever no branch claims ends in a general text chosen
 * by status alone. The branches return as soon as they match, so their order decides the wording.
 * Texts are built in a fixed buffer and returned as strings, and only the last function touches
 * the job.
 */
#include "ProcessGenSourceGetError.h"

#include "LFile.h"
#include "LGenSourceExtension.h"
#include "LGenSourcePages.h"
#include "LWaveCodecNames.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace {

// Room for the longest text with a path and a folder of 259 characters each.
constexpr size_t kFailureTextBytes = 1600;
// Caps the encrypted-file text; with a long path the cut falls on the end of the message, where
// the page address stands.
constexpr size_t kEncryptedTextChars = 259;
constexpr const char* kUnknownCodec = "Microsoft Unknown Wave Format";

// Declared apart from the definition because GCC does not accept the attribute after a
// definition's parameter list; it lets the compiler check the arguments against the format.
std::string Format(size_t limit, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string Format(size_t limit, const char* format, ...)
{
    char text[kFailureTextBytes];
    va_list arguments;
    va_start(arguments, format);
    // The size includes the terminator: a limit of 259 passes 260, while a limit of 1600 is held
    // to the buffer's 1600 bytes and yields at most 1599 characters. Longer text is cut, never
    // overrun.
    std::vsnprintf(text, std::min(limit + 1, sizeof text), format, arguments);
    va_end(arguments);
    return text;
}

// Returned by value, so the c_str() that callers pass to Format stays valid until that call
// returns.
std::string Page(LGenSourcePage page)
{
    char address[kMaxPathBytes];
    LGenSourceGetPage(page, address);
    return address;
}

std::string BaseText(unsigned char status, const char* path)
{
    if (status == kSoundStatusBadFormat)
        return Format(kFailureTextBytes, "Cannot open the file \"%s\" because it is corrupt.", path);
    if (status == kSoundStatusCannotOpen)
        return Format(kFailureTextBytes, "Cannot open the file \"%s\". Check it exists and you have read access.",
                      path);
    // Reached by every status but the two above, including a missing codec on an extension that
    // has no codec branch.
    return Format(kFailureTextBytes,
                  "Cannot open the file \"%s\". It is possible the file format is not supported by this program. "
                  "Please see \"%s\" for more information.",
                  path, Page(LGenSourcePage::SupportedFormats).c_str());
}

// The codec text of a decoder's output whose WAV codec is not installed.
std::string CodecText(const char* path, const char* codecOf)
{
    // The name is read from codecOf, the decoder's WAV, while the message names path, the file the
    // user chose.
    char codec[kWaveCodecNameBytes];
    LGetWaveFileCodecName(codec, codecOf);
    return Format(kFailureTextBytes,
                  "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. Please see "
                  "\"%s\" to find out if this codec is supported in this product on Linux.",
                  path, codec, Page(LGenSourcePage::SupportedFormats).c_str());
}

// The format a decoder program expects of a file with this extension.
const char* DecoderFormatName(const char* ext)
{
    if (LGenSourceExtensionIsOneOf(ext, {".ogg", ".oga"}))
        return "Ogg";
    if (LGenSourceExtensionIsOneOf(ext, {".flac"}))
        return "FLAC";
    if (LGenSourceExtensionIsOneOf(ext, {".wma"}))
        return "Windows Media";
    if (LGenSourceExtensionIsOneOf(ext, {".mpc"}))
        return "Musepack";
    if (LGenSourceExtensionIsOneOf(ext, {".shn"}))
        return "Shorten";
    // Other extensions stand for themselves, as in "not a true .rcd file". The pointer is the
    // caller's own buffer, so it must outlive the use of the result.
    return ext;
}

} // namespace

// OpenRun::Fail chooses this when the reported status is kSoundStatusOk, for which
// LGenSourceFailureText has no wording of its own.
std::string LGenSourceNoAudioText(const char* path)
{
    return Format(kFailureTextBytes,
                  "Cannot open the file \"%s\" because it holds no audio that can be played. It may be empty, cut "
                  "short or damaged.",
                  path);
}

// The reason follows a full stop, so it must read as a sentence by itself.
std::string LGenSourceReaderText(const char* path, const char* reason)
{
    return Format(kFailureTextBytes, "Cannot open the file \"%s\". %s", path, reason);
}

std::string LGenSourceFailureText(const LSoundSource& source, const char* path, const char* tempPath)
{
    const unsigned char status = source.GetStatus();
    char extension[kMaxPathBytes];
    LFile::_GetFileExtensionFromPath(extension, path);
    const char* ext = extension;

    // A ".wav" file with any other status matches no later branch and gets the general text.
    if (LGenSourceExtensionIsOneOf(ext, {".wav"}) && status == kSoundStatusNeedsCodec) {
        char codec[kWaveCodecNameBytes];
        LGetWaveFileCodecName(codec, path);
        // A codec without a known name gives the user nothing to look up as supported or not, so
        // this text only points to the page.
        if (std::strcmp(codec, kUnknownCodec) == 0)
            return Format(kFailureTextBytes,
                          "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. See "
                          "\"%s\" for more information.",
                          path, codec, Page(LGenSourcePage::Codecs).c_str());
        return Format(kFailureTextBytes,
                      "Cannot open the file \"%s\" because the required codec (\"%s\") is not installed. Please "
                      "see \"%s\" to find out if this codec is supported in this product on Linux.",
                      path, codec, Page(LGenSourcePage::Codecs).c_str());
    }
    // The status is not consulted for this extension.
    if (LGenSourceExtensionIsOneOf(ext, {".mp3"}))
        return Format(kFailureTextBytes,
                      "Cannot open the file \"%s\". It is possibly either corrupt or not a true layer-3 MPEG file.",
                      path);
    if (LGenSourceExtensionIsOneOf(ext, {".dct"}) && status == kSoundStatusNeedsCodec)
        return CodecText(path, tempPath);
    // Any ".dct" status other than these two falls through to the general text.
    if (LGenSourceExtensionIsOneOf(ext, {".dct"}) && status == kSoundStatusEncrypted)
        return Format(kEncryptedTextChars,
                      "Cannot open the file \"%s\" because it is encrypted.\r\n\r\nDownload Sorrel from %s to open "
                      "encrypted files.",
                      path, Page(LGenSourcePage::EncryptedFiles).c_str());
    if (LGenSourceExtensionIsOneOf(ext, {".oga", ".ogg", ".flac", ".wma", ".act", ".rec", ".rcd", ".shn", ".mpc"})) {
        // Tested before the folder, because this status concerns the codec of the WAV at tempPath
        // and not a failure to write it.
        if (status == kSoundStatusNeedsCodec)
            return CodecText(path, tempPath);
        if (status == kSoundStatusCannotOpen) // no decoder ran: the file is not there to read
            return BaseText(status, path);
        // If tempPath yields no folder, the write check is skipped and the decoder text below is
        // used.
        char folder[kMaxPathBytes] = {};
        LFile::_GetFolderFromPath(folder, tempPath);
        // Only a folder that really cannot be written is blamed; otherwise the
        // decoder refused the file itself.
        if (folder[0] && access(folder, W_OK) != 0)
            return Format(kFailureTextBytes,
                          "The decoder process failed when decompressing the file \"%s\" to wave format. It is "
                          "possible your logon account does not have write access to the folder \"%s\"",
                          path, folder);
        // For a ".oga" file this ends in "not a true Ogg file".
        return Format(kFailureTextBytes,
                      "Cannot open the file \"%s\". The decoder could not decode it: it is possibly corrupt or not a "
                      "true %s file.",
                      path, DecoderFormatName(ext));
    }
    if (LGenSourceExtensionIsOneOf(ext, {".aac", ".m4a", ".mp4", ".amr"}))
        return Format(kFailureTextBytes,
                      "FFmpeg was unable to decode the file \"%s\". Please play the file in another media player "
                      "and verify it plays correctly.",
                      path);
    if (LGenSourceExtensionIsOneOf(ext, {".dss", ".msv", ".dvf"}))
        return Format(kFailureTextBytes, "Cannot open the file \"%s\" because this format is not supported on Linux.",
                      path);
    // For example, an ".au" file with kSoundStatusBadFormat is reported as corrupt.
    return BaseText(status, path);
}

LProcessResult ProcessGenSourceGetError(LProcessInterface& job, LSoundSource& source, const char* path,
                                        const char* tempPath)
{
    // The pointer is into a temporary string that dies after this call, so a SetError that keeps
    // the text must copy it. The result says only that the text was passed on; OpenRun::Fail
    // returns kProcessFailed itself.
    job.SetError(LGenSourceFailureText(source, path, tempPath).c_str());
    return kProcessDone;
}
