#include "LXMLSetting.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LFileUpdateLock.h"
#include "LProcessInterfaceVoid.h"
#include "LString.h"
#include "LXMLDocument.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kSharedSettingsFileName = "SharedSettings.xml";
constexpr const char* kHiddenFolderName = ".orvsoftware";
constexpr const char* kHiddenSettingsFileName = "vorn.xml";
constexpr const char* kValueAttribute = "value";
constexpr const char* kSharedFolderName = "Shared";
constexpr const char* kMigratedMarkerName = ".SharedFolderMigrated";
// A settings file at least this large is taken as damaged and read as empty.
constexpr std::uint64_t kMaxSettingsFileBytes = 214748365;
constexpr std::uint64_t kFreeHeapShareDivisor = 20;

std::uint64_t FileSizeOrZero(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0 || st.st_size < 0 || std::uint64_t(st.st_size) > 0xFFFFFFFFull)
        return 0;
    return std::uint64_t(st.st_size);
}

// A settings file holds elements only; text between them (other than
// blanks) is what is left of a damaged file.
bool OnlyElements(const LXMLDocument& document)
{
    for (const LXMLElement* node = document.Children().GetFirst(); node; node = node->next) {
        if (!node->IsText())
            continue;
        for (const char* c = node->GetData(); c && *c; ++c)
            if (!std::isspace(static_cast<unsigned char>(*c)))
                return false;
    }
    return true;
}

LXMLElement* FindOrAppend(LXMLElement& parent, const char* name)
{
    if (LXMLElement* found = parent.GetElement(name))
        return found;
    auto* element = new LXMLElement(name);
    parent.AppendChild(element);
    return element;
}

// A folder of private files: made 0700, and an existing one of ours
// closed to others, whoever made it before.
void MakePrivateFolder(const char* folder)
{
    struct stat st;
    if (stat(folder, &st) != 0) {
        LFile::CreateFolderTree(folder, kPrivateFolderMode);
        chmod(folder, kPrivateFolderMode);  // whatever the umask left
    } else if (S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077)) {
        chmod(folder, kPrivateFolderMode);
    }
}

bool WriteDocument(const char* path, const LXMLDocument& document)
{
    LStringLongTemplate<char> text;
    document.Save(text);
    // The settings are the user's alone, whatever mode an earlier version
    // left on the file.
    LAtomicFileWriter writer;
    return writer.Begin(path, kPrivateFileMode, LAtomicFileWriter::ModeGiven) &&
           writer.Write(text.c_str(), text.GetLength()) && writer.Commit();
}

}  // namespace

void LSharedSettingsGetPath(char* out)
{
    char folder[kMaxPathBytes];
    LFile::GetSharedDataFolderApp(folder);
    MakePrivateFolder(folder);
    LFile::_MakeFilePath(out, folder, kSharedSettingsFileName, "");
}

void LUserHiddenSettingsGetPath(char* out)
{
    char home[kMaxPathBytes];
    char folder[kMaxPathBytes];
    LFile::GetUserFolder(home);
    LFile::_MakeFilePath(folder, home, kHiddenFolderName, "");
    MakePrivateFolder(folder);
    LFile::_MakeFilePath(out, folder, kHiddenSettingsFileName, "");
}

LSettingsFileState LXMLSettingsLoad(const char* path, LXMLDocument& document, int* error)
{
    document.Children().Clear();
    if (error)
        *error = 0;
    if (!path)
        return LSettingsFileState::Missing;
    struct stat st;
    if (lstat(path, &st) != 0 && errno == ENOENT)
        return LSettingsFileState::Missing;
    const std::uint64_t size = FileSizeOrZero(path);
    if (size >= kMaxSettingsFileBytes || size >= LXMLDocument::FreeHeapBytes() / kFreeHeapShareDivisor)
        return LSettingsFileState::TooLarge;
    LStringLongTemplate<char> text;
    if (!LLoadTextAutoChar(path, text)) {
        const int failure = errno;
        if (error)
            *error = failure;
        return failure == ENOENT ? LSettingsFileState::Missing : LSettingsFileState::Unreadable;
    }
    char message[LXMLLoader::kErrorBytes] = {};
    LProcessInterfaceVoid never;
    document.LoadText(text.c_str(), message, &never);
    // A NUL inside the text would end the parse early without a syntax
    // error, silently dropping everything behind it.
    const bool whole = !message[0] && std::strlen(text.c_str()) == text.GetLength() && OnlyElements(document);
    return whole ? LSettingsFileState::Loaded : LSettingsFileState::Damaged;
}

