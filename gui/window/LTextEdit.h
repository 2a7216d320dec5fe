#pragma once
// A small modal dialog that asks for one line of text and writes the answer
// into the caller's 260-byte buffer.

#include "LDialog.h"

class LTextEditDlg : public LDialog {
public:
    static constexpr int kWidthPixels = 540;
    static constexpr int kHeightPixels = 118;
    static constexpr int kIdPrompt = 101;
    static constexpr int kIdText = 102;
    static constexpr int kTextBytes = 260;

    // text: the caller's buffer of kTextBytes, read at start and written on
    // OK; prompt null: the title and a colon; helpPage null: "index".
    LTextEditDlg(char* text, const char* title, const char* prompt, const char* helpPage);

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override;
    const char* GetHelpPage() const { return m_helpPage; }

private:
    char* m_text;
    const char* m_title;
    const char* m_prompt;
    const char* m_helpPage;
};

// The layout at origin x, y; the OK and Cancel buttons only with buttons.
void DlgGendlgTEXTEDIT(LDialog& dialog, int x, int y, bool buttons);

// Runs the dialog over parent (may be null); true when the user confirmed
// with OK (text then holds the answer), false with text untouched.
bool LTextEdit(char* text, const char* title, LWindow* parent, const char* prompt = nullptr,
               const char* helpPage = nullptr);
