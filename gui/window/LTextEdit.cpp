/*
 * Asks for one line of text in a modal dialog and writes it to the caller's buffer. LTextEdit
 * fills in the size, a first caption and the layout function, then opens the dialog. InitDialog
 * replaces the placeholder caption and prompt and loads the current text; CmOk alone writes the
 * buffer, so any other way out leaves it unchanged.
 */
#include "LTextEdit.h"

#include "LTextCopy.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kInitialCaption = "Enter your text";
constexpr const char* kDefaultHelpPage = "index";
constexpr const char* kInitialPrompt = "Put your text here:";
constexpr int kMarginPixels = 18;
constexpr int kContentWidthPixels = 504;
constexpr int kPromptTopPixels = 14;
constexpr int kFieldTopPixels = 40;
constexpr int kLineTopPixels = 72;
constexpr int kButtonTopPixels = 82;
constexpr int kOkLeftPixels = 422;
constexpr int kCancelLeftPixels = 308;
constexpr int kButtonWidthPixels = 100;
constexpr uint32_t kTagMaxBytes = platform::FourCC("Edim");

} // namespace

void DlgGendlgTEXTEDIT(LDialog& dialog, int x, int y, bool buttons)
{
    // Offsets are relative to x, y. The OK button ends at 422 + 100 = 522, level with the right
    // end of the field, 18 + 504.
    dialog.AddStatic(LTextEditDlg::kIdPrompt, kInitialPrompt, x + kMarginPixels, y + kPromptTopPixels,
                     kContentWidthPixels);
    dialog._AddInput(LTextEditDlg::kIdText, LInputFlags {}, x + kMarginPixels, y + kFieldTopPixels,
                     kContentWidthPixels);
    dialog.AddHLine(kNoControlId, x + kMarginPixels, y + kLineTopPixels, kContentWidthPixels);
    if (buttons) {
        dialog.AddOkButton(x + kOkLeftPixels, y + kButtonTopPixels, kButtonWidthPixels);
        dialog.AddCancelButton(x + kCancelLeftPixels, y + kButtonTopPixels, kButtonWidthPixels);
    }
}

// The pointers are kept without copying the strings, so the buffer and all the texts must outlive
// the dialog.
LTextEditDlg::LTextEditDlg(char* text, const char* title, const char* prompt, const char* helpPage)
    : m_text(text), m_title(title != nullptr ? title : ""), m_prompt(prompt), m_helpPage(helpPage)
{
}

void LTextEditDlg::InitDialog()
{
    SetCaption(m_title);
    // Without a prompt, the title "Name" gives "Name:".
    const std::string prompt = m_prompt != nullptr ? std::string(m_prompt) : std::string(m_title) + ":";
    SetStaticText(kIdPrompt, prompt.c_str());
    // The field can hold no more than OK can hand back, so nothing typed is
    // lost there.
    HandleControlEvent(kTagMaxBytes, kIdText, kTextBytes - 1);
    if (m_text != nullptr) {
        char current[kTextBytes];
        // strnlen stops after 259 bytes, so a buffer without a terminator is not read past its
        // end.
        CopyOnCharacterBoundary(current, sizeof current, std::string(m_text, strnlen(m_text, kTextBytes - 1)).c_str());
        SetText(kIdText, current);
    }
    _SetFocus(FindControl(kIdText));
    // Selected after the text is set, so that typing replaces the old answer.
    SetTextSelectionAll(kIdText);
    CenterToParent();
}

bool LTextEditDlg::CmOk()
{
    if (m_text != nullptr)
        GetText(kIdText, m_text, kTextBytes);
    return true;
}

// Only settles the page name; until this has run, GetHelpPage can return null.
void LTextEditDlg::CmHelp()
{
    // The help pages are served by the help system; the name is what it asks.
    if (m_helpPage == nullptr)
        m_helpPage = kDefaultHelpPage;
}

bool LTextEdit(char* text, const char* title, LWindow* parent, const char* prompt, const char* helpPage)
{
    LTextEditDlg dialog(text, title, prompt, helpPage);
    LDialog::OpenGenData data;
    data.width = LTextEditDlg::kWidthPixels;
    data.height = LTextEditDlg::kHeightPixels;
    data.title = kInitialCaption;
    data.builder = &DlgGendlgTEXTEDIT;
    return parent != nullptr ? dialog.Open(*parent, data) : dialog.Open(nullptr, data);
}
