#pragma once
// The addresses of the maker's pages that the failure texts of an open
// point to, as user settings in the section "WebPages" (mirrors and tests
// point them elsewhere).

constexpr const char* kWebPagesSection = "WebPages";

enum class LGenSourcePage {
    SupportedFormats, // "SupportedFormats"
    Codecs,           // "Codecs"
    Components,       // "Components": where decoder plugins come from
    EncryptedFiles,   // "EncryptedFiles": the program that opens enciphered dictation files
};

// The page's address into out (260 bytes).
void LGenSourceGetPage(LGenSourcePage page, char* out);
