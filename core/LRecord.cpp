#include "LRecord.h"

#include "LFloatText.h"
#include "LRecordStore.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

LRecordField::LRecordField(const char* fieldName, const char* fieldValue, bool isModified) : modified(isModified)
{
    std::snprintf(name, sizeof name, "%s", fieldName ? fieldName : "");
    value = fieldValue ? fieldValue : "";
}

LRecord::~LRecord()
{
    SaveIfModified();
    delete m_store;
}

LRecordField* LRecord::FindField(const char* name) const
{
    for (LRecordField* field = m_fields.GetFirst(); field; field = field->next)
        if (std::strcmp(field->name, name ? name : "") == 0)
            return field;
    return nullptr;
}

bool LRecord::GetString(const char* name, const char* def, char* out) const
{
    const LRecordField* field = FindField(name);
    std::snprintf(out, kValueBytes, "%s", field ? field->value.c_str() : (def ? def : ""));
    return field != nullptr;
}

int LRecord::GetInt(const char* name, int def) const
{
    const LRecordField* field = FindField(name);
    if (!field)
        return def;
    errno = 0;
    const long value = std::strtol(field->value.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

double LRecord::GetFloat(const char* name, double def) const
{
    const LRecordField* field = FindField(name);
    if (!field || field->value.IsEmpty())
        return def;
    return ttofl(field->value.c_str());
}

void LRecord::SetString(const char* name, const char* value)
{
    value = value ? value : "";
    if (LRecordField* field = FindField(name)) {
        if (std::strcmp(field->value.c_str(), value) == 0)
            return;
        field->value = value;
        field->modified = true;
    } else {
        m_fields.Append(new LRecordField(name, value, true));
    }
    m_modified = true;
}

void LRecord::SetInt(const char* name, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetString(name, text);
}

void LRecord::SetFloat(const char* name, double value)
{
    char text[kFloatTextBytes];
    ftotl(value, text);
    SetString(name, text);
}

bool LRecord::SaveIfModified()
{
    return !m_store || !m_modified || m_store->Save(*this);
}

bool LRecord::Invalidate()
{
    const bool saved = SaveIfModified();
    delete m_store;
    m_store = nullptr;
    m_key.clear();
    m_storedKey.clear();
    m_fields.Clear();
    m_modified = false;
    return saved;
}

void LRecord::Attach(LRecordStore* store)
{
    delete m_store;
    m_store = store;
}

void LRecord::SetKey(const char* key)
{
    m_key = key ? key : "";
}

void LRecord::SetStoredKey(const char* key)
{
    m_storedKey = key ? key : "";
}
