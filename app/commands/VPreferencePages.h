// app/commands/VPreferencePages.h
#pragma once
// The preferences sheet's Hotkey and Controller pages, made by their own files.
#include <memory>
class LPropertyPage;
std::unique_ptr<LPropertyPage> MakeHotKeysPage();
std::unique_ptr<LPropertyPage> MakeMIDIControlPage();
