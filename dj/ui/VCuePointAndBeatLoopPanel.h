#pragma once
// The cue row of a deck panel: up to eight columns, one per cue point of the
// deck, each a cue button (set the point, or play from it), a beat-loop button
// (apply the loop stored with the point; the right button clears it) and a
// clear button; at the right the cue lock, the beat-loop length chooser and
// the deck clock. Only the columns in use are shown (every set cue point plus
// the first free one), and the buttons shrink when the row does not fit.
// Presses become messages to the owner (106 cue, 107 clear, 108 apply loop,
// 109 clear loop (posted), 112 lock: cue index, 0); the chooser's 111 is
// passed on. It reads the deck and never changes it. Main thread only.

#include "DJDeck.h"
#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "VBeatLoopLength.h"
#include "VDeckClock.h"

class VCuePointAndBeatLoopPanel : public LEmbeddedWindow, public LCoolButtonContainer, public DJThemeUser,
                                  public LPaintBackground, public LInterWinMessageHandler {
public:
    static constexpr int kColumns = DJDeck::kCueCount;
    static constexpr int kIdFirstCue = 1875;       // + 3 i
    static constexpr int kIdLock = 1899;
    static constexpr int kIdFirstBeatLoop = 1902;  // + 5 i
    static constexpr int kIdFirstClear = 1942;     // + 3 i
    static constexpr int kIdClock = 1967;

    static constexpr int kMessageCue = 106;
    static constexpr int kMessageClear = 107;
    static constexpr int kMessageApplyLoop = 108;
    static constexpr int kMessageClearLoop = 109;
    static constexpr int kMessageLoopLength = VBeatLoopLengthUpDown::kMessageChanged;
    static constexpr int kMessageLock = 112;

    // The right part of the row: lock, chooser and clock.
    static constexpr int kRightPartPixels = 74;
    static constexpr int kButtonPixels = 30, kSmallButtonPixels = 14;
    static constexpr int kColumnStepPixels = 32; // full-size button and the gap after it

    // Key commands whose keys the cue tips name: + i for deck A and deck B.
    static constexpr int kFirstCueKeyCommandA = 1439, kFirstCueKeyCommandB = 1447;

    static int CueId(int i) { return kIdFirstCue + 3 * i; }
    static int BeatLoopId(int i) { return kIdFirstBeatLoop + 5 * i; }
    static int ClearId(int i) { return kIdFirstClear + 3 * i; }

    VCuePointAndBeatLoopPanel();
    ~VCuePointAndBeatLoopPanel() override;

    // Set by the owner before the panel is embedded; may stay null.
    void SetDeck(const DJDeck* deck) { pDeck = deck; }
    const DJDeck* GetDeck() const { return pDeck; }

    // The columns shown for the cue points set (bit i: column i).
    static unsigned VisibleColumns(const bool (&set)[kColumns]);
    unsigned GetVisibleColumns() const;
    // Chooses small buttons when the shown columns do not fit at full size.
    void AutoSetSmallButtons();
    bool IsSmall() const { return bSmall; }

    // Indexes outside 0..7 are ignored.
    void SetCuePointButtonDown(int i, bool down);
    // -1 for none; an index outside 0..7 marks no button.
    void SetAppliedCueBeatLoopButton(int i);
    int GetAppliedCueBeatLoop() const { return appliedLoop; }
    // The cue button's tip: text, with the key of the deck's cue command.
    void UpdateCuePointToolTip(int i, const char* text);

    VBeatLoopLengthUpDown& GetBeatLoopLength() { return loopLength; }
    VDeckClock& GetClock() { return clock; }

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    void EvInterWinMessage(int id, long a, long b) override;

private:
    bool IsCueSet(int i) const;
    // The shown columns and which of them hold a cue, as one value: when it
    // changes, the buttons move.
    unsigned ColumnState() const;
    void UpdateBeatLoopTip(int i);
    void RedrawBeatLoopButton(int i);

    VBeatLoopLengthUpDown loopLength;
    bool bSmall = false;
    unsigned laidOutColumns = ~0u;
    VDeckClock clock;
    int appliedLoop = -1;
    const DJDeck* pDeck = nullptr;
};
