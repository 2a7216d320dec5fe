// The sample list file, folder walks and moving a downloaded file: the parts
// of the sample list that touch only files.
#include "SampleListFile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LPlayList.h"
#include "LPlayListText.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LProcessInterfaceVoid.h"
#include "LXMLDocument.h"

#include "SoundClipList.h"

namespace samplelist {
namespace {

constexpr std::size_t kPathChars = 259;

// Null means the system's rename; MoveFile looks at this on each call, so a replacement stays in
// force until null is set.
RenameFunction gRename = nullptr;

// The dot is searched only after the last slash, so a dotted folder cannot lend its extension:
// "/v1.2/Kick" gives an empty string and "/v1.2/Kick.WAV" gives ".wav". Only A to Z are lowered,
// independent of the locale.
std::string LowerExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    std::string extension = dot != nullptr ? dot : "";
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

void AppendLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The buffer holds 63 characters and vsnprintf cuts the rest, so this is for short number and flag
// lines. Paths and names are appended to the text directly instead.
void AppendLine(std::string& out, const char* format, ...)
{
    char line[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Looks at each "<!" in turn, so comments ahead of the declaration do not hide it, and letter case
// does not matter. The test is on plain text: a DOCTYPE inside a comment counts as well.
bool ContainsDocType(const std::string& text)
{
    for (std::size_t at = text.find("<!"); at != std::string::npos; at = text.find("<!", at + 2))
        if (strncasecmp(text.c_str() + at, "<!DOCTYPE", 9) == 0)
            return true;
    return false;
}

// A whole list ends with its closing tag; anything shorter was cut off.
bool EndsWithClosingTag(const std::string& text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos)
        return false;
    const std::string tag = "</samplelist>";
    // The length test comes first because the subtraction is unsigned and would wrap on a short
    // text. For "<samplelist></samplelist>" and a newline, end is 24 and the tag has 13
    // characters, so the comparison starts at 12.
    return end + 1 >= tag.size() && text.compare(end + 1 - tag.size(), tag.size(), tag) == 0;
}

} // namespace

std::string Text(const SoundClipList& clips)
{
    std::string out = "<samplelist>\n\n";
    for (int id = 0; id < clips.Count(); ++id) {
        const SoundClip* clip = clips.Get(static_cast<unsigned long>(id));
        if (clip == nullptr)
            continue;
        out += "\t<samplebankitem>\n\t\t<path>";
        playlisttext::AppendXmlEscaped(out, std::string_view(clip->path).substr(0, kPathChars));
        out += "</path>\n\t\t<name>";
        playlisttext::AppendXmlEscaped(out, std::string_view(clip->title).substr(0, kPathChars));
        out += "</name>\n";
        AppendLine(out, "\t\t<id>%d</id>\n", clip->id);
        AppendLine(out, "\t\t<loop>%s</loop>\n", clip->loop ? "true" : "false");
        AppendLine(out, "\t\t<volume>%d</volume>\n", int(clip->volume.Get()));
        AppendLine(out, "\t\t<bpm>%.2f</bpm>\n", clip->bpm);
        // The offset is written divided by the clip's rate: 1000 at rate 2 becomes 500. A rate of
        // zero or less counts as 1, which avoids dividing by zero.
        const double rate = clip->rate > 0 ? clip->rate : 1.0;
        AppendLine(out, "\t\t<beatoffset>%d</beatoffset>", int(clip->firstBeatOffset / rate));
        out += "\t</samplebankitem>\n\n";
    }
    out += "</samplelist>\n";
    return out;
}

bool Write(const char* path, const SoundClipList& clips, std::string& error)
{
    const std::string text = Text(clips);
    if (LAtomicFileWriter::WriteWholeFile(path, text.data(), text.size()))
        return true;
    error = std::string("Cannot write \"") + path + "\": " + std::strerror(errno);
    return false;
}

// All failing returns come before the first entry is added, so entries is empty unless the result
// is kRead. The checks run from raw bytes to structure, and each relies on the ones before it.
ReadResult Read(const char* path, std::vector<Entry>& entries, std::string& error)
{
    entries.clear();
    std::string text;
    if (!LPlayList::ReadFileText(path, text, error))
        return ReadResult::kDamaged;
    // The later steps use the text as a C string, which ends at the first zero byte; anything
    // behind it would go unseen.
    if (text.find('\0') != std::string::npos) {
        error = std::string("\"") + path + "\" holds binary data, not a sample list.";
        return ReadResult::kDamaged;
    }
    // A declared document type could define entities that expand without end.
    if (ContainsDocType(text)) {
        error = std::string("\"") + path + "\" declares its own document type and is not read.";
        return ReadResult::kDamaged;
    }
    LProcessInterfaceVoid quiet;
    LXMLDocument document;
    if (!LPlayList::ParseXml(quiet, text.c_str(), path, document, error))
        return ReadResult::kDamaged;
    // Asked before the closing tag is looked for, so that well-formed XML of another kind is
    // reported as kNoList and not as a truncated list.
    if (document.GetElement("samplelist") == nullptr)
        return ReadResult::kNoList;
    if (!EndsWithClosingTag(text)) {
        error = std::string("\"") + path + "\" is cut short (it does not end with </samplelist>).";
        return ReadResult::kDamaged;
    }
    for (LXMLElement::ConstNamedElementIterator list(&document, "samplelist"); list; list.Next())
        for (LXMLElement::ConstNamedElementIterator item(list.Current(), "samplebankitem"); item; item.Next()) {
            Entry entry;
            // Elements may come in any order, a repeated one overwrites the earlier value, and
            // unknown names are ignored. That includes the "id" Text writes: entries keep file
            // order and carry no id.
            for (const LXMLElement* child = item->Children().GetFirst(); child; child = child->next) {
                if (child->IsText() || child->GetName() == nullptr)
                    continue;
                const char* name = child->GetName();
                const char* value = child->GetElementData();
                if (std::strcmp(name, "path") == 0)
                    entry.path = value;
                else if (std::strcmp(name, "name") == 0) {
                    entry.name = std::string(value).substr(0, kPathChars);
                    // Tells an empty name from a missing one, which both leave the string empty.
                    entry.hasName = true;
                } else if (std::strcmp(name, "loop") == 0)
                    entry.loop = std::strcmp(value, "true") == 0;
                else if (std::strcmp(name, "volume") == 0)
                    entry.volume = static_cast<signed char>(std::strtol(value, nullptr, 10) & 0xFF);
                else if (std::strcmp(name, "bpm") == 0)
                    entry.bpm = std::strtod(value, nullptr);
                else if (std::strcmp(name, "beatoffset") == 0)
                    entry.offset = int(std::strtol(value, nullptr, 10));
            }
            entries.push_back(std::move(entry));
        }
    return ReadResult::kRead;
}

// The extension must be given in lower case with its dot, as ".xml"; an empty one matches names
// without a dot.
bool HasExtension(const char* path, const char* lowerExtension)
{
    return path != nullptr && LowerExtension(path) == lowerExtension;
}

bool IsClipFile(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string e = LowerExtension(path);
    return e == ".wav" || e == ".mp3" || e == ".aif" || e == ".aiff" || e == ".aifc";
}

bool IsListFile(const char* path)
{
    if (path == nullptr)
        return false;
    const std::string e = LowerExtension(path);
    return e == ".pls" || e == ".m3u" || e == ".xml" || e == ".wpl";
}

// A folder that cannot be opened is treated like an empty one, without an error. Entries come in
// the order the system lists them, unsorted, and each returns false to end the walk of this
// folder.
void ForEachEntry(const std::string& folder, const std::function<bool(const std::string&, bool)>& each)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // The dot test also drops "." and "..", without which a recursive walk would never end.
        if (name[0] == '.' || std::strncmp(name, "__MACOSX", 8) == 0)
            continue;
        const std::string path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
        struct stat own {};
        // lstat describes the link itself, where stat would already have followed it and a linked
        // folder would look like a real one.
        if (lstat(path.c_str(), &own) != 0)
            continue;
        bool isFolder = S_ISDIR(own.st_mode);
        if (S_ISLNK(own.st_mode)) {
            struct stat target {};
            // A link to a folder could lead in a circle or out of the tree.
            if (stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode))
                continue;
            // What is left is a link whose target exists and is no folder; it is visited as a
            // file. Broken links were skipped above.
            isFolder = false;
        }
        if (!each(path, isFolder))
            break;
    }
    closedir(dir);
}

