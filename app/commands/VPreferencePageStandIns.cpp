#include "LPropertySheet.h"
#include "VPreferencePages.h"

// Until the Hotkey and Controller pages arrive: empty pages that say so and
// accept every OK.
namespace {

constexpr int kIdNotice = 100;

void StandInLayout(LDialog& dialog, int x, int y)
{
    dialog.AddStatic(kIdNotice, "Not available yet", LStaticFlags {}, x + 34, y + 34, 400);
}

} // namespace

void DlgGendlgHOTKEYSETUP(LDialog& dialog, int x, int y, bool)
{
    StandInLayout(dialog, x, y);
}

void DlgGendlgMIDICONTROLSETUP(LDialog& dialog, int x, int y, bool)
{
    StandInLayout(dialog, x, y);
}

std::unique_ptr<LPropertyPage> MakeHotKeysPage()
{
    return std::make_unique<LPropertyPage>();
}

std::unique_ptr<LPropertyPage> MakeMIDIControlPage()
{
    return std::make_unique<LPropertyPage>();
}
