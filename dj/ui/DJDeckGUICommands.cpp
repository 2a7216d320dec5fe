// The deck panel's input: button commands, the messages of its children, the
// context menu, the key and MIDI entry points, the sync bubble and the tips.
// Everything but the volume, the headphones and the loop operations is a
// message to the main window carrying the deck's position.

#include "DJDeckGUI.h"

#include "LMenu.h"
#include "LPointerWarp.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// Message 18 carries the deck's address in a long: messages must hold a pointer.
static_assert(sizeof(long) >= sizeof(intptr_t));

namespace {

// Play and pause arrive as the control's own id, the others as the numbers InitDialog gives the
// buttons. The two sets are written out separately and have to be kept equal by hand.
constexpr int kPlayPressed = 1003, kPausePressed = 1006;
constexpr int kHeadphonesPressed = 1009, kPitchLockPressed = 1012, kSyncPressed = 1015;
constexpr int kJumpPressed = 1023, kJumpReleased = 1024;
constexpr int kBendDownPressed = 1026, kBendDownReleased = 1027;
constexpr int kBendUpPressed = 1029, kBendUpReleased = 1030;

// Messages of the children.
constexpr int kMessageEqualiserBand = 2;
// Forwarded under the same number, with the deck's position put first and the child's first value
// moved to second place.
constexpr int kMessagesForwardedWithIndex[] = { VCuePointAndBeatLoopPanel::kMessageCue,
                                                VCuePointAndBeatLoopPanel::kMessageClear,
                                                VCuePointAndBeatLoopPanel::kMessageApplyLoop,
                                                VCuePointAndBeatLoopPanel::kMessageClearLoop };
// Forwarded with the deck's position alone; the child's values are dropped.
constexpr int kMessagesForwardedPlain[] = { VCuePointAndBeatLoopPanel::kMessageLoopLength,
                                            VCuePointAndBeatLoopPanel::kMessageLock };
// Incoming numbers have meanings of their own. An incoming 3 opens the context menu, while an
// outgoing 3 asks the main window to edit the BPM, which a child requests with 12.
constexpr int kMsgPitchSlider = 1, kMsgContextMenu = 3, kMsgDetailedHover = 4, kMsgVolume = 5, kMsgDragging = 6,
              kMsgCueMoved = 7, kMsgOverviewHover = 10, kMsgVolumeReleased = 11, kMsgEditBpm = 12;
// The start and the moves of a scratch carry a value; its end, message 86, has none and is handled
// in the switch instead.
constexpr int kPassedWithValue[] = { DJDeckGUI::kMessageScratchStart, DJDeckGUI::kMessageScratch };

// Key commands of deck A and deck B.
struct KeyCommands {
    int a, b;
};
// Command 0 stands for no key; the lookups test for it and leave the text without one.
constexpr KeyCommands kNoKey { 0, 0 };

// A menu item or control, its text and the key commands whose key it names.
struct TextWithKey {
    int id;
    const char* text;
    KeyCommands key;
};

// Searched by id, so the order of the menu comes from ContextMenuItems and not from here. An item
// added there without an entry here does not appear. The key commands of the three loop items
// differ by 15 between the decks, as in DeckCommand.
constexpr TextWithKey kMenuTexts[] = {
    { DJDeckGUI::kCmClearDeck, "Clear Deck", { 1527, 1528 } },
    { DJDeckGUI::kCmResetDeck, "Reset Deck to Defaults", { 1521, 1522 } },
    { DJDeckGUI::kCmJumpToStart, "Jump to Start", { 1509, 1510 } },
    { DJDeckGUI::kCmSkipTrack, "Skip Track", { 1873, 1873 } },
    { DJDeckGUI::kCmBeatMode, "Set FreeStyle Mode", { 1533, 1534 } },
    { DJDeckGUI::kCmVinylMode, "Set Scratch Mode Vinyl", kNoKey },
    { DJDeckGUI::kCmEditBpm, "Edit Loaded Track's BPM", { 1515, 1516 } },
    { DJDeckGUI::kCmApplyPan, "Apply Stereo Pan", { 1545, 1546 } },
    { DJDeckGUI::kCmEditPan, "Edit Stereo Pan", kNoKey },
    { DJDeckGUI::kCmLoopTrack, "Loop Track", { 1218, 1233 } },
    { DJDeckGUI::kCmIncreaseLoop, "Increase Currently Applied Beat Loop", { 1219, 1234 } },
    { DJDeckGUI::kCmDecreaseLoop, "Decrease Currently Applied Beat Loop", { 1220, 1235 } },
    { DJDeckGUI::kCmSaveLoop, "Save Loop To Sample", kNoKey },
};

// Indexed by the sync result, so the order is fixed: 0 is the deck without a track, 7 the target
// that is not playing.
constexpr const char* kSyncTexts[] = {
    "This deck has no track loaded.",
    "The deck being synced with does not have a track loaded.",
    "The deck being synced with is already synced to a deck.",
    "The BPM hasn't been calculated for the track loaded by the Master Deck(target).",
    "The BPM hasn't been calculated for the track loaded by this Deck.",
    "Vorn DJ is limited to between -50% to +50% of the original pitch.",
    "This deck is currently a master and can not be synced to another deck.",
    "The sync target is not playing so the beat can not be matched.",
};
// For results outside the table other than 9, such as 8 or a negative one.
constexpr const char* kSyncUnknown = "Unknown error occured with Sync.";

// Play and pause name the same key, since one pair of commands serves both tips.
constexpr TextWithKey kKeyTips[] = {
    { DJDeckGUI::kIdPlay, "Play", { 1433, 1434 } },
    { DJDeckGUI::kIdPause, "Pause", { 1433, 1434 } },
    { DJDeckGUI::kIdJump, "Jump to Start", { 1509, 1510 } },
    { DJDeckGUI::kIdHeadphones, "Headphones On/Off", { 1503, 1504 } },
    { DJDeckGUI::kIdPitchLock, "Preserve the pitch of the original recording when adjusting speed.", kNoKey },
};
constexpr KeyCommands kSyncKey { 1497, 1498 };
// Stands in when the key names are not built or have no text for the sync command.
constexpr const char* kSyncKeyText = "Sync to Selected Deck";
constexpr KeyCommands kVolumeUpKey { 1576, 1577 }, kVolumeDownKey { 1570, 1571 };

// Pause and P give "Pause (P)"; an empty key gives the bare text without brackets.
std::string WithKey(const std::string& text, const std::string& key)
{
    return key.empty() ? text : text + " (" + key + ")";
}

} // namespace

