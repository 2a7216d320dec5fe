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
#include "DJDeckKeyNames.h"
#include "DJStereoPanDialog.h"
#include "DJPitchSlider.h"
#include "DJTheme.h"
#include "DJWaveDetailed.h"
#include "DJWavePreview.h"
#include "LCoolButtonContainer.h"
#include "LHashTable.h"
#include "LDBDisplayHorizontal.h"
#include "LEmbeddedWindow.h"
#include "LInterWinMessageHandler.h"
#include "LPaintBackground.h"
#include "LTimerHandler.h"
#include "VCuePointAndBeatLoopPanel.h"
#include "VDBEditSlider.h"
#include "VDeckInfoWindow.h"
#include "VEqualizerRack.h"

#include <cstdint>
#include <string>
#include <vector>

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

    // Messages to the main window (deck position, value unless noted).
    static constexpr int kMessageCueMoved = 2, kMessageEditBpm = 3, kMessageRefresh = 6, kMessageSyncTime = 8,
                         kMessageApplyPan = 9, kMessageHeadphonesShared = 13, kMessageCountPlay = 16,
                         kMessageSeek = 18, // (position in samples, the DJDeck*)
                         kMessageResetDeck = 34, kMessageRefusedSafeLive = 36, kMessageSafeLivePlay = 37,
                         kMessageEditPan = 50, kMessageTutorial = 51, kMessageSafeLiveJump = 54,
                         kMessageClearDeck = 81, kMessageBeatMode = 84, kMessageScratchStart = 85,
                         kMessageScratchEnd = 86, kMessageRefusedAutoPlay = 87, kMessagePlay = 88,
                         kMessagePause = 89, kMessageScratch = 91, kMessagePitch = 92, kMessagePitchBend = 93,
                         kMessageSync = 94, kMessageUnsync = 95, kMessagePitchLock = 96,
                         kMessageEqualiserChanged = 110, kMessageCueCleared = 113, kMessageVinylMode = 116,
                         kMessageSaveLoop = 117;
    static constexpr int kTutorialDeckPlays = 3;
    // Context menu commands.
    static constexpr int kCmResetDeck = 1332, kCmClearDeck = 1333, kCmEditBpm = 1334, kCmJumpToStart = 1335,
                         kCmBeatMode = 1336, kCmVinylMode = 1337, kCmApplyPan = 1338, kCmEditPan = 1339,
                         kCmLoopTrack = 1340, kCmSaveLoop = 1341, kCmIncreaseLoop = 1342, kCmDecreaseLoop = 1343,
                         kCmSkipTrack = 1873;
    // The main window's loop commands of deck A; deck B's are 15 higher.
    static constexpr int kLoopTrackCommandA = 1218, kIncreaseLoopCommandA = 1219, kDecreaseLoopCommandA = 1220,
                         kDeckBCommandOffset = 15;
    static constexpr int kBendStep = 40;
    static constexpr double kLongestBeatLoop = 32.0;
    static constexpr int kSyncNoAlert = 9;

    static constexpr int kFlashTimer = 101;
    static constexpr int kFlashPeriodMs = 300;
    static constexpr int kDefaultFlashSeconds = 15;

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

    // ---- Input (DJDeckGUICommands.cpp) ----
    // One item of the context menu; id 0 is a separator.
    struct MenuItem {
        int id = 0;
        std::string text;
        bool checked = false, enabled = false;
    };
    // The context menu for the deck's state now (empty without a deck).
    std::vector<MenuItem> ContextMenuItems() const;
    // Builds the context menu and shows it at the pointer.
    void CmContextMenu();
    void EvRButtonDown(int x, int y);
    // The bubble text of a sync result, null for none (9).
    static const char* SyncAlertText(int result);
    void CmSyncAlert(int result);
    // 7-bit MIDI value to pitch (63 and 64 centre it); sends 92.
    static int PitchFromMidi(int value);
    void SetPitchFromMidi(int value);
    void SetPlaySpeedFast();
    void SetPlaySpeedLow();
    void KeyHeadDown();
    void CmHeadphones();
    void UpdateToolTips();
    void EvHotkeyUpdate() { UpdateToolTips(); }
    // Where the menu and tips find key names (default: the main window's).
    void SetKeyNames(const DJDeckKeyNames* keys) { pKeyNames = keys; }
    // The tip of control id after UpdateToolTips.
    std::string ToolTipText(int id) const;

    // ---- Operations (DJDeckGUIOperations.cpp) ----
    void Load(const char* path, int samplesPerBeat, int beatOffset, LSoundTime length);
    void SetTrackInfo(const char* title, const char* artist, const char* third);
    void CmDeckPlay();
    void CmDeckStop();
    void CmClearDeck();
    void ClearDeck();
    void CmResetDeck() { ResetDeck(); }
    void ResetDeck();
    void CmResetDeckToDefaultAfterClear();
    void ResetGUI();
    void SetAutoPlayMode(bool on);
    void CmSetPitchSlider(int value);
    void CmUpdatePitch();
    void CmSetDeckPitch();
    void EvUpdateDeckInfoPitch();
    void CmDeckPitchLock();
    void UpdateBPM();
    // attributes: the track's table ("cuemarkpos0", "cuemarkfraction0", ...).
    void CmLoadAllCuePoints(const LHashTable& attributes);
    void LoadCuePoint(const LHashTable& attributes, int i);
    void CmUpdateCuePoint(int i);
    bool IsLooping() const;
    void UpdateBeatLoop(double beats);
    void SetBeatLoopWithStart(double beats, int start);
    void ScratchStopLoop();
    void ScratchResumeLoop();
    void JumpToStart();
    // Runs the stereo-pan curve dialog on two fresh chains of the deck; a
    // confirmed edit switches the deck's pan on. True when confirmed.
    bool DisplayPanDialog(DJStereoPanDialog& dialog);
    void CmSeek(int position);
    void UpdateDeckTimeAndWaveformPos(LSoundTime time);
    void UpdateDeckTime(LSoundTime time);
    void EvDragging(bool on);
    void EvDetailedHovering(bool on);
    void EvPreviewHovering(bool on);
    // The end-of-track flash: remaining play time in ms.
    void UpdateDeckFlash(int remainingMs);
    // Reads "FlashWaveform" and "FlashWaveformTime" now (otherwise after the
    // program changed a setting).
    void ReadFlashSettings();
    int GetFlashThresholdMs() const { return flashThresholdMs; }
    bool IsFlashActive() const { return bFlashActive; }
    bool IsFlashTimerArmed() const { return bFlashTimerArmed; }
    bool GetFlashPhase() const { return bFlashPhase; }
    // Samples at 44.1 kHz to whole milliseconds and back, without overflow.
    static int SamplesToMs(int samples);
    static int MsToSamples(int ms);

    // DJWaveWindowNotify
    void djwwntfSeek(int position, bool flag) override;
    void djwwntfZoom(int ms) override;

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
    void djDeckNtfTime(LSoundTime& time) override;
    void djDeckNtfFX(DJDeck& deck) override;
    void djDeckNtfBeats() override;
    // LPaintBackgroundCustom
    void PaintBackground(LPaintContext& context) override;

