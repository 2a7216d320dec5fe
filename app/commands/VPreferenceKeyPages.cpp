// The preferences sheet's Hotkey and Controller pages.
#include "VPreferencePages.h"

#include "LHotKeysPage.h"

std::unique_ptr<LPropertyPage> MakeHotKeysPage()
{
    return std::make_unique<LHotKeysPage>();
}