int DJDeckGUI::DeckCommand(int commandA) const
{
    // Deck B's loop commands follow deck A's at a fixed distance, so 1219 becomes 1234. The deck
    // is read without a test, so callers check pDeck first.
    return pDeck->GetPosition() == kDeckA ? commandA : commandA + kDeckBCommandOffset;
}

// Button commands and menu ids share this one switch, so their numbers must not overlap. The value
// is ignored, and an id without a case does nothing.
void DJDeckGUI::Command(int id, int)
{
    if (pDeck == nullptr)
        return;
    const bool loaded = pDeck->IsLoaded();
    const DJDeck::State state = pDeck->GetState();
    switch (id) {
    case kPlayPressed:
        // In safe live mode play and pause send the same message whatever the deck's state, and
        // leave the outcome to the main window.
        if (loaded && bSafeLiveMode)
            SendToMain(kMessageSafeLivePlay);
        else if (loaded && state != DJDeck::kPlaying)
            SendToMain(kMessagePlay);
        break;
    case kPausePressed:
        if (loaded && bSafeLiveMode)
            SendToMain(kMessageSafeLivePlay);
        else if (loaded && state != DJDeck::kStopped)
            SendToMain(kMessagePause);
        break;
    case kHeadphonesPressed:
        KeyHeadDown();
        break;
    case kPitchLockPressed:
        // Sends the state that is wanted, 1 when the lock is off now; pitchLock itself is not
        // changed here.
        SendToMain(kMessagePitchLock, !pDeck->pitchLock);
        break;
    case kSyncPressed:
        // Only a slave asks to leave its sync. A deck that is a master sends the sync request too,
        // and one of the texts in kSyncTexts answers that case.
        SendToMain(pDeck->syncRole == DJDeck::kSyncSlave ? kMessageUnsync : kMessageSync);
        break;
    case kJumpPressed:
        if (loaded) {
            // The flag picks the pressed picture. The jump goes through the menu's command so that
            // both ways share the safe live test.
            bJumpDown = true;
            Command(kCmJumpToStart, 0);
        }
        break;
    case kJumpReleased:
        // Cleared without asking for a track, so the picture comes back up even if the deck was
        // emptied during the press.
        bJumpDown = false;
        break;
    case kBendDownPressed:
    case kBendDownReleased:
        if (loaded) {
            bBendDownDown = id == kBendDownPressed;
            Bend(false, bBendDownDown);
        }
        break;
    case kBendUpPressed:
    case kBendUpReleased:
        if (loaded) {
            bBendUpDown = id == kBendUpPressed;
            Bend(true, bBendUpDown);
        }
        break;
    case kCmResetDeck:
        SendToMain(kMessageResetDeck);
        break;
    case kCmClearDeck:
        SendToMain(kMessageClearDeck);
        break;
    case kCmEditBpm:
        if (loaded)
            SendToMain(kMessageEditBpm);
        break;
    case kCmJumpToStart:
        // Only a playing deck in safe live mode has to ask the main window; otherwise the panel
        // makes the jump itself.
        if (bSafeLiveMode && state == DJDeck::kPlaying)
            SendToMain(kMessageSafeLiveJump);
        else
            JumpToStart();
        break;
    case kCmBeatMode:
        SendToMain(kMessageBeatMode);
        break;
    case kCmVinylMode:
        SendToMain(kMessageVinylMode);
        break;
    case kCmApplyPan:
        SendToMain(kMessageApplyPan);
        break;
    case kCmEditPan:
        SendToMain(kMessageEditPan);
        break;
    case kCmLoopTrack:
        // The loop commands carry no deck position, so the command number itself has to tell the
        // decks apart.
        PostParentCommand(DeckCommand(kLoopTrackCommandA));
        break;
    case kCmSaveLoop:
        SendToMain(kMessageSaveLoop);
        break;
    case kCmIncreaseLoop:
        PostParentCommand(DeckCommand(kIncreaseLoopCommandA));
        break;
    case kCmDecreaseLoop:
        PostParentCommand(DeckCommand(kDecreaseLoopCommandA));
        break;
    case kCmSkipTrack:
        // Sent as one number for both decks, without the deck's position.
        SendParentCommand(kCmSkipTrack);
        break;
    default:
        break;
    }
}

