/*
 * Builds, places, paints and steps the custom-drawn buttons of a strip. The functions keep no
 * state: the strip owns the button table and the pressed, usable and command arrays, which run
 * parallel to it under one index and count. AddButtons ties a down and an up command to each
 * control; those commands come back through the strip to PressStep, which updates the pressed
 * array, and EnableAll and DrawById then read the same arrays.
 */
#include "VBottomPanelButtons.h"

#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LControlFlags.h"
#include "LEditFlags.h"
#include "LKey.h"
#include "LMenu.h"
#include "LPaintBackground.h"
#include "LWindow.h"
#include "LWindowCommands.h"
#include "LWizardPage.h"

namespace VBottomPanel {

namespace {
constexpr int kOffscreenY = -300;
constexpr int kOffscreenWidth = 500;
constexpr int kOffscreenHeight = 30;
constexpr int kLabelPadding = 5;
} // namespace

void AddButtons(LWindow& window, LCoolButtonContainer& container, const VBottomButton* buttons, int count)
{
    container.CoolButtonContainerInit(window);
    for (int i = 0; i < count; ++i) {
        window._AddPaintControl(buttons[i].id, 0, kOffscreenY, kOffscreenWidth, kOffscreenHeight,
                                LPaintControlFlags { 1, 0, 0 });
        // The container takes the up command first, the reverse of the field order in
        // VBottomButton.
        container.CoolButtonInitUpDownCustomDraw(buttons[i].id, buttons[i].upCommand, buttons[i].downCommand);
    }
}

void AddSearch(LWindow& window, const DJTheme& theme)
{
    window.AddStatic(kSearchLabelId, "Search:", 0, kOffscreenY, 60, kButtonHeight);
    const LGuiColor& colour = theme.GetColour(DJColour::kPanelText);
    window.SetStaticTextColor(kSearchLabelId, colour.red, colour.green, colour.blue);
    window._AddInput(kSearchInputId, LInputFlags {}, 0, kOffscreenY, kSearchWidth);
    // Routes the box's edit event to kSearchChangedCommand.
    window.HandleControlEvent(uint32_t(LCommandCode("Edit")), kSearchInputId, kSearchChangedCommand);
}

int SearchTextWidth(const LWindow& window)
{
    return window.MeasureTextWidth(kSearchLabelId);
}

int PlaceSearch(LWindow& window, int x, int stripHeight)
{
    const int textWidth = SearchTextWidth(window);
    window.MoveControlPixels(kSearchLabelId, x, ButtonY(stripHeight), textWidth + kLabelPadding, kButtonHeight);
    // The box starts where the padded label ends: at x 10 with a text 40 wide the label takes 45,
    // the box starts at 55 and 205 is returned. Label and box are centred separately, as their
    // heights differ.
    const int boxX = x + textWidth + kLabelPadding;
    window.MoveControlPixels(kSearchInputId, boxX, (stripHeight - kSearchHeight) / 2, kSearchWidth, kSearchHeight);
    return boxX + kSearchWidth;
}

void Place(LWindow& window, int id, int x, int stripHeight, int width)
{
    window.MoveControlPixels(id, x, ButtonY(stripHeight), width, kButtonHeight);
}

void Enable(LWindow& window, int id, bool enable)
{
    LWizardPage::EnableControlById(window, id, enable);
}

void DrawButton(const DJTheme& theme, const LCoolButtonContainer& container, LPaintContext& context, int id,
                const char* caption, bool down)
{
    theme.DrawBottomButton(context, caption, down);
    if (container.IsCoolButtonHot(id))
        theme.DrawButtonBorderHot(context);
}

int PressStep(int command, const VBottomButton* buttons, bool* pressed, int count)
{
    for (int b = 0; b < count; ++b) {
        if (command == buttons[b].downCommand) {
            pressed[b] = true;
            return kNoAction;
        }
        if (command == buttons[b].upCommand) {
            // Read before the flag is cleared: a release without a press before it yields
            // kNoAction, so a second up command cannot run the action again.
            const bool wasPressed = pressed[b];
            pressed[b] = false;
            return wasPressed ? b : kNoAction;
        }
    }
    return kNotAButton;
}

bool CommandStep(LEmbeddedWindow& strip, int id, const VBottomButton* buttons, bool* pressed, const int* commands,
                 int count)
{
    const int acting = PressStep(id, buttons, pressed, count);
    if (acting == kNotAButton)
        return false;
    if (acting >= 0)
        if (LWindow* owner = strip.GetParentWindow())
            owner->SendCommand(commands[acting]);
    // True also when the step ran no action or there is no parent window: the id belonged to these
    // buttons, so the strip need not look further.
    return true;
}

void EnableAll(LWindow& window, LCoolButtonContainer& container, const VBottomButton* buttons, const bool* usable,
               const bool* pressed, int count)
{
    for (int b = 0; b < count; ++b) {
        Enable(window, buttons[b].id, usable[b]);
        // Applies the pressed flag again, so the container's down state matches the array.
        container.SetCoolButtonDown(buttons[b].id, pressed[b]);
    }
}

void DrawById(const DJTheme& theme, const LCoolButtonContainer& container, LPaintContext& context, int id,
              const VBottomButton* buttons, const bool* usable, const bool* pressed, int count)
{
    for (int b = 0; b < count; ++b)
        if (buttons[b].id == id)
            DrawButton(theme, container, context, id, buttons[b].caption, pressed[b] || !usable[b]);
}

void UpdateTips(LWindow& window, const VBottomTip* tips, int count, const LKeyToCommandMap* keys,
                unsigned long keyCount)
{
    for (int i = 0; i < count; ++i) {
        // AddTool looks a key up by the control's id: hand it the command's key under that id.
        LKeyToCommandMap found {};
        int foundCount = 0;
        for (unsigned long k = 0; keys != nullptr && k < keyCount; ++k) {
            if (keys[k].command == tips[i].command) {
                found.key = keys[k].key;
                found.command = tips[i].id;
                foundCount = 1;
                break;
            }
        }
        // Without a matching key, or with a null key table, the count is 0 and the tip shows its
        // text alone.
        window.UpdateTool(window.FindControl(tips[i].id), tips[i].text, nullptr, &found, foundCount);
    }
}

const LKeyToCommandMap* ApplicationKeys(unsigned long& count)
{
    return LMainMenu::GetKeys(count);
}

void InitBackground(LPaintBackground& background, LWindow& window, const DJTheme& theme)
{
    // VBottomPanelBase pairs this setup with PaintBackgroundDestroy in its DestroyDialog.
    background.SetBackgroundSolidColor(theme.GetColour(DJColour::kPanelFace));
    background.PaintBackgroundInit(window);
}

} // namespace VBottomPanel