bool LXMLSettingsSave(const char* path, const LXMLDocument& document)
{
    LFileUpdateLock lock;
    return lock.Lock(path) && WriteDocument(path, document);
}

bool LXMLSettingGetString(const char* path, const char* section, const char* name, const char* def, char* out)
{
    LXMLDocument document;
    int error = 0;
    const LSettingsFileState state = LXMLSettingsLoad(path, document, &error);
    if (state != LSettingsFileState::Loaded && state != LSettingsFileState::Missing)
        LSettingsReportUnusable(path, state, error);
    const LXMLElement* sectionElement = document.GetElement(section);
    const LXMLElement* setting = sectionElement ? sectionElement->GetElement(name) : nullptr;
    const LHashTable empty;
    const LHashTable& attributes = setting ? setting->Attributes() : empty;
    attributes.GetString(kValueAttribute, def ? def : "", out, LHashTable::kStringBytes);
    return setting && attributes.GetParm(kValueAttribute, nullptr) != nullptr;
}

bool LXMLSettingSetString(const char* path, const char* section, const char* name, const char* value)
{
    // One lock over the whole cycle: a write of another process between our
    // load and our rename would otherwise be lost.
    LFileUpdateLock lock;
    if (!path || !lock.Lock(path))
        return false;
    LXMLDocument document;
    int error = 0;
    const LSettingsFileState state = LXMLSettingsLoad(path, document, &error);
    if (state != LSettingsFileState::Loaded && state != LSettingsFileState::Missing) {
        // Writing now would replace every setting that could not be read
        // with the one being changed.
        LSettingsRefuseWrite(path, state, error);
        return false;
    }
    LXMLElement* sectionElement = FindOrAppend(document, section ? section : "");
    LXMLElement* setting = FindOrAppend(*sectionElement, name ? name : "");
    setting->Attributes().SetParmBottom(kValueAttribute, value ? value : "");
    return WriteDocument(path, document);
}

bool LSharedSettingsLoad(LXMLDocument& document)
{
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    const LSettingsFileState state = LXMLSettingsLoad(path, document);
    return state == LSettingsFileState::Loaded || state == LSettingsFileState::Missing;
}

bool LSharedSettingsSave(const LXMLDocument& document)
{
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    return LXMLSettingsSave(path, document);
}

bool _LSharedSettingGetString(const char* section, const char* name, const char* def, char* out)
{
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    return LXMLSettingGetString(path, section, name, def, out);
}

bool LSharedSettingSetString(const char* section, const char* name, const char* value)
{
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    return LXMLSettingSetString(path, section, name, value);
}

bool _LUserHiddenSettingGetString(const char* section, const char* name, const char* def, char* out)
{
    char path[kMaxPathBytes];
    LUserHiddenSettingsGetPath(path);
    return LXMLSettingGetString(path, section, name, def, out);
}

bool LUserHiddenSettingSetString(const char* section, const char* name, const char* value)
{
    char path[kMaxPathBytes];
    LUserHiddenSettingsGetPath(path);
    return LXMLSettingSetString(path, section, name, value);
}

void LFileMigrateSharedSettings()
{
    char data[kMaxPathBytes];
    char shared[kMaxPathBytes];
    char marker[kMaxPathBytes];
    LFile::GetUserDataFolderApp(data);
    LFile::_MakeFilePath(shared, data, kSharedFolderName, "");
    LFile::_MakeFilePath(marker, shared, kMigratedMarkerName, "");
    if (LFile::Exists(marker))
        return;
    char old[kMaxPathBytes];
    GetOldSharedDataFolderAppWithNoCreation(old);
    // Where the earlier shared folder is the data folder itself, there is
    // nothing to bring over (copying it would nest the whole data folder in
    // its own "Shared" folder).
    if (std::strcmp(old, data) != 0 && LFile::IsFolder(old) && !LFile::Exists(shared)) {
        LFile::CreateFolderTree(shared);
        LFile::CopyFolderFiles(old, shared);
    }
    if (LFile::IsFolder(shared))
        LAtomicFileWriter::WriteWholeFile(marker, "", 0);
}
