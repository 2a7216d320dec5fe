#pragma once
// "Press Key": asks the user for one key combination, for assigning a key to
// a command. Return and lone modifiers are not taken, Escape cancels, and the
// only button ("Cancel") closes without a key.

#include "LDialog.h"
#include "LKeyHandler.h"

class LKeyChangeDlg : public LKeyDialog<LDialog> {
public:
    explicit LKeyChangeDlg(LKey& key) : key(key) { }
    static constexpr int kHelpArticle = 10224;

    void InitDialog() override { InitKeyHandler(*this); }
    // The article on assigning keys.
    void CmHelp() override { DisplayHelpArticle(kHelpArticle); }
    bool EvKeyDown(LKey pressed) override;

private:
    LKey& key;
};

// The key-change layout: the prompt, the line and the "Cancel" OK button.
void DlgGendlgLKEYCHANGE(LDialog& dialog, int x, int y, bool withButtons);

// Clears key, asks for one over parent (may be null) and returns whether a
// key was taken.
bool LKeyChangeDialog(LWindow* parent, LKey& key);
