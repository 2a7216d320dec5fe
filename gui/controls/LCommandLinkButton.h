#pragma once
// A painted button that offers one choice of a dialog as a link: an arrow
// icon, a title in large type and a note below it, wrapped at 500 pixels.
// Hovered it shows a light gradient and a dark outline, hovered or pressed
// its title is underlined; a release inside after a press posts the
// control's id to the window, as Return or the space bar do while it has the
// keyboard focus. Leaving the button cancels the press. Title
// and note are copies, cut on a character boundary, "&" markers removed
// ("&&" shows one). Main thread only.

#include "LGuiIcon.h"
#include "LPaintControl.h"

class LCommandLinkButton : public LPaintControl {
public:
    static constexpr int kTextBytes = 260;
    static constexpr float kTitleFontPixels = 20;
    static constexpr float kNoteFontPixels = 14;
    static constexpr int kNoteMaxWidth = 500;
    static constexpr int kIconId = 305;

    LCommandLinkButton() = default;
    ~LCommandLinkButton() override;

    // Adds the control off view (LWindow::AddCommandLink) with a button that
    // lives as long as the control; null when the window has no view.
    static LCommandLinkButton* AddCommandLink(LWindow& window, int id, const char* title, const char* note);
    // Binds to control id of window; false when there is none.
    bool Init(LWindow& window, int id, const char* title, const char* note);

    // The size the button needs: max(min(note + 12, 500), title) + 58 wide,
    // title + note + 30 high.
    void MeasureCommandLinkButtonSizePixels(int& width, int& height) const;
    // The same for the button on control id; 0 x 0 when it has none.
    static void MeasureCommandLinkButtonSizePixels(const LWindow& window, int id, int& width, int& height);
    // The button on a control, or null.
    static LCommandLinkButton* FromControl(GtkWidget* control);

    void Paint(LPaintContext& context) override;
    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;

    // Posts the control's id to the window (an id of 1 reads as -1).
    void PostClick();

    bool IsHovered() const { return bHover; }
    bool IsPressed() const { return bPressed; }
    const char* GetTitle() const { return szTitle; }
    const char* GetNote() const { return szNote; }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < iWidth && y < iHeight; }
    void Measure(LPaintContext& context, int& titleWidth, int& titleHeight, int& noteBox, int& noteHeight) const;

    bool bHover = false;
    bool bPressed = false;
    char szTitle[kTextBytes] = "";
    char szNote[kTextBytes] = "";
    LGuiIcon mIcon;
};

// Lets the window layer's AddCommandLink and measuring reach the button.
void LCommandLinkButtonInstall();
