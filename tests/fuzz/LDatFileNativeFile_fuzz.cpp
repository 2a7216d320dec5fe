// The ini reader on arbitrary bytes: it must not crash, must keep every line
// it cannot read, and what it writes must read back to the same text.
#include "LDatFileNativeFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LDatFileNativeFile file("/nonexistent/fuzz.dat");
    file.LoadFromBuffer(reinterpret_cast<const char*>(data), size);
    std::string once = file.ToText();

    for (const LDatFileSection& section : file.GetSections()) {
        for (const LDatFileEntry& entry : section.entries) {
            if (section.hasHeader && !entry.keptLine)
                file.GetString(section.name.c_str(), entry.name.c_str(), nullptr);
        }
    }
    file.SetString("Fuzz", "name", "value");
    file.DeleteEntry("Fuzz", "name");

    LDatFileNativeFile again("/nonexistent/fuzz.dat");
    again.LoadFromBuffer(once.data(), once.size());
    if (again.ToText() != once)
        __builtin_trap(); // writing and reading back changed the file
    return 0;
}
