/*
 * Runs the mixer console: crossfader, level meter, volume sliders and mode buttons. Presses arrive
 * in Command and go on to the host or the parent window, while slider changes arrive in
 * EvInterWinMessage. The main window reports results through the setters, which store flags that
 * EnableControls and the custom drawing read again. InitDialog creates the controls out of sight
 * and LayoutControls puts them in place. In safe mode a refused action shows a tip and starts a
 * timed blink. Engine and host pointers may be null and are tested before use.
 */
#include "DJConsoleGUI.h"

#include "DJConsole.h"
#include "LAlert.h"
#include "LBubbleTip.h"
#include "LImage.h"
#include "LPointerWarp.h"
#include "LSoundPlayDevice.h"
#include "LTextCopy.h"
#include "LUserSetting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Controls are created above the visible area, 500 wide and 510 apart so that none overlap, and
// stay there until LayoutControls places them.
constexpr int kParkedY = -300, kParkedWidth = 500, kParkedHeight = 30, kParkedStep = 510;
// The compact layout moves the button row and the sync display up by the same 59 pixels: 260 to
// 201 and 192 to 133.
constexpr int kRowNormal = 260, kRowCompact = 201;
constexpr int kSyncNormalY = 192, kSyncCompactY = 133, kSyncSize = 54;
constexpr int kButtonSize = 26;
constexpr int kPictureTop = 10;
constexpr int kIconSize = 16;
constexpr int kSpeakerIcon = 372, kHeadphoneIcon = 373;
constexpr int kPictureResources[4] = { 348, 350, 349, 351 }; // normal pair, compact pair
constexpr int kMasterFxOnImage = 14, kMasterFxOffImage = 13;
constexpr int kFadeLeftUp = 27, kFadeLeftDown = 28, kFadeRightUp = 29, kFadeRightDown = 30;
constexpr unsigned kKeyLeftArrow = 0x7B, kKeyRightArrow = 0x7C;
constexpr int kTextBytes = 520;

constexpr char kCrossFaderTip[] =
    "Cross fade between Deck A (left) and Deck B (right). Middle is both decks mixed together.";

// The first tips, without key names. UpdateToolTips replaces most of them, and SetKeyedTip falls
// back to them when a command is not in the key table.
constexpr ToolListItem kToolList[] = {
    { DJConsoleGUI::kIdAutoFadeLeft, "Auto Fade to Left." },
    { DJConsoleGUI::kIdAutoFadeRight, "Auto Fade to Right." },
    { DJConsoleGUI::kIdRecord, "Record Mix Start/Stop" },
    { DJConsoleGUI::kIdMicrophone, "Toggle Microphone Mode. Start or stop speaking to the audience" },
    { DJConsoleGUI::kIdAutoPlay, "Toggle Auto Play Mode" },
    { DJConsoleGUI::kIdShuffle, "Turn Shuffle Mode On/Off. In shuffle mode, the tracks will be played randomly. "
                                "Effective only when Auto Play Mode is enabled." },
    { DJConsoleGUI::kIdCrossFader, kCrossFaderTip },
    { DJConsoleGUI::kIdHeadphoneLevel, "Headphone Output Volume." },
    { DJConsoleGUI::kIdMainLevel, "Main Output Volume." },
    { DJConsoleGUI::kIdSafeMode, "Alert user if any feature is selected that will disrupt the audio stream." },
    { DJConsoleGUI::kIdMasterEffects, "Open/Close Master Effects window." },
};

// The buttons: id, press command, release command (-1 none).
struct Button {
    int id, down, up;
};
// A button with -1 for the press acts on release. Where both commands are given, Command handles
// the press and ignores the release, so one click acts once.
constexpr Button kButtons[] = {
    { DJConsoleGUI::kIdMicrophone, -1, DJConsoleGUI::kIdMicrophone },
    { DJConsoleGUI::kIdSafeMode, DJConsoleGUI::kCmSafeModeDown, DJConsoleGUI::kCmSafeModeUp },
    { DJConsoleGUI::kIdMasterEffects, -1, DJConsoleGUI::kIdMasterEffects },
    { DJConsoleGUI::kIdRecord, -1, DJConsoleGUI::kIdRecord },
    { DJConsoleGUI::kIdAutoPlay, DJConsoleGUI::kCmAutoPlayDown, DJConsoleGUI::kCmAutoPlayUp },
    { DJConsoleGUI::kIdShuffle, -1, DJConsoleGUI::kIdShuffle },
    { DJConsoleGUI::kIdAutoFadeLeft, DJConsoleGUI::kCmAutoFadeLeftDown, DJConsoleGUI::kCmAutoFadeLeftUp },
    { DJConsoleGUI::kIdAutoFadeRight, DJConsoleGUI::kCmAutoFadeRightDown, DJConsoleGUI::kCmAutoFadeRightUp },
};

