#pragma once
// Alerts: how the program tells the user of a failure or asks a short
// question. LAlert is the toolkit's message dialog (icon, bold headline,
// explanation, up to three buttons); LAlertWithButtonTextAndCheckBox is built
// here, with our program icon, the caller's button texts and an optional
// check box. Both are application-modal windows over their parent (never
// attached sheets), return the number of the button pressed, and keep the
// program from quitting and its menu bar disabled while they are up. Texts are
// shown exactly as given: no markup, no mnemonics. Main thread only.

#include "LWindow.h"

#include <string>

// Counts an alert (or file dialog) on screen for its lifetime: the first
// disables the menu bar and quitting; the last gives both back.
class LAlertUpScope {
public:
    LAlertUpScope();
    ~LAlertUpScope();
    LAlertUpScope(const LAlertUpScope&) = delete;
    LAlertUpScope& operator=(const LAlertUpScope&) = delete;
};

class LAlert {
public:
    enum Type : short { kStop = 0, kNote = 1, kCaution = 2, kPlain = 3 };
    static constexpr int kTextBytes = 260;

    // parent may be null; it is looked up again when the alert runs, so a
    // parent gone by then gives an alert without one.
    LAlert(const LWindow* parent, const char* message, const char* caption);

    // Shows the alert and waits for a button: 1 first (default), 2 second
    // (cancel; Escape and closing give it too), 3 third.
    short _Run();

    short type = kNote;
    std::string message;
    char caption[kTextBytes] = {};
    char buttonText[3][kTextBytes] = { "OK", "", "" };
    short result = 1;
    // The explanation can be selected and copied (an address to paste
    // elsewhere); the default button keeps the focus.
    bool selectableMessage = false;

    // Ends every alert on screen with its second answer (the system asked the
    // program to quit). Their _Run calls return 2.
    static void CancelAll();

private:
    LWindowHandle parent = 0;
};

// A stop alert on parent (may be null) with the product's name as caption and
// "OK"; selectable as LAlert::selectableMessage says.
void PopupBoxError(const LWindow* parent, const char* text, bool selectable = false);

class LAlertWithButtonTextAndCheckBox : public LWindow {
public:
    static constexpr int kStartWidthPixels = 474;
    static constexpr int kStartHeightPixels = 134;
    static constexpr int kIconId = 101;
    static constexpr int kHeadlineId = 102;
    static constexpr int kTextId = 103;
    static constexpr int kCheckBoxId = 104;
    static constexpr int kThirdButtonId = 3;

    LAlertWithButtonTextAndCheckBox() = default;

    // Shows the alert and waits for a button; false only when its window
    // cannot be made (result then keeps its value). Read result and bChecked.
    // In a quit the system asked for, shows nothing and answers 2 (cancel).
    bool Run(const LWindow* parent);

    void InitDialog() override;
    bool CmOk() override;
    bool CmCancel() override;
    void Command(int id, int value) override;

    // Not copied: the caller keeps them alive during Run. Null: absent
    // (okText null: "OK").
    const char* headline = nullptr;
    const char* text = nullptr;
    const char* checkText = nullptr;
    const char* cancelText = nullptr;
    const char* thirdText = nullptr;
    const char* okText = nullptr;
    bool bChecked = false;
    int width = 0;
    int height = 0;
    short result = 1;
};
