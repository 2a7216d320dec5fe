#include "LPlist.h"

#include "LAtomicFileWriter.h"

namespace {

void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

void AppendElement(std::string& out, int depth, const char* tag, const std::string& text)
{
    out.append(size_t(depth), '\t');
    out += '<';
    out += tag;
    out += '>';
    AppendEscaped(out, text);
    out += "</";
    out += tag;
    out += ">\n";
}

} // namespace

bool LPlist::SetValue(const char* key, const char* text)
{
    if (key == nullptr || *key == 0)
        return false;
    m_values[key] = std::string(text != nullptr ? text : "");
    return true;
}

bool LPlist::SetValue(const char* key, long long number)
{
    if (key == nullptr || *key == 0)
        return false;
    m_values[key] = number;
    return true;
}

bool LPlist::SetBool(const char* key, bool on)
{
    if (key == nullptr || *key == 0)
        return false;
    m_values[key] = on;
    return true;
}

bool LPlist::SetValue(const char* key, const Array& texts)
{
    if (key == nullptr || *key == 0)
        return false;
    m_values[key] = texts;
    return true;
}

bool LPlist::SetValue(const char* key, const LPlist& list)
{
    if (key == nullptr || *key == 0 || &list == this)
        return false;
    m_values[key] = std::make_shared<LPlist>(list);
    return true;
}

const LPlist::Value* LPlist::GetValue(const char* key) const
{
    if (key == nullptr)
        return nullptr;
    const auto found = m_values.find(key);
    return found != m_values.end() ? &found->second : nullptr;
}

void LPlist::RemoveValue(const char* key)
{
    if (key != nullptr)
        m_values.erase(key);
}

void LPlist::AppendDict(std::string& out, int depth) const
{
    out.append(size_t(depth), '\t');
    out += "<dict>\n";
    for (const auto& [key, value] : m_values) {
        AppendElement(out, depth + 1, "key", key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            AppendElement(out, depth + 1, "string", *text);
        } else if (const auto* number = std::get_if<long long>(&value)) {
            AppendElement(out, depth + 1, "integer", std::to_string(*number));
        } else if (const auto* on = std::get_if<bool>(&value)) {
            out.append(size_t(depth + 1), '\t');
            out += *on ? "<true/>\n" : "<false/>\n";
        } else if (const auto* texts = std::get_if<Array>(&value)) {
            out.append(size_t(depth + 1), '\t');
            out += "<array>\n";
            for (const std::string& item : *texts)
                AppendElement(out, depth + 2, "string", item);
            out.append(size_t(depth + 1), '\t');
            out += "</array>\n";
        } else if (const auto* list = std::get_if<std::shared_ptr<LPlist>>(&value)) {
            (*list)->AppendDict(out, depth + 1);
        }
    }
    out.append(size_t(depth), '\t');
    out += "</dict>\n";
}

std::string LPlist::ToXML() const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    AppendDict(out, 0);
    out += "</plist>\n";
    return out;
}

bool LPlist::WriteToFile(const char* path) const
{
    if (path == nullptr || *path == 0)
        return false;
    const std::string text = ToXML();
    return LAtomicFileWriter::WriteWholeFile(path, text.data(), text.size(), 0644);
}
