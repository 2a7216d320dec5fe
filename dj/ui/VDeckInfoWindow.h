#pragma once
// The header strip of a deck panel: the deck letter in the deck's colour,
// "artist - title", the BPM as a link to the BPM editor, the pitch offset with
// the pitched BPM, the track length when there is room, the elapsed and
// remaining time, the Strict/FreeStyle button and the context-menu button.
// While a loaded track has no BPM the BPM text flashes "Scanning BPM..." with
// the analysis progress. It only displays; clicks go to the parent (message 3
// for the context menu, 12 for the BPM editor, posted command 1336 for the
// beat mode). Nothing happens before SetDeck. Main thread only.

#include "DJDeck.h"
#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LMouseHandler.h"
#include "LPaintBackground.h"
#include "LPaintControl.h"
#include "LSoundTime.h"

#include <cstdint>
#include <functional>
#include <mutex>

// A time readout of the strip; the owner writes the text and repaints.
class VTimeLabel : public LPaintControlPrePaint, public DJThemeUser {
public:
    static constexpr int kTextBytes = 260;
    void Prepaint(LPaintContext& context) override;
    // The face is filled first, over the area painted.
    bool CoversItself() const override { return true; }
    char text[kTextBytes] = "";
};

// The one-shot timer of the BPM flash (the main loop's by default).
class VDeckInfoFlashTimer {
public:
    virtual ~VDeckInfoFlashTimer() = default;
    virtual unsigned Add(uint32_t delayMs, std::function<void()> callback);
    virtual void Remove(unsigned id);
};

class VDeckInfoWindow : public LEmbeddedWindow, public LPaintBackgroundCustom, public LCoolButtonContainer,
                        public LMouseHandler, public DJThemeUser {
public:
    static constexpr int kIdTitle = 101, kIdBpm = 102, kIdElapsed = 103, kIdRemaining = 104, kIdLength = 105,
                         kIdPitch = 106, kIdBeatState = 1748, kIdMenu = 1751;
    static constexpr int kMessageContextMenu = 3, kMessageEditBpm = 12;
    static constexpr int kCommandToggleBeatState = 1336;
    static constexpr uint32_t kFirstFlashMs = 200, kFlashMs = 500;
    static constexpr int kTextBytes = 260;

    explicit VDeckInfoWindow(VDeckInfoFlashTimer* timer = nullptr);
    ~VDeckInfoWindow() override;

    void SetDeck(const DJDeck* deck);
    void SetDeckInfo(const char* title, const char* artist, const char* lengthText);
    void SetDeckTime(const char* elapsed, const char* remaining);
    void SetTrackLength(LSoundTime length);
    void UpdateBPM();
    // 500 is no change, one step 0.1 %.
    void EvPitchChange(int pitch);
    void StartBpmFlash();
    void ClearFlash();
    void ClearInfo();
    void SetBeatStateStrict(bool strict);
    void UpdateTooltips();
    void SetBeatStateCommand(uint16_t command) { beatStateCommand = command; }

    bool IsFlashOn() const { return bFlashOn; }
    bool IsFlashTimerSet() const;
    const char* GetElapsedText() const { return elapsedLabel.text; }
    const char* GetRemainingText() const { return remainingLabel.text; }
    int GetTimeLabelPaints() const { return timeLabelPaints; }

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void PaintBackground(LPaintContext& context) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    void EvRButtonDown(int x, int y) override;

private:
    void RestartFlash();
    void TimerAction();
    void UpdateBpmFlash();
    void SetBpmColours(bool flash);
    void SetLabel(VTimeLabel& label, const char* text);

    bool bMenuButtonDown = false;
    char deckLetter[4] = "";
    VDeckInfoFlashTimer ownTimer;
    VDeckInfoFlashTimer* pTimer;
    unsigned flashTimer = 0;
    mutable std::recursive_mutex flashLock;
    bool bFlashOn = false;
    const DJDeck* pDeck = nullptr;
    uint16_t beatStateCommand = 0;
    bool bStrict = true;
    int lastPitch = 500;
    int timeLabelPaints = 0;
    VTimeLabel elapsedLabel;
    VTimeLabel remainingLabel;
};
