#pragma once
// The dB edit: a painted horizontal level control in whole decibels (by
// default -36 to +12 dB). A bar runs from the left edge to the level, green
// below 0 dB and red above, with a thumb at its end and the level as text
// ("-6dB"). A click or drag anywhere along it sets the level, and each drag
// step runs the control's id as a command in the owning window; the wheel
// steps a tenth of the half range (at least 1 dB) and runs no command.
//
// Windows create it by id: AddDBEdit places the pane, DBEditInit makes it a
// dB edit, SetDBEditRange / SetDBEdit / GetDBEdit drive it. The object lives
// as long as its pane and is deleted with it. Main thread only.

#include "LPaintControl.h"

#include "LdB.h"

class LDBEdit : public LPaintControl {
public:
    static constexpr int kDefaultMinimumDB = -36;
    static constexpr int kDefaultMaximumDB = 12;

    // Lets LWindow's dB-edit wrappers reach this class; once, before a
    // window calls DBEditInit (the program does it at start-up).
    static void InstallWindowHook();

    // Makes control id of window a dB edit (a new one replaces an old one);
    // the new control, or null when the window has no such control.
    static LDBEdit* DBEditInit(LWindow& window, int id);
    // The dB edit of a control, or null.
    static LDBEdit* GetThisProperty(GtkWidget* control);
    static const LDBEdit* GetThisPropertyConst(GtkWidget* control) { return GetThisProperty(control); }

    // A reversed range is taken the right way round; the level is clamped
    // into the new one.
    void SetRange(LdB<signed char> minimum, LdB<signed char> maximum);
    void SetLevel(LdB<signed char> level);
    LdB<signed char> GetLevel() const;
    int GetMinimum() const { return iMinimum; }
    int GetMaximum() const { return iMaximum; }
    bool IsDragging() const { return bLevelDragging; }

    // The level a pointer at x of a control width pixels wide stands for,
    // rounded to the nearest decibel; current when the control is too narrow
    // to hold a track.
    static int LevelFromX(int x, int width, int minimum, int maximum, int current);
    // The wheel's step: a tenth of the half range, at least 1 dB.
    static int WheelStep(int minimum, int maximum);
    // The x of 0 dB on a control width pixels wide (may lie outside the
    // track when the range does not hold 0 dB).
    static int ZeroX(int width, int minimum, int maximum);

    void Paint(LPaintContext& context) override;
    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    // A quick second click sets the level like the first.
    void EvDoubleClick(int x, int y) override { EvLButtonDown(x, y); }
    void EvLButtonUp(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvMouseHWheel(int x, int y, int delta) override { EvMouseWheel(x, y, delta); }

protected:
    LDBEdit() { SetWheelAfterClick(true); }
    bool IsControlEnabled() const;
    // The command each drag step runs (the control's id; 0 for none).
    int iDragCommand = 0;
    int iLevel = 0;
    int iMinimum = kDefaultMinimumDB;
    int iMaximum = kDefaultMaximumDB;
    bool bLevelDragging = false;

private:
    void EndDrag();
};