private:
    void Place(int id, const DJDeckGUILayout::Rect& r);
    static void Place(LEmbeddedWindow& window, const DJDeckGUILayout::Rect& r);
    void DrawBorder(LPaintContext& context, const VBorderPoints& border) const;
    long DeckIndex() const { return static_cast<long>(pDeck->GetPosition()); }
    // A main-window command of deck A moved to this deck's.
    int DeckCommand(int commandA) const;
    void SendToMain(int id, long b = 0) { SendParentInterWinMessage(id, DeckIndex(), b); }
    void Bend(bool up, bool down);
    void VolumeChanged();
    void ShowDBTooltip();
    void StopFlash();
    void ClearWaveformFlash();
    const DJDeckKeyNames& Keys() const { return pKeyNames != nullptr ? *pKeyNames : DJDeckKeyNames::MainMenuKeys(); }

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
    const DJDeckKeyNames* pKeyNames = nullptr;
    int volumeBubbleY = 0;
    // End-of-track flash.
    bool bFlashActive = false, bFlashPhase = false, bFlashTimerArmed = false;
    bool bFlashEnabled = true, bFlashSettingsRead = false;
    int flashThresholdMs = kDefaultFlashSeconds * 1000;
    uint64_t flashSettingsChanges = 0; // the settings' change count when they were read
    // The loop a scratch switched off.
    bool bSavedLoopOn = false;
    int savedLoopStart = 0;
    double savedLoopBeats = 0;
};