// The six mode buttons left to right.
constexpr int kModeButtons[] = { DJConsoleGUI::kIdMicrophone, DJConsoleGUI::kIdSafeMode,
                                 DJConsoleGUI::kIdMasterEffects, DJConsoleGUI::kIdRecord,
                                 DJConsoleGUI::kIdAutoPlay, DJConsoleGUI::kIdShuffle };

signed char ClampLevel(long value)
{
    // Clamped before it is narrowed: 200 cast straight to a signed byte would become -56, but here
    // it becomes 127.
    return static_cast<signed char>(std::clamp<long>(value, -127, 127));
}

} // namespace

DJConsoleGUI::DJConsoleGUI() : LEmbeddedWindow(false, false), speakerIcon(kSpeakerIcon), headphoneIcon(kHeadphoneIcon)
{
    // Loading, the validity check and the conversion must all succeed. Otherwise both the buffer
    // and the image are emptied, and PaintBackground skips an empty image.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (LImage::LoadResource(pictures[i], kPictureResources[i], LImage::kEncodingPNG) == 0 ||
            !pictures[i].IsValid() || !pictureImages[i].SetFromImageBuffer(pictures[i], false)) {
            pictures[i].Reset(); // a missing picture paints nothing
            pictureImages[i].Release();
        }
}

DJConsoleGUI::~DJConsoleGUI()
{
    // Here, while the members live: the base would skip our tear-down.
    Destroy();
    TimerDestroy();
    InterWinMessageHandlerDestroy();
}

bool DJConsoleGUI::Init(LWindow& parent, DJConsoleGUIHost& host)
{
    // Set before the base Init, so that whatever runs during it finds the host. A failure takes it
    // back, and the null tests elsewhere then hold.
    pHost = &host;
    if (LEmbeddedWindow::Init(parent))
        return true;
    pHost = nullptr;
    return false;
}

// ---- Safe Live Mode

bool DJConsoleGUI::IsDeckActionUnsafe(int position) const
{
    // A deck is inaudible only with the fader fully at the other end: kPositionMax for deck A,
    // kPositionMin for deck B. Anywhere between, both count as heard, and a playing deck is then
    // unsafe to touch. For any other position the fader is not considered.
    bool audible = true;
    if (position == kDeckA)
        audible = crossFader.GetPosition() != DJCrossFader::kPositionMax;
    else if (position == kDeckB)
        audible = crossFader.GetPosition() != DJCrossFader::kPositionMin;
    return audible && pEngine != nullptr && pEngine->IsDeckPlaying(position);
}

void DJConsoleGUI::CmShowSafeModeBubbleTip()
{
    RefuseInSafeMode();
}

void DJConsoleGUI::RefuseInSafeMode()
{
    // One refusal at a time: while the button still blinks, further refusals neither restart the
    // blink nor open another tip. StopBlinking clears the flag.
    if (bTipShown)
        return;
    bTipShown = true;
    ArmBlinkTimer();
    BubbleTipRun(FindControl(kIdSafeMode), kSafeModeTip, -1, -1, 0);
}

void DJConsoleGUI::ArmBlinkTimer()
{
    TimerSet(kBlinkTimer, kBlinkMs);
    bBlinkArmed = true;
}

void DJConsoleGUI::StopBlinking()
{
    // Resets the count and the phase as well as the timer, so the next refusal blinks for its full
    // length from the start.
    TimerReset(kBlinkTimer);
    bBlinkArmed = false;
    blinkCount = 0;
    bBlinkPhase = false;
    bTipShown = false;
}

void DJConsoleGUI::CmSetSafeMode(bool on)
{
    if (on == bSafeMode)
        return;
    bSafeMode = on;
    // Without this the button would go on blinking for a mode that is already off.
    if (!on)
        StopBlinking();
    EnableControls();
}

