// Record bodies and settings files on arbitrary bytes: parsing must not
// crash, and what the writers make of the parsed fields must read back to
// the same fields.
#include "LFileStoreListBase.h"
#include "LFloatText.h"
#include "LSettingsDomainFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Describe(const LList<LRecordField>& fields)
{
    std::string out;
    for (const LRecordField* field = fields.GetFirst(); field; field = field->next) {
        out += field->name;
        out.push_back('\0');
        out += field->value.c_str();
        out.push_back('\0');
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    LList<LRecordField> fields;
    LFileStoreListBase::ParseBody(text.c_str(), fields);
    const std::string body = LFileStoreListBase::BuildBody(fields);
    LList<LRecordField> again;
    LFileStoreListBase::ParseBody(body.c_str(), again);
    if (Describe(fields) != Describe(again))
        __builtin_trap();

    ttofl(text.c_str());

    const auto values = LSettingsDomainFile::Parse(text.c_str());
    if (LSettingsDomainFile::Parse(LSettingsDomainFile::Format(values).c_str()) != values)
        __builtin_trap();
    return 0;
}