// Press: the slider's value is saved and nudged; release: exactly the saved
// value goes back, wherever the slider went meanwhile.
void DJDeckGUI::Bend(bool up, bool down)
{
    if (down) {
        // Taken at the press, because the slider may stand elsewhere by the release. With 200
        // saved, a bend up sends 240 and a bend down 160; no limit is applied here.
        iSavedPitch = pitchSlider.GetPitch();
        SendToMain(kMessagePitchBend, iSavedPitch + (up ? kBendStep : -kBendStep));
    } else {
        SendToMain(kMessagePitchBend, iSavedPitch);
    }
}

void DJDeckGUI::EvInterWinMessage(int id, long a, long b)
{
    if (pDeck == nullptr)
        return;
    // The three lists are tried before the switch and a match ends the call, so a number in a list
    // never reaches a case below.
    if (std::ranges::find(kMessagesForwardedWithIndex, id) != std::end(kMessagesForwardedWithIndex)) {
        SendToMain(id, a);
        return;
    }
    if (std::ranges::find(kMessagesForwardedPlain, id) != std::end(kMessagesForwardedPlain)) {
        SendToMain(id);
        return;
    }
    if (std::ranges::find(kPassedWithValue, id) != std::end(kPassedWithValue)) {
        SendToMain(id, a);
        return;
    }
    switch (id) {
    case kMsgPitchSlider:
        // The pitch slider's position comes in the second value; the cases below that need a value
        // read the first.
        SendToMain(kMessagePitch, b);
        break;
    case kMessageEqualiserBand:
        SendToMain(kMessageEqualiserChanged);
        break;
    case kMsgContextMenu:
        CmContextMenu();
        break;
    case kMsgDetailedHover:
        EvDetailedHovering(a != 0);
        break;
    case kMsgVolume:
        // The first value is the id of the sending control; a change from a different one is not
        // the deck's volume.
        if (a == kIdVolume)
            VolumeChanged();
        break;
    case kMsgDragging:
        EvDragging(a != 0);
        break;
    case kMsgCueMoved:
        // Only the overview's redraw is throttled while a cue moves; the main window still gets
        // each message.
        overviewWave.ThrottledUpdate();
        SendToMain(kMessageCueMoved, a);
        break;
    case kMsgOverviewHover:
        EvPreviewHovering(a != 0);
        break;
    case kMsgVolumeReleased:
        // Closes the bubble that ShowDBTooltip opened during the drag.
        BubbleTipHide();
        break;
    case kMsgEditBpm:
        if (pDeck->IsLoaded())
            SendToMain(kMessageEditBpm);
        break;
    case kMessageRefusedSafeLive:
        // The two refusals go out with zeros and no deck position, so they do not use SendToMain.
        SendParentInterWinMessage(kMessageRefusedSafeLive, 0, 0);
        break;
    case kMessageScratchEnd:
        SendToMain(kMessageScratchEnd);
        break;
    case kMessageRefusedAutoPlay:
        SendParentInterWinMessage(kMessageRefusedAutoPlay, 0, 0);
        break;
    default: // 9 and anything else
        break;
    }
}

