// The preferences sheet's Hotkey and Controller pages.
#include "VPreferencePages.h"

#include "LHotKeysPage.h"
#include "LMIDIControlPage.h"

std::unique_ptr<LPropertyPage> MakeHotKeysPage()
{
    return std::make_unique<LHotKeysPage>();
}

std::unique_ptr<LPropertyPage> MakeMIDIControlPage()
{
    return std::make_unique<LMIDIControlPage>(VMidiMonitor::ProgramMonitor());
}
