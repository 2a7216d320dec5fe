#include "LSettingsDomainFile.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LFileUpdateLock.h"
#include "LString.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr const char* kDomainFileExtension = ".settings";
constexpr mode_t kSettingsFileMode = 0600;  // preferences are the user's alone
constexpr char kEscape = '%';
constexpr char kSeparator = '=';

bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == kEscape || c == kSeparator;
}

void AppendEscaped(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (NeedsEscape(c)) {
            out.push_back(kEscape);
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

std::string Unescape(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        if (*p == kEscape && end - p >= 3 && LHexDigitValue(p[1]) >= 0 && LHexDigitValue(p[2]) >= 0) {
            out.push_back(static_cast<char>(LHexDigitValue(p[1]) * 16 + LHexDigitValue(p[2])));
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

}  // namespace

LSettingsDomainFile::LSettingsDomainFile(const char* domain)
{
    if (!IsValidDomain(domain))
        return;
    char folder[kMaxPathBytes];
    LFile::GetUserConfigFolderApp(folder);
    char path[kMaxPathBytes];
    LFile::_MakeFilePath(path, folder, domain, kDomainFileExtension);
    m_path = path;
}

bool LSettingsDomainFile::IsValidDomain(const char* domain)
{
    return domain && domain[0] && !std::strchr(domain, '/') && std::strcmp(domain, ".") != 0 &&
           std::strcmp(domain, "..") != 0;
}

std::string LSettingsDomainFile::Format(const Values& values)
{
    std::string text;
    for (const auto& [key, value] : values) {
        AppendEscaped(text, key);
        text.push_back(kSeparator);
        AppendEscaped(text, value);
        text.push_back('\n');
    }
    return text;
}

LSettingsDomainFile::Values LSettingsDomainFile::Parse(const char* text)
{
    Values values;
    Parse(text, text ? std::strlen(text) : 0, values);
    return values;
}

bool LSettingsDomainFile::Parse(const char* text, size_t length, Values& values)
{
    values.clear();
    bool whole = true;
    const char* const textEnd = text + length;
    for (const char* line = text; line && line < textEnd;) {
        const char* end = static_cast<const char*>(std::memchr(line, '\n', size_t(textEnd - line)));
        if (!end) {
            end = textEnd;
            whole = false;  // cut off after its last line feed
        }
        if (std::memchr(line, 0, size_t(end - line)))
            whole = false;
        const char* separator = static_cast<const char*>(std::memchr(line, kSeparator, size_t(end - line)));
        if (separator)
            values[Unescape(line, separator)] = Unescape(separator + 1, end);
        else if (end > line)
            whole = false;  // a line without '=' is no setting
        line = end < textEnd ? end + 1 : end;
    }
    return whole;
}

LSettingsFileState LSettingsDomainFile::Load(Values& values, int& error) const
{
    values.clear();
    error = 0;
    LStringLongTemplate<char> text;
    if (m_path.empty())
        return LSettingsFileState::Missing;
    if (!LLoadText(m_path.c_str(), text)) {
        error = errno;
        return error == ENOENT ? LSettingsFileState::Missing : LSettingsFileState::Unreadable;
    }
    return Parse(text.c_str(), text.GetLength(), values) ? LSettingsFileState::Loaded : LSettingsFileState::Damaged;
}

LSettingsDomainFile::Values LSettingsDomainFile::Read() const
{
    Values values;
    int error = 0;
    Load(values, error);  // a damaged file still gives what it holds
    return values;
}

bool LSettingsDomainFile::Get(const char* key, std::string& value) const
{
    Values values = Read();
    auto found = values.find(key);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

bool LSettingsDomainFile::Update(const std::function<bool(Values&)>& change)
{
    if (m_path.empty())
        return false;
    LFileUpdateLock lock;
    if (!lock.Lock(m_path.c_str()))
        return false;
    Values values;
    int error = 0;
    const LSettingsFileState state = Load(values, error);
    if (state != LSettingsFileState::Loaded && state != LSettingsFileState::Missing) {
        // Writing now would replace every setting that could not be read
        // with the one being changed.
        LSettingsRefuseWrite(m_path.c_str(), state, error);
        return false;
    }
    if (!change(values))
        return true;
    const std::string text = Format(values);
    return LAtomicFileWriter::WriteWholeFile(m_path.c_str(), text.data(), text.size(), kSettingsFileMode);
}