// In safe live mode a playing deck keeps its level: the slider snaps back and
// the old level is applied again.
void DJDeckGUI::VolumeChanged()
{
    // Putting the slider back reports once more, with nothing to refuse.
    if (bSafeLiveMode && pDeck->GetState() == DJDeck::kPlaying && !(volumeSlider.GetLevel() == lastVolume)) {
        volumeSlider.SetLevel(lastVolume);
        SendParentInterWinMessage(kMessageRefusedSafeLive, 0, 0);
    }
    // After a refusal the slider holds the old level again, so these lines serve both outcomes.
    // lastVolume is set before the bubble is shown, because the bubble prints it.
    lastVolume = volumeSlider.GetLevel();
    pDeck->SetVolume(lastVolume);
    ShowDBTooltip();
}

void DJDeckGUI::ShowDBTooltip()
{
    // A level that changes without a drag, for instance one set by the program, shows no bubble.
    if (!volumeSlider.IsDragging())
        return;
    char text[32];
    const int level = lastVolume.Get();
    // The off level and anything below it is shown in words; above it the level is printed as a
    // whole number of decibels.
    if (level <= VDBEditSlider::kOff)
        std::snprintf(text, sizeof text, "Deck Volume Off");
    else
        std::snprintf(text, sizeof text, "%d dB", level);
    int mouseX = 0, mouseY = 0;
    if (!LPointerWarp::GetScreenPosition(mouseX, mouseY))
        return;
    if (!BubbleTipHasActiveBubble()) {
        int controlX = 0, controlY = 0;
        GetControlAbsoluteScreenPositionPixels(kIdVolume, controlX, controlY);
        // Fixed when the bubble opens, one slider height above the slider's top. Later moves
        // change only x, so the bubble follows the pointer sideways and stays level.
        volumeBubbleY = controlY - layout.volume.height;
        BubbleTipRun(FindControl(kIdVolume), text, mouseX, volumeBubbleY, 0);
    } else {
        BubbleTipSetText(text);
        BubbleTipMove(mouseX, volumeBubbleY);
    }
}