int CountClipFiles(const std::string& folder)
{
    int count = 0;
    // A named std::function, because the lambda has to call itself for subfolders. The parent
    // folder stays open during that call.
    std::function<void(const std::string&)> walk = [&](const std::string& at) {
        ForEachEntry(at, [&](const std::string& path, bool isFolder) {
            if (isFolder)
                walk(path);
            else if (IsClipFile(path.c_str()))
                ++count;
            // The 32nd clip makes this false and ends the folder's walk. Each parent callback then
            // reaches the same test with the same count and stops too, so the result never exceeds
            // 32.
            return count <= kMaxClips - 1;
        });
    };
    walk(folder);
    return count;
}

// Refuses instead of trimming: "a/b.wav" gives an empty string, not "b.wav", so callers must check
// for empty. A zero byte is refused too, as it would cut the name short in a C string.
std::string SafeBaseName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return std::string();
    return name;
}

void SetRenameFunction(RenameFunction rename)
{
    gRename = rename;
}

bool MoveFile(const char* from, const char* to, std::string& error)
{
    const RenameFunction rename = gRename != nullptr ? gRename : ::rename;
    if (rename(from, to) == 0)
        return true;
    // Only EXDEV leads to the copy; other errors are final. A replacement rename must therefore
    // set errno when it fails.
    if (errno != EXDEV) {
        error = std::string("Cannot move \"") + from + "\" to \"" + to + "\": " + std::strerror(errno);
        return false;
    }
    // Another file system: a whole synced copy takes the name, then the source goes.
    if (!LFile::CopyFile(from, to)) {
        error = std::string("Cannot copy \"") + from + "\" to \"" + to + "\": " + std::strerror(errno);
        return false;
    }
    // Here the copy is already complete under the new name, so this failure leaves the file in
    // both places.
    if (unlink(from) != 0) {
        error = std::string("Copied, but cannot delete \"") + from + "\": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace samplelist
