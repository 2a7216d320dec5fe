#pragma once
// The desktop's clipboard (the GTK "CLIPBOARD" selection). The program offers
// one item in several formats, each a MIME-like target name with its bytes;
// reading asks whoever owns the clipboard for one target. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Clipboard {
public:
    // False without a display.
    static bool Available();
    // The selection worked on: "CLIPBOARD" unless changed. Tests that run side
    // by side on one display each take a private selection name.
    static void SetSelection(const char* name);

    // Takes the clipboard over with nothing on it.
    static bool Clear();
    // Adds (or replaces) one format of the item this program offers; an
    // empty format is offered with no bytes.
    static bool Put(const char* target, const void* bytes, size_t size);
    // The formats currently offered by the clipboard's owner.
    static bool Targets(std::vector<std::string>& out);
    // The bytes of one format; false when the owner does not offer it.
    static bool Get(const char* target, std::vector<uint8_t>& out);
};

} // namespace platform
