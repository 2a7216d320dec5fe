#include "LKeyChangeDialog.h"

bool LKeyChangeDlg::EvKeyDown(LKey pressed)
{
    uint32_t k = pressed.code & ~LKey::kModifierMask;
    if (k == 0)
        k = pressed.code;
    const auto lone = [](uint32_t modifier) { return modifier << LKey::kModifierShift; };
    // Modifiers alone go on; Escape gets the dialog's standard keys, which
    // cancel it (the layout has no Cancel button for it to press).
    if (k == lone(LKey::kModSuper) || k == lone(LKey::kModShift) || k == lone(LKey::kModAlt))
        return false;
    if (k == LKey::Special(LKey::kKeyEscape).code)
        return LKeyDialog<LDialog>::EvKeyDown(pressed);
    // Return cannot be assigned and presses nothing; other modifier-only
    // combinations wait for their key.
    if (k == LKey::Special(LKey::kKeyReturn).code || pressed.IsModifiersOnly())
        return true;
    key = pressed;
    SendCommand(kCmdOk);
    return true;
}

void DlgGendlgLKEYCHANGE(LDialog& d, int x, int y, bool withButtons)
{
    d.AddStatic(101, "Press a key or a key combination.", x + 18, y + 14, 504, 18);
    d.AddHLine(kNoControlId, x + 18, y + 40, 504);
    if (withButtons) {
        d.AddHelpButton(x + 18, y + 50);
        d.AddOkButton("Cancel", x + 422, y + 50, 100);
    }
}

bool LKeyChangeDialog(LWindow* parent, LKey& key)
{
    key = LKey();
    LKeyChangeDlg dialog(key);
    const LDialog::OpenGenData data { 540, 86, "Press Key", false, DlgGendlgLKEYCHANGE };
    dialog.Open(parent, data);
    return key.code != 0;
}
