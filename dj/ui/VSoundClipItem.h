#pragma once
// One row of the sampler's clip list: Play and Stop, the clip's title, its
// volume slider and the Loop, Sync and Pitch toggles. The row only shows
// state and reports what the user does to the list as numbered messages
// carrying its clip id; the list decides and passes them on. Main thread only.

#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LMouseHandler.h"
#include "LPaintBackground.h"
#include "SoundClipList.h"
#include "VDBEditSlider.h"

class VSoundClipItem : public LEmbeddedWindow,
                       public LInterWinMessageHandler,
                       public LPaintBackgroundCustom,
                       public LCoolButtonContainer,
                       public LMouseHandler,
                       public DJThemeUser {
public:
    static constexpr int kTitleBytes = 260;
    static constexpr int kRowHeight = 34;

    // Controls.
    static constexpr int kIdPlay = 101, kIdStop = 104, kIdVolume = 107, kIdLoop = 108, kIdSync = 111,
                         kIdPitch = 114;
    // Button commands: pressed (acts) and released.
    static constexpr int kPlayPressed = 103, kPlayReleased = 102;
    static constexpr int kStopPressed = 106, kStopReleased = 105;
    static constexpr int kLoopPressed = 110, kLoopReleased = 109;
    static constexpr int kSyncPressed = 113, kSyncReleased = 112;
    static constexpr int kPitchPressed = 116, kPitchReleased = 115;

    // Messages to the list, (clip id, value) unless said otherwise.
    static constexpr int kMessagePlay = 1;
    static constexpr int kMessageStop = 2;
    static constexpr int kMessageVolume = 3; // (clip id, level in dB)
    static constexpr int kMessageLoop = 4;
    static constexpr int kMessageSelect = 6;
    static constexpr int kMessageSync = 8;
    static constexpr int kMessagePitch = 9;
    static constexpr int kMessageToggleSelect = 10;
    static constexpr int kMessageRangeSelect = 11;
    static constexpr int kMessageWheel = 33; // (wheel delta, 0)

    static constexpr const char* kInvalidClipText = "This sample is no longer valid. The file path may have changed.";
    static constexpr const char* kVolumeOffText = "Sample Volume Off";

    explicit VSoundClipItem(unsigned clipId);
    ~VSoundClipItem() override;

    // The text of the sync tip for a result, null for none.
    static const char* SyncAlertText(SoundClipList::SyncResult result);

    void SetTitle(const char* title);
    const char* GetTitle() const { return szTitle; }
    // Sets the volume without reporting it back as the user's change.
    void SetVolumeLevel(LdB<signed char> level);
    LdB<signed char> GetVolumeLevel() const { return volume.GetLevel(); }
    VDBEditSlider& GetVolumeSlider() { return volume; }
    // Repaints the face (background picture) and the buttons.
    void Repaint();

    // The tips at the row.
    void EvSyncAlert(SoundClipList::SyncResult result);
    void CmSoundClipInvalidPopup();
    void UpdateTooltips(const char* playTip, const char* stopTip);

    // Whether (x, y) of the row lies on one of its controls.
    bool IsOnControl(int x, int y) const;

    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvLButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void PaintBackground(LPaintContext& context) override;

    VSoundClipItem* next = nullptr;
    unsigned iClipId;
    bool bPlaying = false;
    bool bStopped = false;
    bool bLoop = false;
    bool bSync = false;
    bool bPitchLock = false;
    bool bVisible = true;
    bool bSelected = false;
    // Where the list placed the row last (the list's content coordinates).
    int iPlacedX = 0, iPlacedY = 0, iPlacedWidth = 0, iPlacedHeight = 0;

private:
    void ShowDBTooltip();
    void Toggle(bool& flag, int button, int message);

    char szTitle[kTitleBytes] = {};
    VDBEditSlider volume;
    bool bSettingVolume = false;
};