void DJConsoleGUI::EvTimer(int id)
{
    if (id == kBlinkTimer) {
        // Each tick is treated as the timer's last, so the blink goes on only if it is armed again
        // below.
        bBlinkArmed = false;
        ++blinkCount;
        bBlinkPhase = !bBlinkPhase;
        // On the last tick StopBlinking also clears the phase, so the button does not stay in its
        // flashing look.
        if (blinkCount < kBlinkTicks)
            ArmBlinkTimer();
        else
            StopBlinking();
        SetButton(kIdSafeMode, bBlinkPhase);
        for (const Button& button : kButtons)
            _RedrawControl(FindControl(button.id));
    }
    // Puts the button states back from the flags, safe mode's included; the flash itself shows
    // through bBlinkPhase, which the custom drawing reads.
    EnableControls();
}

bool DJConsoleGUI::IsAnyDeckPlaying() const
{
    return pEngine != nullptr && pEngine->IsAnyDeckPlaying();
}

// ---- Microphone

void DJConsoleGUI::SetEngineVolume(signed char main, signed char headphone)
{
    // The engine takes both levels in one call, so a caller that changes one output passes the
    // other slider's present level along.
    if (pEngine != nullptr)
        pEngine->SetVolume(LdB<signed char>(main), LdB<signed char>(headphone));
}

void DJConsoleGUI::StartSpeaking()
{
    // Lowers only what the engine plays and leaves the slider alone, so StopSpeaking can restore
    // the level from it. The sum is done in double and clamped, because a low level pushed below
    // the range of a signed byte could wrap round to a loud one.
    const double ducked = double(mainSlider.GetLevel().Get()) - kMicrophoneDuckDecibels;
    const signed char main = ducked <= -127 ? -127 : ducked >= 127 ? 127 : static_cast<signed char>(ducked);
    SetEngineVolume(main, headphoneSlider.GetLevel().Get());
    if (pEngine != nullptr)
        pEngine->StartSpeaking();
}

void DJConsoleGUI::StopSpeaking()
{
    // The reverse order of StartSpeaking: the microphone stops before the main output comes back
    // to its full level.
    if (pEngine != nullptr)
        pEngine->StopSpeaking();
    SetEngineVolume(mainSlider.GetLevel().Get(), headphoneSlider.GetLevel().Get());
    levelMeter.Clear();
}

void DJConsoleGUI::UpdateMicrophoneButtonState()
{
    if (pEngine == nullptr)
        return;
    // Flips only the mode flag and its button; starting and stopping the microphone are the
    // separate calls above.
    pEngine->microphoneMode = !pEngine->microphoneMode;
    SetButton(kIdMicrophone, pEngine->microphoneMode);
}

// ---- State the main window sets

void DJConsoleGUI::SetButton(int id, bool down)
{
    SetCoolButtonDown(id, down);
    // Redrawn even when the down state is unchanged, since the drawing depends on other flags too,
    // such as bBlinkPhase.
    _RedrawControl(FindControl(id));
}

void DJConsoleGUI::KeyMasterEffects(bool open)
{
    // Stored before the redraw, because the custom drawing takes the face and the picture from
    // this flag and not from the button's down state.
    bMasterEffectsOpen = open;
    SetButton(kIdMasterEffects, open);
}

void DJConsoleGUI::SetAutoPlayMode(bool on)
{
    if (on == bAutoPlay)
        return;
    bAutoPlay = on;
    // Turning auto play on also ends the disabled state and its tip. Turning it off leaves both as
    // they are.
    if (on) {
        bAutoplayDisabled = false;
        SetKeyedTip(kIdAutoPlay, kIdAutoPlay, "%s");
    }
    SetButton(kIdAutoPlay, on);
}

void DJConsoleGUI::SetAutoplayDisabled(bool disabled)
{
    // Changes only the tip, not the mode or the button. The flag is kept so that UpdateToolTips
    // does not overwrite the disabled tip with the usual one.
    bAutoplayDisabled = disabled;
    if (disabled)
        SetTip(kIdAutoPlay, kAutoplayDisabledTip);
    else
        SetKeyedTip(kIdAutoPlay, kIdAutoPlay, "%s");
}

void DJConsoleGUI::SetAutoFadeLit(bool left, bool right)
{
    // Kept in fields because EnableControls sets the buttons from them again and the drawing reads
    // them at each paint.
    bAutoFadeLeft = left;
    bAutoFadeRight = right;
    SetButton(kIdAutoFadeLeft, left);
    SetButton(kIdAutoFadeRight, right);
}