std::vector<DJDeckGUI::MenuItem> DJDeckGUI::ContextMenuItems() const
{
    std::vector<MenuItem> items;
    if (pDeck == nullptr)
        return items;
    const bool loaded = pDeck->IsLoaded();
    // Items that act on the track by hand need a loaded deck that is not in auto play.
    const bool manual = loaded && !bAutoPlay;
    const bool looping = pDeck->IsLoopActive();
    // A negative length marks the loop over the whole track, and 0 here means no loop. A loop of 4
    // beats can be increased, one of 32 cannot, and a negative one ticks Loop Track and disables
    // both length items.
    const double beats = looping ? pDeck->GetLoopBeats() : 0.0;
    const bool playing = pDeck->GetState() == DJDeck::kPlaying;
    const bool keys = Keys().IsBuilt();
    const int deck = pDeck->GetPosition() == kDeckA ? 0 : 1;

    auto add = [&](int id, bool checked, bool enabled) {
        for (const auto& entry : kMenuTexts) {
            if (entry.id != id)
                continue;
            const int keyCommand = deck == 0 ? entry.key.a : entry.key.b;
            // Key names are asked for only once they are built; until then the items appear
            // without a key.
            const std::string key = keys && keyCommand != 0 ? Keys().KeyFor(keyCommand) : std::string();
            std::string text = WithKey(entry.text, key);
            // Added after the key, so the dots end the whole text, as in "Edit Loaded Track's BPM
            // (B)...".
            if (id == kCmEditBpm)
                text += "...";
            items.push_back({ id, std::move(text), checked, enabled });
        }
    };
    // An item left at its defaults has id 0, which CmContextMenu turns into a separator.
    auto separator = [&] { items.push_back({}); };

    add(kCmClearDeck, false, manual);
    add(kCmResetDeck, false, true);
    separator();
    add(kCmJumpToStart, false, manual);
    // The one item that needs auto play, and the deck has to be playing as well.
    add(kCmSkipTrack, false, loaded && bAutoPlay && playing);
    separator();
    // The tick is the opposite of the deck's flag: FreeStyle is on while strictBeatMode is off.
    add(kCmBeatMode, !pDeck->strictBeatMode, true);
    add(kCmVinylMode, pDeck->scratchWhilePlaying, true);
    add(kCmEditBpm, false, manual);
    separator();
    add(kCmApplyPan, pDeck->GetPan(), true);
    add(kCmEditPan, false, manual);
    separator();
    add(kCmLoopTrack, looping && beats < 0, manual);
    add(kCmIncreaseLoop, false, manual && beats > 0 && beats < kLongestBeatLoop);
    add(kCmDecreaseLoop, false, manual && beats > DJDeck::kSmallestLoopBeats);
    // A running loop can be saved in auto play too, so this tests loaded and not manual.
    add(kCmSaveLoop, false, loaded && looping);
    return items;
}

void DJDeckGUI::CmContextMenu()
{
    if (pDeck == nullptr)
        return;
    _GtkWidget* menu = LMenu::Create();
    // The items are worked out anew at each opening, so ticks and greying match the deck at that
    // moment. An item is added before its id is ticked or disabled.
    for (const MenuItem& item : ContextMenuItems()) {
        if (item.id == 0) {
            LMenu::AddSeparator(menu);
            continue;
        }
        LMenu::AddItem(menu, item.id, item.text.c_str());
        LMenu::CheckItem(menu, item.id, item.checked);
        LMenu::EnableItem(menu, item.id, item.enabled);
    }
    LMenu::Popup(*this, menu);
}

void DJDeckGUI::EvRButtonDown(int, int)
{
    CmContextMenu();
}

const char* DJDeckGUI::SyncAlertText(int result)
{
    // Tested first, because 9 lies past the end of the table and would otherwise give the
    // unknown-error text.
    if (result == kSyncNoAlert)
        return nullptr;
    if (result >= 0 && result < int(std::size(kSyncTexts)))
        return kSyncTexts[result];
    return kSyncUnknown;
}

