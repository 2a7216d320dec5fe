#pragma once
// The console strip between the two deck panels: crossfader with its two
// auto-fade buttons, beat-phase sync display, output level meter, main and
// headphone level sliders and six mode buttons (microphone, Safe Live Mode,
// master effects, record, autoplay, shuffle). It shows state the main window
// and the engine own and turns clicks into the main window's commands and
// messages; the only engine calls it makes itself are the output levels and
// the start and end of speaking.
//
// It also carries the Safe Live Mode guard the main window consults before
// any deck action that could be heard (IsDeckActionUnsafe) and the refusal
// tip, shown at most once per blink cycle of the safe-mode button (12 ticks
// of 500 ms). Main thread only.

#include "DJCrossFader.h"
#include "DJDeckPosition.h"
#include "DJTheme.h"
#include "LCoolButtonContainer.h"
#include "LDBDisplayHorizontal.h"
#include "LEmbeddedWindow.h"
#include "LGuiIcon.h"
#include "LGuiImage.h"
#include "LImageBuffer.h"
#include "LInterWinMessageHandler.h"
#include "LKey.h"
#include "LPaintBackground.h"
#include "LTimerHandler.h"
#include "VDBEditSlider.h"
#include "VSyncDisplay.h"

#include <array>
#include <cstdint>

class DJConsole;

// What the strip asks of the main window beyond its commands and messages.
class DJConsoleGUIHost {
public:
    virtual ~DJConsoleGUIHost() = default;
    virtual bool IsShuffleMode() const = 0;
    // The compact layout of the main window.
    virtual bool IsSmallMode() const = 0;
    // Toggles autoplay (the main window refuses it where it must).
    virtual void CmAutoPlay() = 0;
    virtual void CmToggleShuffleMode() = 0;
    // The key table's row of command: its text and its key (code 0 when it
    // has none); false when the table has no row for it.
    virtual bool GetKeyCommand(int command, const char*& text, LKey& key) const = 0;
};