void DJConsoleGUI::UIApplyRecordState()
{
    // Command only asks the parent to record, so the lit state comes from what the engine reports
    // and not from the click.
    bRecording = pEngine != nullptr && pEngine->IsRecording();
    SetButton(kIdRecord, bRecording);
    UpdateRecordButtonTooltip();
}

void DJConsoleGUI::UpdateRecordButtonTooltip()
{
    // The tip names what the next click does, so it changes with the recording state.
    const char* text = bRecording ? "Stop Recording/Streaming" : "Start Recording/Streaming";
    char key[LKey::kDescriptionBytes];
    KeyName(kIdRecord, key, sizeof key);
    char tip[kTextBytes];
    if (key[0] != 0)
        std::snprintf(tip, sizeof tip, "%s (%s)", text, key);
    else
        CopyOnCharacterBoundary(tip, sizeof tip, text);
    SetTip(kIdRecord, tip);
}

// ---- Tips

void DJConsoleGUI::SetTip(int id, const char* text)
{
    if (GtkWidget* control = FindControl(id))
        AddTool(control, text, nullptr, nullptr, 0);
}

void DJConsoleGUI::KeyName(int command, char* out, unsigned long size) const
{
    // Emptied first, so that each early return leaves an empty name. Callers take that to mean no
    // key is assigned and leave out the brackets.
    out[0] = 0;
    const char* text = nullptr;
    LKey key;
    if (pHost == nullptr || !pHost->GetKeyCommand(command, text, key) || key.code == 0)
        return;
    // Only an arrow key on its own gets the short form; with a modifier it goes through
    // GetDescription like other keys, so the modifier is named too.
    const bool bare = key.Modifiers() == 0 && key.Character() == 0;
    if (bare && key.KeyCode() == kKeyLeftArrow)
        CopyOnCharacterBoundary(out, size, "<-");
    else if (bare && key.KeyCode() == kKeyRightArrow)
        CopyOnCharacterBoundary(out, size, "->");
    else {
        char description[LKey::kDescriptionBytes];
        key.GetDescription(description);
        CopyOnCharacterBoundary(out, size, description);
    }
}

bool DJConsoleGUI::KeyedText(int command, char* out, unsigned long size) const
{
    const char* text = nullptr;
    LKey key;
    // False means that the host has no such command or no text for it. A command without a key
    // still succeeds and gives its text alone.
    if (pHost == nullptr || !pHost->GetKeyCommand(command, text, key) || text == nullptr) {
        out[0] = 0;
        return false;
    }
    char name[LKey::kDescriptionBytes];
    KeyName(command, name, sizeof name);
    // A text "Auto Play" with the key name "A" becomes "Auto Play (A)".
    if (name[0] != 0)
        std::snprintf(out, size, "%s (%s)", text, name);
    else
        CopyOnCharacterBoundary(out, size, text);
    return true;
}

void DJConsoleGUI::SetKeyedTip(int id, int command, const char* format)
{
    char keyed[kTextBytes], tip[kTextBytes];
    if (!KeyedText(command, keyed, sizeof keyed)) {
        // Without the command in the key table the first tip stays.
        for (const ToolListItem& item : kToolList)
            if (item.id == id)
                SetTip(id, item.text);
        return;
    }
    // The format must hold exactly one %s, as the literals passed in this class do. The key text
    // goes in as the argument, so a percent sign in it is printed as it stands.
    std::snprintf(tip, sizeof tip, format, keyed);
    SetTip(id, tip);
}

void DJConsoleGUI::SetSliderTip(int id, const char* text, int firstKey, int secondKey)
{
    char first[LKey::kDescriptionBytes], second[LKey::kDescriptionBytes];
    KeyName(firstKey, first, sizeof first);
    KeyName(secondKey, second, sizeof second);
    char tip[kTextBytes];
    // Built whole and cut on a character boundary, as a long key name may be.
    const std::string keyed = first[0] != 0 && second[0] != 0
                                  ? std::string(text) + " (" + first + " or " + second + ")"
                                  : std::string(text);
    CopyOnCharacterBoundary(tip, sizeof tip, keyed.c_str());
    SetTip(id, tip);
}

