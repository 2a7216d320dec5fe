#pragma once
// A property list: one dictionary of strings, integers, booleans, string
// arrays and nested dictionaries, kept in key order and written as an XML
// property list. Job descriptions written for other tools use it.

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class LPlist {
public:
    using Array = std::vector<std::string>;
    using Value = std::variant<std::string, long long, bool, Array, std::shared_ptr<LPlist>>;

    // An empty key is refused.
    bool SetValue(const char* key, const char* text);
    bool SetValue(const char* key, long long number);
    bool SetBool(const char* key, bool on);
    bool SetValue(const char* key, const Array& texts);
    bool SetValue(const char* key, const LPlist& list); // a copy of list
    // The value for key, or null.
    const Value* GetValue(const char* key) const;
    void RemoveValue(const char* key);
    bool IsEmpty() const { return m_values.empty(); }

    // The whole document text.
    std::string ToXML() const;
    // Writes ToXML to path through a temporary file and a rename; false
    // (and any old file intact) when it could not be written.
    bool WriteToFile(const char* path) const;

private:
    void AppendDict(std::string& out, int depth) const;
    std::map<std::string, Value> m_values;
};
