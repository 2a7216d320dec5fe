// A whole XML file: a node without a name whose children are the file's
// top-level nodes. Loading never stops at a syntax error; the first one is
// reported in the caller's 260-byte error buffer and the tree keeps what was
// read.
#pragma once

#include "LXMLElement.h"
#include "LXMLLoader.h"

#include <cstdint>

class LXMLDocument : public LXMLElement {
public:
    // A file needs this many times its size of free memory to be loaded.
    static constexpr std::uint64_t kLoadMemoryFactor = 20;

    // An empty document, to be built by hand.
    LXMLDocument() = default;
    // Loads the file at path; error receives "" or one message.
    LXMLDocument(const char* path, char* error);

    // Replaces the tree by the file's; false when the file is missing, too
    // large for the free memory or unreadable (error says which). A job
    // that asks to stop ends the load early, keeping what was read.
    bool Load(const char* path, char* error, LProcessInterface* job = nullptr);
    // Replaces the tree by the parsed text (NUL-terminated).
    void LoadText(const char* text, char* error, LProcessInterface* job = nullptr);

    // Every top-level node at depth 0, in order.
    void Save(LStringLongTemplate<char>& out) const;
    // Writes Save's text to path through a temporary file and a rename;
    // false (and the old file intact) when it could not be written.
    bool SaveToFile(const char* path) const;

    // Free memory in bytes as the load guard sees it (the process's data
    // limit, LMemoryGetFreeHeapSize); tests may replace the query (null
    // restores the system's).
    static std::uint64_t FreeHeapBytes();
    static void SetFreeHeapQuery(std::uint64_t (*query)());
};
