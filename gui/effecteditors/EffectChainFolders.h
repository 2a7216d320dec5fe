#pragma once
// Where the chain file dialogs start: the folder last used, kept in a
// setting of section "Settings", else a subfolder of the user data folder
// (made when missing).

// folder receives a path of at most 260 bytes.
void EffectChainStartFolder(const char* setting, const char* subfolder, char* folder);
// Keeps the folder of path in the setting.
void EffectChainRememberFolder(const char* setting, const char* path);

// The chooser filter of ".ecf" files and their texts.
extern const char kEffectChainFilter[];
constexpr const char* kEffectChainExtension = "ecf";
constexpr const char* kSaveEffectChainTitle = "Save Effect Chain";
constexpr const char* kLoadEffectChainTitle = "Load Effect Chain";