class DJConsoleGUI : public LEmbeddedWindow, public LPaintBackgroundCustom, public LCoolButtonContainer,
                     public LInterWinMessageHandler, public LTimerHandler, public DJThemeUser {
public:
    // Controls.
    static constexpr int kIdSyncDisplay = 1367, kIdMasterEffects = 1369, kIdAutoPlay = 1370, kIdShuffle = 1373,
                         kIdRecord = 1374, kIdMicrophone = 1375, kIdSafeMode = 1376, kIdLevelMeter = 1379,
                         kIdMainLevel = 1380, kIdHeadphoneLevel = 1381, kIdCrossFader = 1382,
                         kIdAutoFadeLeft = 1383, kIdAutoFadeRight = 1386;
    // The buttons' own press commands.
    static constexpr int kCmAutoPlayDown = 1372, kCmAutoPlayUp = 1371, kCmSafeModeDown = 1378,
                         kCmSafeModeUp = 1377, kCmAutoFadeLeftDown = 1385, kCmAutoFadeLeftUp = 1384,
                         kCmAutoFadeRightDown = 1388, kCmAutoFadeRightUp = 1387;
    // What the main window is sent.
    static constexpr int kParentToggleSafeMode = 1376, kParentAutoFadeToA = 1565, kParentAutoFadeToB = 1566,
                         kParentMasterEffects = 1369;
    static constexpr int kMessageCrossFader = 4, kMessageLevel = 5, kMessageDragEnded = 11,
                         kMessageRecord = 17, kMessageSafeModeRefused = 36, kMessageMicrophone = 115;
    // Key commands named in the tips.
    static constexpr int kKeyCrossFadeLeft = 1563, kKeyCrossFadeRight = 1564, kKeyMainDown = 1582,
                         kKeyMainUp = 1583, kKeyHeadphoneDown = 1584, kKeyHeadphoneUp = 1585;

    static constexpr int kBlinkTimer = 101;
    static constexpr unsigned kBlinkMs = 500;
    static constexpr int kBlinkTicks = 12;
    static constexpr int kMicrophoneDuckDecibels = 6;
    static constexpr int kWidthNormal = 180;
    static constexpr const char* kSettingsSection = "Settings";
    static constexpr const char* kSettingMainLevel = "MasterDBLevel";
    static constexpr const char* kSettingHeadphoneLevel = "HeadphoneDBLevel";
    static constexpr const char* kSafeModeTip =
        "Safe Live Mode is currently enabled. This action was stopped because it could lead\n"
        "to a disruption of the audio output. To allow this action disable Safe Live Mode.";
    static constexpr const char* kNoHeadphoneDeviceTip = "Please select a headphone device from File->Options->Audio.";
    static constexpr const char* kAutoplayDisabledTip = "Add Tracks to the library to enable Autoplay";

    DJConsoleGUI();
    ~DJConsoleGUI() override;

    // The engine the strip shows and sets levels on; before Init.
    void SetEngine(DJConsole* engine) { pEngine = engine; }
    // Embeds the strip in parent (which receives its commands and messages)
    // and runs InitDialog.
    bool Init(LWindow& parent, DJConsoleGUIHost& host);

    // Whether the deck plays and the crossfader lets it be heard.
    bool IsDeckActionUnsafe(int position) const;
    // Tells the user that Safe Live Mode refused an action, once per blink cycle.
    void CmShowSafeModeBubbleTip();
    void CmSetSafeMode(bool on);
    bool IsSafeMode() const { return bSafeMode; }
    bool IsAnyDeckPlaying() const;

    void StartSpeaking();
    void StopSpeaking();
    void UpdateMicrophoneButtonState();
    void KeyMasterEffects(bool open);
    void SetAutoPlayMode(bool on);
    void SetAutoplayDisabled(bool disabled);
    // The main window's automatic crossfade: the lit side, or none.
    void SetAutoFadeLit(bool left, bool right);
    void UIApplyRecordState();
    void UpdateRecordButtonTooltip();
    void UpdateToolTips();
    void EvTutorialCrossfadePopup();
    void EvTutorialAutoplayPopup();
    void EvDeckFailedError(DJDeckPosition position);

    DJCrossFader& GetCrossFader() { return crossFader; }
    VSyncDisplay& GetSyncDisplay() { return syncDisplay; }
    LDBDisplayHorizontal& GetLevelMeter() { return levelMeter; }
    VDBEditSlider& GetMainSlider() { return mainSlider; }
    VDBEditSlider& GetHeadphoneSlider() { return headphoneSlider; }
    signed char GetLastAcceptedMainLevel() const { return lastAcceptedMain; }
    int GetBlinkCount() const { return blinkCount; }
    bool IsBlinkPhase() const { return bBlinkPhase; }
    bool IsBlinkTimerArmed() const { return bBlinkArmed; }
    bool IsSafeModeTipShown() const { return bTipShown; }
    bool IsRecording() const { return bRecording; }

    // The window's parts.
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    void LayoutControls(int x, int y, int width, int height) override;
    void PaintBackground(LPaintContext& context) override;
    void EvInterWinMessage(int id, long a, long b) override;
    void EvTimer(int id) override;
    void CoolButtonCustomDraw(LPaintContext& context, int id) override;

private:
    void RefuseInSafeMode();
    void ArmBlinkTimer();
    void StopBlinking();
    void EvLevelChange(int id);
    void ShowDBTooltip(int id);
    void CheckHeadPhoneDeviceAndShowBubble();
    void SetEngineVolume(signed char main, signed char headphone);
    void ReadLevelSetting(const char* name, VDBEditSlider& slider);
    void WriteLevelSetting(const char* name, const VDBEditSlider& slider);
    void SetButton(int id, bool down);
    // "text (key)" of command from the key table, the text alone without a
    // key; false when the table has no row for it.
    bool KeyedText(int command, char* out, unsigned long size) const;
    // format (one "%s") of command's keyed text as the tip of id; the first
    // tip of id when the table has no row for command.
    void SetKeyedTip(int id, int command, const char* format);
    // The description of command's key ("<-" and "->" for the bare arrows);
    // empty without one.
    void KeyName(int command, char* out, unsigned long size) const;
    void SetSliderTip(int id, const char* text, int firstKey, int secondKey);
    void SetTip(int id, const char* text);
    bool IsSmallMode() const { return pHost != nullptr && pHost->IsSmallMode(); }

    DJConsole* pEngine = nullptr;
    DJConsoleGUIHost* pHost = nullptr;
    DJCrossFader crossFader;
    LDBDisplayHorizontal levelMeter;
    VDBEditSlider mainSlider;
    VDBEditSlider headphoneSlider;
    VSyncDisplay syncDisplay;
    signed char lastAcceptedMain = 0;
    int tipHeight = 0;
    std::array<LImageBuffer, 4> pictures; // normal top and name, compact top and name
    std::array<LGuiImage, 4> pictureImages;
    LGuiIcon speakerIcon, headphoneIcon;
    LGuiImage speakerImage, headphoneImage;
    bool bAutoPlay = false;
    bool bAutoplayDisabled = false;
    bool bSafeMode = false;
    bool bMasterEffectsOpen = false;
    bool bAutoFadeLeft = false;
    bool bAutoFadeRight = false;
    bool bRecording = false;
    bool bBlinkPhase = false;
    uint8_t blinkCount = 0;
    bool bTipShown = false;
    bool bBlinkArmed = false;
};
