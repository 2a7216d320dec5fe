#pragma once
// The beat-loop length chooser of a deck's cue and loop row: a field showing
// one of twelve lengths ("1/8" .. "32" beats) beside two stacked arrow buttons
// that step through them; a click on the field opens a menu of all twelve
// with the current one checked. Every change, even to the same length, is
// posted to the owner as message 111 (0, 0). Main thread only.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintControl.h"

// The labels of the lengths, ended by an empty text; index i is entry i of the
// deck's loop-length table.
extern const char* const arBeatLoopLengths[13];

class VBeatLoopLengthInput : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr unsigned kDefaultIndex = 6; // "4"

    void Prepaint(LPaintContext& context) override;
    void EvLButtonDown(int x, int y) override;

    unsigned long index = kDefaultIndex;
};

class VBeatLoopLengthUpDown : public LEmbeddedWindow, public LCoolButtonContainer, public LInterWinMessageHandler,
                              public DJThemeUser {
public:
    static constexpr int kLengths = 12;
    static constexpr int kIdInput = 1966;
    static constexpr int kIdUp = 1968;
    static constexpr int kIdDown = 1971;
    static constexpr int kMessageChanged = 111;
    static constexpr int kMessageOpenMenu = 1000;
    static constexpr int kFirstMenuCommand = 1000; // + index

    VBeatLoopLengthUpDown();

    // Sets the length (an index past the table is ignored), shows it and
    // tells the owner.
    void SetDeckCueBeatLoopLength(unsigned long index);
    unsigned long GetIndex() const { return input.index; }
    bool IsUpPressed() const { return bUpPressed; }
    bool IsDownPressed() const { return bDownPressed; }

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

private:
    void CmShowPopupMenu();
    void Changed();

    VBeatLoopLengthInput input;
    bool bUpPressed = false;
    bool bDownPressed = false;
};
