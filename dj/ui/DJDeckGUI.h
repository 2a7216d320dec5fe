#pragma once
// The panel of one deck: the information strip at the top, the scrolling and
// overview waveforms under it, and below them framed boxes for transport (jump
// to start, play, pause, headphones), pitch (sync, bends, pitch slider, pitch
// lock), volume (level meter, volume slider), the cue row (cue points, beat
// loops, lock, loop length, clock) and the five-band equaliser. It only shows
// the deck: presses and drags become messages and commands to the main window,
// which changes the deck through the console and drives the panel back. Its
// layout follows its size (narrow below 300 pixels, compact at a height of
// exactly 340); the painted background is cached per size. Without a bound
// deck it paints no button faces and ignores commands, messages and timers.
// Main thread only.

#include "DJDeck.h"
#include "DJPitchSlider.h"
#include "DJTheme.h"
#include "DJWaveDetailed.h"
#include "DJWavePreview.h"
#include "LCoolButtonContainer.h"
#include "LDBDisplayHorizontal.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "LTimerHandler.h"
#include "VCuePointAndBeatLoopPanel.h"
#include "VDBEditSlider.h"
#include "VDeckInfoWindow.h"
#include "VEqualizerRack.h"

// The frame of one box of the panel: the closed outline (the fifth point
// repeats the first) and whether it is drawn.
struct VBorderPoints {
    struct Point {
        int x = 0, y = 0;
    };
    Point points[5];
    bool visible = false;

    void Set(int left, int top, int right, int bottom);
    const Point& TopLeft() const { return points[0]; }
    const Point& TopRight() const { return points[1]; }
    const Point& BottomRight() const { return points[2]; }
    const Point& BottomLeft() const { return points[3]; }
};

// Where everything of a panel of a given size goes.
struct DJDeckGUILayout {
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    static constexpr int kBoxes = 6;

    bool narrow = false, compact = false, wideTransport = false;
    int leftColumn = 0;  // L: width of the transport and equaliser column
    int usableWidth = 0; // W
    int boxesTop = 0;    // T
    int unit = 0, big = 0;
    VBorderPoints boxes[kBoxes];

    Rect info, scrolling, overview;
    Rect jump, play, pause, headphones; // jump and headphones only on a wide transport row
    Rect sync, bendDown, bendUp, pitch, pitchLock;
    Rect meter, volume;
    Rect cuePanel, equaliser;

    static DJDeckGUILayout Compute(int width, int height);
    // The inside of box i, one pixel in from its frame.
    Rect Inside(int i) const;
};

class DJDeckGUI : public LEmbeddedWindow, public LPaintBackgroundCustom, public LCoolButtonContainer,
                  public DJDeckNotify, public LInterWinMessageHandler, public DJWaveWindowNotify,
                  public LTimerHandler, public DJThemeUser {
public:
    // Controls.
    static constexpr int kIdScrolling = 1001, kIdOverview = 1002;
    static constexpr int kIdPlay = 1003, kIdPause = 1006, kIdHeadphones = 1007, kIdPitchLock = 1010,
                         kIdSync = 1013, kIdMeter = 1019, kIdVolume = 1020, kIdPitch = 1021, kIdJump = 1022,
                         kIdBendDown = 1025, kIdBendUp = 1028;
    // Beat-state command of the information strip, deck A and deck B.
    static constexpr int kBeatStateCommandA = 1533, kBeatStateCommandB = 1534;

    // Messages to the main window (deck position, value).
    static constexpr int kMessageEqualiserChanged = 110;

    static constexpr int kNarrowBelowPixels = 300;
    static constexpr int kCompactHeightPixels = 340;

    DJDeckGUI();
    ~DJDeckGUI() override;

    // Binds deck (null: nothing happens), embeds the panel in parent and
    // points the deck's sync at the other deck.
    void Init(LWindow& parent, DJDeck* deck);
    DJDeck* GetDeck() { return pDeck; }
    const DJDeck* GetDeck() const { return pDeck; }

    const DJDeckGUILayout& GetLayout() const { return layout; }
    bool IsCompactLayout() const { return layout.compact; }

    VDeckInfoWindow& GetInfoWindow() { return infoWindow; }
    VEqualizerRack& GetEqualizerRack() { return equalizerRack; }
    VCuePointAndBeatLoopPanel& GetCuePointPanel() { return cuePanel; }
    DJWaveDetailed& GetScrollingWaveform() { return scrollingWave; }
    DJWavePreview& GetOverviewWaveform() { return overviewWave; }
    DJPitchSlider& GetPitchSlider() { return pitchSlider; }
    VDBEditSlider& GetVolumeSlider() { return volumeSlider; }
    LDBDisplayHorizontal& GetLevelMeter() { return levelMeter; }

    // Flags the main window reads and writes.
    bool bHeadphones = false;
    int iSavedPitch = DJPitchSlider::kPositionCentre;
    bool bShownPaused = false;
    bool bPlayNotCounted = false;
    bool bSafeLiveMode = false;
    bool bPlayedSinceLoad = false;
    bool bAutoPlay = false;
    // Cleared where no headphone output can be used: the button shows disabled.
    bool bHeadphonesEnabled = true;

    // LWindow
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    // LTimerHandler
    void EvTimer(int id) override;
    // LInterWinMessageHandler
    void EvInterWinMessage(int id, long a, long b) override;
    // LCoolButtonContainer
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    // DJDeckNotify
    void djDeckNtfStop(DJDeck& deck) override;
    void djDeckNtfLevel(const LDBMultiChannel<LdB<signed char>>& levels) override;
    // LPaintBackgroundCustom
    void PaintBackground(LPaintContext& context) override;

private:
    void Place(int id, const DJDeckGUILayout::Rect& r);
    static void Place(LEmbeddedWindow& window, const DJDeckGUILayout::Rect& r);
    void DrawBorder(LPaintContext& context, const VBorderPoints& border) const;
    long DeckIndex() const { return static_cast<long>(pDeck->GetPosition()); }

    DJWaveDetailed scrollingWave;
    DJWavePreview overviewWave;
    VDeckInfoWindow infoWindow;
    VEqualizerRack equalizerRack;
    DJPitchSlider pitchSlider;
    DJDeck* pDeck = nullptr;
    LDBDisplayHorizontal levelMeter;
    VDBEditSlider volumeSlider;
    LdB<signed char> lastVolume { 0 };
    DJDeckGUILayout layout;
    VCuePointAndBeatLoopPanel cuePanel;
    bool bJumpDown = false, bBendDownDown = false, bBendUpDown = false;
};
