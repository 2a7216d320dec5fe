#include "LSettingsDomainFile.h"

#include "LAtomicFileWriter.h"
#include "LFile.h"
#include "LFileUpdateLock.h"
#include "LString.h"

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

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Unescape(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        if (*p == kEscape && end - p >= 3 && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2])));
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
    for (const char* line = text; line && *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end)
            end = line + std::strlen(line);
        const char* separator = static_cast<const char*>(std::memchr(line, kSeparator, size_t(end - line)));
        if (separator)  // a line without '=' is no setting
            values[Unescape(line, separator)] = Unescape(separator + 1, end);
        line = *end ? end + 1 : end;
    }
    return values;
}

LSettingsDomainFile::Values LSettingsDomainFile::Read() const
{
    LStringLongTemplate<char> text;
    if (m_path.empty() || !LLoadText(m_path.c_str(), text))
        return {};
    return Parse(text.c_str());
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
    Values values = Read();
    if (!change(values))
        return true;
    const std::string text = Format(values);
    return LAtomicFileWriter::WriteWholeFile(m_path.c_str(), text.data(), text.size(), kSettingsFileMode);
}