void DJConsoleGUI::UpdateToolTips()
{
    // Tips hold the key names from the moment they are built, so a changed key shows only after
    // this method runs again. The auto fade keys belong to the parent's commands, which is why the
    // control and the command looked up differ here.
    SetKeyedTip(kIdAutoFadeLeft, kParentAutoFadeToA, "%s");
    SetKeyedTip(kIdAutoFadeRight, kParentAutoFadeToB, "%s");
    UpdateRecordButtonTooltip();
    if (bAutoplayDisabled)
        SetTip(kIdAutoPlay, kAutoplayDisabledTip);
    else
        SetKeyedTip(kIdAutoPlay, kIdAutoPlay, "%s");
    SetKeyedTip(kIdShuffle, kIdShuffle,
                "%s. In shuffle mode, the tracks will be played randomly. Effective only when Auto Play Mode is "
                "enabled.");
    SetSliderTip(kIdCrossFader, kCrossFaderTip, kKeyCrossFadeLeft, kKeyCrossFadeRight);
    SetSliderTip(kIdHeadphoneLevel, "Headphone Output Volume.", kKeyHeadphoneUp, kKeyHeadphoneDown);
    SetSliderTip(kIdMainLevel, "Main Output Volume.", kKeyMainUp, kKeyMainDown);
    SetKeyedTip(kIdSafeMode, kIdSafeMode, "%s. Prevent accidently selecting features that could disrupt the audio.");
    SetKeyedTip(kIdMasterEffects, kIdMasterEffects, "%s");
    SetKeyedTip(kIdMicrophone, kIdMicrophone, "%s");
}

void DJConsoleGUI::EvTutorialCrossfadePopup()
{
    // Beside the crossfader, never over it: the hint comes while a deck plays,
    // when the fader may be in the user's hand.
    BubbleTipRun(FindControl(kIdCrossFader),
                 "To switch between decks, add a song to the other deck. With both decks \n"
                 "playing, slide the crossfade in the middle to switch between decks. If\n"
                 "Auto Play is enabled then you will need to turn it off first.",
                 -1, -1, 0);
}

void DJConsoleGUI::EvTutorialAutoplayPopup()
{
    BubbleTipRun(FindControl(kIdAutoPlay),
                 "Click the Auto Play button on the console to have Vorn DJ mix your playlist for you.\n"
                 "Or, drag and drop a track into one of the decks and click the Play/Pause button.",
                 -1, -1, 0);
}

void DJConsoleGUI::EvDeckFailedError(DJDeckPosition position)
{
    char text[LAlert::kTextBytes];
    // The letter is counted up from 'A', so position 0 reads "Deck A" and 1 reads "Deck B"; the
    // enum has to keep the decks in that order.
    std::snprintf(text, sizeof text, "Deck %c%s", 'A' + static_cast<int>(position), " has failed to start.");
    LAlert alert(GetParentWindow(), text, "");
    alert.type = LAlert::kStop;
    alert.message.clear();
    CopyOnCharacterBoundary(alert.caption, sizeof alert.caption, text);
    alert._Run();
}

// ---- Levels

void DJConsoleGUI::ReadLevelSetting(const char* name, VDBEditSlider& slider)
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString(kSettingsSection, name, "", value);
    // Not a number reads as 0 dB; beyond a signed byte is clamped.
    slider.SetLevel(VDBEditSlider::Level(ClampLevel(std::strtol(value, nullptr, 10))));
}

void DJConsoleGUI::WriteLevelSetting(const char* name, const VDBEditSlider& slider)
{
    char value[16];
    std::snprintf(value, sizeof value, "%d", int(slider.GetLevel().Get()));
    LUserSettingSetString(kSettingsSection, name, value);
}

void DJConsoleGUI::EvLevelChange(int id)
{
    if (id == kIdHeadphoneLevel)
        CheckHeadPhoneDeviceAndShowBubble();
    // In safe mode the main level cannot change while the output runs. With -6 accepted last and
    // the slider dragged to -20, the slider goes back to -6, the engine is not called and the
    // parent is told of the refusal. The headphone level is not held back.
    if (id == kIdMainLevel && bSafeMode && pEngine != nullptr && pEngine->IsOutputRunning()) {
        // The snap back reports again with nothing left to refuse.
        if (mainSlider.GetLevel().Get() == lastAcceptedMain)
            return;
        mainSlider.SetLevel(VDBEditSlider::Level(lastAcceptedMain));
        SendParentInterWinMessage(kMessageSafeModeRefused, 0, 0);
        return;
    }
    // Only reached by changes that were let through, so a later refusal has a level to return to.
    lastAcceptedMain = mainSlider.GetLevel().Get();
    SetEngineVolume(lastAcceptedMain, headphoneSlider.GetLevel().Get());
    ShowDBTooltip(id);
}