void DJDeckGUI::CmSyncAlert(int result)
{
    if (const char* text = SyncAlertText(result))
        BubbleTipRun(FindControl(kIdSync), text, -1, -1, 0);
}

int DJDeckGUI::PitchFromMidi(int value)
{
    // The middle of 0..127 lies between these two values, so both are taken as the centre and a
    // controller at rest there gives no slight pitch change.
    if (value == 63 || value == 64)
        return DJPitchSlider::kPositionCentre;
    // Other values are cut to the 7-bit range and scaled, multiplying before the division to keep
    // precision: 0 gives 0, 127 gives kPositionMax, and fractions are dropped.
    return std::clamp(value, 0, 127) * DJPitchSlider::kPositionMax / 127;
}

void DJDeckGUI::SetPitchFromMidi(int value)
{
    // Sends the same message as a drag of the pitch slider; neither the slider nor the deck is
    // changed here.
    if (pDeck != nullptr)
        SendToMain(kMessagePitch, PitchFromMidi(value));
}

void DJDeckGUI::SetPlaySpeedFast()
{
    // Only the press half of a bend: the slider's value goes into iSavedPitch and the raised one
    // is sent. The saved value goes back with a separate release.
    if (pDeck != nullptr)
        Bend(true, true);
}

void DJDeckGUI::SetPlaySpeedLow()
{
    if (pDeck != nullptr)
        Bend(false, true);
}

void DJDeckGUI::KeyHeadDown()
{
    if (pDeck == nullptr)
        return;
    // Flipped first, because CmHeadphones applies the flag and may clear it again. The buttons are
    // set afterwards, from the value that is left.
    bHeadphones = !bHeadphones;
    CmHeadphones();
    EnableControls();
    SendParentInterWinMessage(kMessageRefresh, 0, 0);
}

void DJDeckGUI::CmHeadphones()
{
    if (pDeck == nullptr)
        return;
    // Switching off needs no check. Switching on checks again after message 13, as the main
    // window's handling may have changed the answer; if the check still fails, the flag is cleared
    // and the deck's headphone mode stays as it was.
    if (bHeadphones && !pDeck->CheckHeadphones()) {
        SendParentInterWinMessage(kMessageHeadphonesShared, 0, 0);
        if (!pDeck->CheckHeadphones()) {
            bHeadphones = false;
            return;
        }
    }
    pDeck->SetHeadphoneMode(bHeadphones);
}

void DJDeckGUI::UpdateToolTips()
{
    if (pDeck == nullptr)
        return;
    const bool deckA = pDeck->GetPosition() == kDeckA;
    const DJDeckKeyNames& keys = Keys();
    auto keyOf = [&](KeyCommands k) {
        const int command = deckA ? k.a : k.b;
        return command != 0 && keys.IsBuilt() ? keys.KeyFor(command) : std::string();
    };
    for (const auto& tip : kKeyTips)
        AddTool(FindControl(tip.id), WithKey(tip.text, keyOf(tip.key)).c_str(), nullptr, nullptr, 0);

    // The sync tip prefers the command's own text from the key names, so it can differ from the
    // fixed one.
    std::string sync = keys.IsBuilt() ? keys.CommandText(deckA ? kSyncKey.a : kSyncKey.b) : std::string();
    if (sync.empty())
        sync = kSyncKeyText;
    AddTool(FindControl(kIdSync), WithKey(sync, keyOf(kSyncKey)).c_str(), nullptr, nullptr, 0);

    // Both keys are needed for the longer text; with only one assigned the tip stays at the plain
    // "Volume Control".
    const std::string up = keyOf(kVolumeUpKey), down = keyOf(kVolumeDownKey);
    const std::string volume =
        up.empty() || down.empty() ? std::string("Volume Control") : "Volume Control (" + up + " or " + down + ")";
    AddTool(FindControl(kIdVolume), volume.c_str(), nullptr, nullptr, 0);
    infoWindow.UpdateTooltips();
}

std::string DJDeckGUI::ToolTipText(int id) const
{
    return GetToolText(FindControl(id));
}
