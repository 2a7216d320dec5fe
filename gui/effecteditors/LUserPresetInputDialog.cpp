#include "LUserPresetInputDialog.h"

#include "LControlFlags.h"
#include "LEffectUserPresets.h"

void DlgGendlgUSERPRESETINPUT(LDialog& dialog, int x, int y, bool withButtons)
{
    dialog.AddStatic(LUserPresetInputDialog::kIdLabel, "User Preset: ", x + 18, y + 16, 180, 18);
    dialog._AddEditText(LUserPresetInputDialog::kIdName, "", x + 207, y + 14, 315, 22);
    if (withButtons) {
        dialog.AddCancelButton(x + 308, y + 46, 100);
        dialog.AddOkButton(x + 422, y + 46, 100);
    }
}

bool LUserPresetInputDialog::Open(LWindow& parent)
{
    static const OpenGenData kData { 540, 82, "Enter User Preset Name", false, DlgGendlgUSERPRESETINPUT };
    mName.clear();
    return LDialog::Open(&parent, kData);
}

void LUserPresetInputDialog::InitDialog()
{
    EnableControls();
}

void LUserPresetInputDialog::EnableControls()
{
    char text[LEffectUserPresets::kNameBytes] = {};
    GetText(kIdName, text, sizeof text);
    std::string trimmed(text);
    const size_t first = trimmed.find_first_not_of(' ');
    mName = first == std::string::npos ? std::string() : trimmed.substr(first, trimmed.find_last_not_of(' ') - first + 1);
    EnableControl(kIdOk, !mName.empty());
}
