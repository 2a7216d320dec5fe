#pragma once
// An edit slider: one number in a range, typed into a field with up and
// down arrows or dragged on a horizontal slider; the two stay in step and
// every change the user makes sends the owner's command to the parent
// window. This one edits an integer (LEditSliderDouble a decimal).
//
// The owner sets the range and the command, calls Init(parent) (or
// InitOnPane to take the place of a pane from LWindow::AddEditSlider),
// places it with MoveWindowPixels, sets the start with SetValueNoNotify and
// reads the value with UDGetInt(kIdUpDown) when the command arrives.
// Main thread only.

#include "LEmbeddedWindow.h"

class LEditSlider : public LEmbeddedWindow {
public:
    // Controls inside, and the commands they run here.
    static constexpr int kIdSlider = 7001;
    static constexpr int kIdUpDown = 7002;
    static constexpr int kIdField = kIdUpDown + 1;
    static constexpr int kCmdSliderMoved = 7004;
    static constexpr int kCmdFieldChanged = 7005;
    static constexpr int kCmdFieldLostFocus = 7006;
    static constexpr int kSliderRange = 100;

    LEditSlider() : LEmbeddedWindow(false, false) { }

    // Init, then the edit slider takes the place of the pane paneId of
    // parent (the pane stays, hidden). False when either fails.
    bool InitOnPane(LWindow& parent, int paneId);

    void InitDialog() override;
    void DestroyDialog() override { }
    // The application's help, asked of the parent at once.
    void CmHelp() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;

    void SetValue(int value);
    void SetValueNoNotify(int value);
    int GetValue() const { return UDGetInt(kIdUpDown); }

    // The slider position of value over [minimum, maximum]; 0 for a range
    // of one value.
    static int SliderPositionOf(double value, double minimum, double maximum);

    int iMinimum = 0;
    int iMaximum = 100;
    // True while the slider writes its own controls: the commands that
    // causes are ignored.
    bool bUpdating = false;
    int iCommand = 0;

protected:
    // The field and slider as both kinds build them.
    void AddFieldAndSlider();
    void NotifyParent();
};