void DJConsoleGUI::ShowDBTooltip(int id)
{
    VDBEditSlider& slider = id == kIdMainLevel ? mainSlider : headphoneSlider;
    // The bubble belongs to a drag with the pointer; a level set by other means, such as the
    // stored settings, shows none.
    if (!slider.IsCaptured())
        return;
    char text[64];
    const int level = slider.GetLevel().Get();
    if (level == VDBEditSlider::kOff)
        CopyOnCharacterBoundary(text, sizeof text, id == kIdMainLevel ? "Main Output Off" : "Headphone Output Off");
    else
        std::snprintf(text, sizeof text, "%d dB", level);
    int pointerX = 0, pointerY = 0;
    LPointerWarp::GetScreenPosition(pointerX, pointerY);
    // A bubble already on show gets the new text and follows the pointer sideways, staying at the
    // height stored when the drag's bubble was opened.
    if (BubbleTipHasActiveBubble()) {
        BubbleTipSetText(text);
        BubbleTipMove(pointerX, tipHeight);
        return;
    }
    int x = 0, y = 0;
    GetControlAbsoluteScreenPositionPixels(id, x, y);
    // One slider height above the slider's top, so the bubble does not cover it: a slider 20 high
    // with its top at 500 gives 480.
    tipHeight = y - GetControlHeightPixels(id);
    BubbleTipRun(FindControl(id), text, pointerX, tipHeight, 0);
}

void DJConsoleGUI::CheckHeadPhoneDeviceAndShowBubble()
{
    char value[kSettingValueBytes] = "";
    _LUserSettingGetString(kSettingsSection, "UseSecondDevice", "", value);
    // Empty or "0" means that no second device is in use, so there is nothing to check.
    if (value[0] == 0 || std::strcmp(value, "0") == 0)
        return;
    _LUserSettingGetString(kSettingsSection, "SoundOutDeviceHeadphone", "", value);
    // The setting may hold a placeholder instead of a device name; it is replaced by the default's
    // name so that the comparison below can match.
    if (std::strcmp(value, "[Default Sound Out]") == 0)
        CopyOnCharacterBoundary(value, sizeof value, LSoundPlayDevice::kDefaultDeviceName);
    // The list answers the default device for a name it does not know: only
    // the default itself may come back as the default.
    char found[LSoundPlayDevice::kNameBytes] = "";
    LSoundPlayDevice::GetListDeviceName(LSoundPlayDevice::GetListDeviceIndex(value), found);
    // If the chosen headphones are unplugged, the list answers with the default device, the names
    // differ and the tip appears. Upper and lower case do not count as a difference.
    if (found[0] == 0 || strcasecmp(found, value) != 0)
        BubbleTipRun(FindControl(kIdHeadphoneLevel), kNoHeadphoneDeviceTip, -1, -1, 0);
}

// ---- The window

void DJConsoleGUI::InitDialog()
{
    CoolButtonContainerInit(*this);
    SetBackgroundSolidColor(pTheme->GetColour(DJColour::kConsoleFace));
    PaintBackgroundInit(*this);
    int x = 0;
    for (const Button& button : kButtons) {
        _AddPaintControl(button.id, x, kParkedY, kParkedWidth, kParkedHeight, {});
        // The release command goes in before the press command, the opposite of the order in the
        // Button table.
        CoolButtonInitUpDownCustomDraw(button.id, button.up, button.down);
        x += kParkedStep;
    }
    // Goes on from the x where the buttons ended: eight of them at 510 apart put the sync display
    // at 4080.
    for (int id : { kIdSyncDisplay, kIdCrossFader, kIdLevelMeter, kIdMainLevel, kIdHeadphoneLevel }) {
        _AddPaintControl(id, x, kParkedY, kParkedWidth, kParkedHeight, {});
        x += kParkedStep;
    }
    syncDisplay.Init(*this, kIdSyncDisplay);
    crossFader.Init(*this, kIdCrossFader);
    levelMeter.Init(*this, kIdLevelMeter);
    // Both change with every frame while a deck plays: drawn apart.
    syncDisplay.PaintOnOwnWindow();
    levelMeter.PaintOnOwnWindow();
    mainSlider.Init(*this, kIdMainLevel);
    headphoneSlider.Init(*this, kIdHeadphoneLevel);
    mainSlider.ShowLabels(false);
    headphoneSlider.ShowLabels(false);
    // Registered before the stored levels are read, so that the reports from SetLevel can reach
    // EvLevelChange, which passes the levels to the engine and notes the first accepted main
    // level.
    for (int id : { kMessageCrossFader, kMessageLevel, kMessageDragEnded })
        HandleInterWinMessage(*this, id);
    ReadLevelSetting(kSettingMainLevel, mainSlider);
    ReadLevelSetting(kSettingHeadphoneLevel, headphoneSlider);
    AddTools(kToolList, int(std::size(kToolList)), nullptr, 0);
}

