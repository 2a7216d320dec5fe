#pragma once
// The "Hotkey" page of the preferences: gives any keyboard command a key of
// the user's own, clears it or returns it to its default. It edits a private
// copy of the program's keyboard list and, on OK after an edit, copies every
// key back and writes each row's key to "CustomKeyList" (0 for none); the
// main window then rebuilds its key map, menus and tips.

#include "VCommandListPage.h"

class LHotKeysPage : public VCommandListPage {
public:
    static constexpr int kGroupId = 18601;
    static constexpr int kTabsId = 18602;
    static constexpr int kListId = 18603;
    static constexpr int kAddKeyId = 18605;
    static constexpr int kResetKeyId = 18606;
    static constexpr int kClearKeyId = 18607;
    static constexpr int kNoteId = 18609;
    static constexpr int kResetAllId = 18610;
    static constexpr int kClearAllId = 18611;
    static constexpr int kCmdTabChanged = 1001;
    static const OpenGenData kGenData; // 738 x 544, "Hotkey"

    LHotKeysPage() : VCommandListPage(kTabsId, kListId) { }

    // Asks for one key (the framework's key capture); false when cancelled.
    virtual bool CaptureKey(LKey& key);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("hotkeysetup"); }
    void Command(int id, int value) override;

    void CmPopulateList(int deck) { PopulateList(deck); }
    void StoreCustomKey();
    void ClearCustomKey();
    void ResetKeyToDefault();
    // True when key must not go to row (the user was told or asked).
    bool IsKeyAlreadyAssigned(LKey key, const VKeyCommand& row, const std::string& rowKeyText);
    static void SaveKeyListToRegistry();

protected:
    std::string SecondColumn(const VKeyCommand& row) const override { return KeyShortcutText(row.key); }
};

void DlgGendlgHOTKEYSETUP(LDialog& dialog, int x, int y, bool withButtons);
