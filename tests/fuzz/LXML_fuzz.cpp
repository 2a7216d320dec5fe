// The XML loader on arbitrary bytes: it must not crash or overflow, however
// deep or broken the text; what it writes must load again.
#include "LProcessInterfaceVoid.h"
#include "LXMLDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    LXMLDocument document;
    char error[LXMLLoader::kErrorBytes];
    struct StopLate : LProcessInterfaceVoid {
        int asked = 0;
        bool IsToStop() override { return ++asked > 64; }
    } job;
    document.LoadText(text.c_str(), error, &job);
    if (std::char_traits<char>::length(error) >= LXMLLoader::kErrorBytes)
        __builtin_trap();

    LStringLongTemplate<char> saved;
    document.Save(saved);
    for (const LXMLElement* node = document.Children().GetFirst(); node; node = node->next) {
        LStringLongTemplate<char> compact;
        node->SaveToBuffer(compact, -1);
        node->GetElementData();
        for (LXMLElement::ConstNamedElementIterator it(node, "a"); it; it.Next())
            it->GetElement("b");
    }

    LXMLDocument again;
    again.LoadText(saved.c_str(), error);
    LStringLongTemplate<char> savedAgain;
    again.Save(savedAgain);
    return 0;
}
