// The library file's one-pass reader against the document reader on
// arbitrary bytes: both must give the same answer, message and items.
#include "LPlayList.h"
#include "LProcessInterfaceVoid.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Outcome(const std::string& text, bool quickFirst)
{
    LPlayList list;
    LProcessInterfaceVoid job;
    std::string error;
    const bool read = quickFirst ? list.LoadXmlText(job, text.c_str(), "f.xml", error)
                                 : list.LoadXmlTextByDocument(job, text.c_str(), "f.xml", error);
    std::string out = (read ? "1" : "0") + error;
    for (const LPlayItem* item = list.GetFirst(); item; item = item->next) {
        out += '\n' + item->Path();
        const LItemAttributes& a = item->Attributes();
        for (std::size_t i = 0; i < a.Count(); ++i)
            out += '\t' + a.NameAt(i) + '=' + a.ValueAt(i);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (Outcome(text, true) != Outcome(text, false))
        __builtin_trap();
    return 0;
}