void DJConsoleGUI::DestroyDialog()
{
    TimerReset(kBlinkTimer);
    bBlinkArmed = false;
    // The levels are stored only here, when the window goes down, and the sliders must still hold
    // their values at this point.
    WriteLevelSetting(kSettingHeadphoneLevel, headphoneSlider);
    WriteLevelSetting(kSettingMainLevel, mainSlider);
    PaintBackgroundDestroy();
}

void DJConsoleGUI::EnableControls()
{
    // Master effects is not among these; only KeyMasterEffects sets that button. Shuffle and
    // microphone are asked of the host and the engine each time, because no flag of this class
    // holds them.
    SetButton(kIdAutoPlay, bAutoPlay);
    SetButton(kIdAutoFadeLeft, bAutoFadeLeft);
    SetButton(kIdAutoFadeRight, bAutoFadeRight);
    SetButton(kIdSafeMode, bSafeMode);
    SetButton(kIdShuffle, pHost != nullptr && pHost->IsShuffleMode());
    SetButton(kIdRecord, bRecording);
    SetButton(kIdMicrophone, pEngine != nullptr && pEngine->microphoneMode);
}

void DJConsoleGUI::Command(int id, int)
{
    // Without a host all commands are ignored, even those that would go to the parent window.
    if (pHost == nullptr)
        return;
    // No case lights a button directly. The host or the parent carries out the request, and the
    // state comes back through the setters or EnableControls.
    switch (id) {
    case kIdMasterEffects: SendParentCommand(kParentMasterEffects); return;
    case kCmAutoPlayDown:
        // Safe mode refuses the press whether it would turn auto play on or off.
        if (bSafeMode)
            RefuseInSafeMode();
        else
            pHost->CmAutoPlay();
        return;
    case kIdShuffle: pHost->CmToggleShuffleMode(); return;
    case kIdRecord: SendParentInterWinMessage(kMessageRecord, 0, 0); return;
    case kIdMicrophone: SendParentInterWinMessage(kMessageMicrophone, 0, 0); return;
    case kCmSafeModeDown: SendParentCommand(kParentToggleSafeMode); return;
    case kCmAutoFadeLeftDown: SendParentCommand(kParentAutoFadeToA); return;
    case kCmAutoFadeRightDown: SendParentCommand(kParentAutoFadeToB); return;
    default: return;
    }
}

void DJConsoleGUI::EvInterWinMessage(int id, long a, long b)
{
    switch (id) {
    case kMessageCrossFader: SendParentInterWinMessage(kMessageCrossFader, a, b); return;
    case kMessageLevel:
        // Both volume sliders report with the same message, and the first value tells which
        // control it was; other controls are ignored.
        if (a == kIdMainLevel || a == kIdHeadphoneLevel)
            EvLevelChange(int(a));
        return;
    // Takes away the decibel bubble that ShowDBTooltip opened during the drag.
    case kMessageDragEnded: BubbleTipHide(); return;
    default: return;
    }
}

void DJConsoleGUI::LayoutControls(int, int, int width, int)
{
    const bool compact = IsSmallMode();
    const int row = compact ? kRowCompact : kRowNormal;
    MoveControlPixels(kIdSyncDisplay, (width - kSyncSize) / 2, compact ? kSyncCompactY : kSyncNormalY, kSyncSize,
                      kSyncSize);
    int x = 7;
    // The six buttons start at 7, 35, 63, 91, 119 and 147, so the row ends at 173 and does not
    // adapt to a narrower window.
    for (int id : kModeButtons) {
        MoveControlPixels(id, x, row, kButtonSize, kButtonSize);
        x += kButtonSize + 2;
    }
    // The fade buttons stand at the two ends of the crossfader with a gap of 2 pixels: the left
    // one ends at 17 and the fader starts at 19, and the right side mirrors this.
    MoveControlPixels(kIdAutoFadeLeft, 7, row + 34, 10, 30);
    MoveControlPixels(kIdAutoFadeRight, width - 17, row + 34, 10, 30);
    MoveControlPixels(kIdCrossFader, 19, row + 34, width - 38, 30);
    MoveControlPixels(kIdLevelMeter, 7, row + 71, width - 14, 14);
    // The sliders start at 23 to leave room for the 16 pixel icons that PaintBackground draws at
    // 6. Icons are placed from the bottom and sliders from the top, so their centres meet only at
    // the right height, 400 in the normal layout. A change to one needs the same change to the
    // other.
    MoveControlPixels(kIdMainLevel, 23, row + 90, width - 30, 20);
    MoveControlPixels(kIdHeadphoneLevel, 23, row + 112, width - 30, 20);
    // The face depends on the layout too.
    LPaintBackground::Update();
}

