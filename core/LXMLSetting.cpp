#include "LXMLSetting.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LFileUpdateLock.h"
#include "LProcessInterfaceVoid.h"
#include "LString.h"
#include "LXMLDocument.h"

#include <cstring>
#include <sys/stat.h>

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

LXMLElement* FindOrAppend(LXMLElement& parent, const char* name)
{
    if (LXMLElement* found = parent.GetElement(name))
        return found;
    auto* element = new LXMLElement(name);
    parent.AppendChild(element);
    return element;
}

bool WriteDocument(const char* path, const LXMLDocument& document)
{
    LStringLongTemplate<char> text;
    document.Save(text);
    return LAtomicFileWriter::WriteWholeFile(path, text.c_str(), text.GetLength());
}

}  // namespace

void LSharedSettingsGetPath(char* out)
{
    char folder[kMaxPathBytes];
    LFile::GetSharedDataFolderApp(folder);
    if (!LFile::IsFolder(folder))
        LFile::CreateFolderTree(folder);
    LFile::_MakeFilePath(out, folder, kSharedSettingsFileName, "");
}

void LUserHiddenSettingsGetPath(char* out)
{
    char home[kMaxPathBytes];
    char folder[kMaxPathBytes];
    LFile::GetUserFolder(home);
    LFile::_MakeFilePath(folder, home, kHiddenFolderName, "");
    if (!LFile::IsFolder(folder))
        LFile::CreateFolderTree(folder, kPrivateFolderMode);
    LFile::_MakeFilePath(out, folder, kHiddenSettingsFileName, "");
}

void LXMLSettingsLoad(const char* path, LXMLDocument& document)
{
    document.Children().Clear();
    if (!path || !LFile::Exists(path))
        return;
    const std::uint64_t size = FileSizeOrZero(path);
    if (size >= kMaxSettingsFileBytes || size >= LXMLDocument::FreeHeapBytes() / kFreeHeapShareDivisor)
        return;
    LStringLongTemplate<char> text;
    if (!LLoadTextAutoChar(path, text))
        return;
    char error[LXMLLoader::kErrorBytes];
    LProcessInterfaceVoid never;
    document.LoadText(text.c_str(), error, &never);
}

bool LXMLSettingsSave(const char* path, const LXMLDocument& document)
{
    LFileUpdateLock lock;
    return lock.Lock(path) && WriteDocument(path, document);
}

bool LXMLSettingGetString(const char* path, const char* section, const char* name, const char* def, char* out)
{
    LXMLDocument document;
    LXMLSettingsLoad(path, document);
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
    LXMLSettingsLoad(path, document);
    LXMLElement* sectionElement = FindOrAppend(document, section ? section : "");
    LXMLElement* setting = FindOrAppend(*sectionElement, name ? name : "");
    setting->Attributes().SetParmBottom(kValueAttribute, value ? value : "");
    return WriteDocument(path, document);
}

bool LSharedSettingsLoad(LXMLDocument& document)
{
    char path[kMaxPathBytes];
    LSharedSettingsGetPath(path);
    LXMLSettingsLoad(path, document);
    return true;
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