void DJConsoleGUI::PaintBackground(LPaintContext& context)
{
    // The first two pictures belong to the normal layout and the last two to the compact one.
    const int first = IsSmallMode() ? 2 : 0;
    const int left = int(context.fAreaX), top = int(context.fAreaY);
    const int width = int(context.fAreaWidth), bottom = top + int(context.fAreaHeight);
    int y = top + kPictureTop;
    for (int i = first; i < first + 2; ++i) {
        const LGuiImage& picture = pictureImages[size_t(i)];
        // An empty picture does not advance y, so the other one moves up and no gap is left.
        if (picture.IsEmpty())
            continue;
        picture.Draw(context, left + (width - picture.GetWidth()) / 2, y, picture.GetWidth(), picture.GetHeight());
        y += picture.GetHeight();
    }
    // The icon images are made at the first paint that needs them and kept for later ones.
    if (headphoneImage.IsEmpty() && !headphoneIcon.IsEmpty())
        headphoneImage = headphoneIcon.CreateImageWithSpecificSize(kIconSize);
    if (speakerImage.IsEmpty() && !speakerIcon.IsEmpty())
        speakerImage = speakerIcon.CreateImageWithSpecificSize(kIconSize);
    if (!headphoneImage.IsEmpty())
        headphoneImage.Draw(context, 6, bottom - 26, kIconSize, kIconSize);
    if (!speakerImage.IsEmpty())
        speakerImage.Draw(context, 6, bottom - 48, kIconSize, kIconSize);
}

void DJConsoleGUI::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    // The faces are drawn from the mode flags, the host and the engine, not from the button's down
    // state, so a flag must be right before its button is redrawn.
    switch (id) {
    case kIdMasterEffects: {
        int w = 0, h = 0;
        context.GetClientAreaDimensions(w, h);
        FillRect(context, pTheme->GetBrush(bMasterEffectsOpen ? DJBrush::kButtonDark : DJBrush::kButtonLight), 0, 0, w,
                 h);
        const LGuiJPG& image = pTheme->GetImage(bMasterEffectsOpen ? kMasterFxOnImage : kMasterFxOffImage);
        // Centred at its own size; an image larger than the button gives negative offsets and
        // stays centred.
        image.Draw(context, (w - image.GetWidth()) / 2, (h - image.GetHeight()) / 2, image.GetWidth(),
                   image.GetHeight());
        pTheme->DrawButtonBorder(context, pTheme->GetPen(DJPen::kPanelBorder));
        break;
    }
    case kIdAutoPlay: pTheme->DrawAutoplayButton(context, bAutoPlay); break;
    case kIdShuffle: pTheme->DrawShuffleButton(context, pHost != nullptr && pHost->IsShuffleMode()); break;
    case kIdRecord: pTheme->DrawRecordingButton(context, bRecording); break;
    case kIdMicrophone: pTheme->DrawMicrophoneButton(context, pEngine != nullptr && pEngine->microphoneMode); break;
    case kIdSafeMode: pTheme->DrawSafemodeButton(context, bSafeMode, bBlinkPhase); break;
    case kIdAutoFadeLeft:
        pTheme->DrawPNGButtonUpDown(context, bAutoFadeLeft, pTheme->GetPictureImage(kFadeLeftUp),
                                    pTheme->GetPictureImage(kFadeLeftDown));
        break;
    case kIdAutoFadeRight:
        pTheme->DrawPNGButtonUpDown(context, bAutoFadeRight, pTheme->GetPictureImage(kFadeRightUp),
                                    pTheme->GetPictureImage(kFadeRightDown));
        break;
    default: return;
    }
    // Drawn last so that the highlight lies over the face. Ids without a face here have already
    // returned.
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}
