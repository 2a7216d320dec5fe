/*
 * Works out where the parts of a deck's panel go, creates the child controls and paints the frames
 * and button faces. Init binds the deck before the window is set up, because InitDialog reads it;
 * InitDialog makes the controls off screen, and LayoutControls turns a new size into one stored
 * DJDeckGUILayout and moves them from it. Painting reads the same stored layout, so frames and
 * controls agree, and takes the button faces from the deck's state and the panel's flags.
 * DestroyDialog stops the deck before the child windows go.
 */
#include "DJDeckGUI.h"

#include <algorithm>

namespace {

// Layout constants: the narrow set below 300 pixels, the regular set above.
struct Spacing {
    int margin;     // m
    int gap;        // g: box edge to its first control
    int rightInset; // r
    int allowance;  // a: subtracted with the column table's t
    int unitCorrection; // k
};
// The right inset is twice the margin in both sets, so the usable width leaves the same margin on
// the right as on the left: at 400 pixels, 5 + 390 ends at 395.
constexpr Spacing kNarrowSpacing { 2, 3, 4, 6, -4 };
constexpr Spacing kRegularSpacing { 5, 5, 10, 15, -10 };

constexpr int kSmallTableWidth = 204, kLargeTableWidth = 334;
// With the allowance added the switch comes at 430 pixels in the regular set. The narrow set would
// switch at 421, which its widths below 300 never reach, so it keeps the small table.
constexpr int kSmallTableBelowPixels = 415; // + a
constexpr int kLeftColumnMin = 81, kLeftColumnMax = 198;
constexpr int kInfoTop = 6, kInfoHeight = 40;
// Both heights end one pixel above the overview: 50 + 90 = 140 against 141, and compact 50 + 50 =
// 100 against 101. Changing one of them means moving the overview and the boxes by the same
// amount.
constexpr int kScrollingTop = 50, kScrollingHeight = 90, kScrollingHeightCompact = 50;
constexpr int kOverviewTop = 141, kOverviewTopCompact = 101, kOverviewHeight = 30;
constexpr int kBoxesTop = 173, kBoxesTopCompact = 133;
// Taken off the height before it is halved, so the two equal rows leave room for the gaps and the
// cue row. At height 500 the cue row ends at 493, 7 pixels above the panel's bottom.
constexpr int kBelowTransportPixels = 81; // shared by the transport and pitch rows
constexpr int kBoxGap = 5;
constexpr int kButtonInset = 5;
constexpr int kCueBoxHeight = 64;
constexpr int kSyncMinWidth = 36;
// The large button is three units wide, so the first width above this is 42, at a unit of 14. The
// regular set reaches that with a left column of 142 pixels.
constexpr int kWideTransportAbove = 39;

// Indices into DJDeckGUILayout::boxes, so the highest must stay below kBoxes.
enum Box { kTransport = 0, kPitch = 1, kVolume = 2, kCueRow = 3, kEqualiser = 4, kUnused = 5 };

// Theme labels.
constexpr int kJumpUp = 8, kJumpDown = 9, kBendUpUp = 20, kBendUpDown = 21, kBendDownUp = 22, kBendDownDown = 23;

// Mouse commands of the buttons with a pressed state.
constexpr int kHeadphonesDown = 1009, kHeadphonesUp = 1008;
// DJDeckGUICommands.cpp repeats the numbers it acts on under its own names, so a change here has
// to be made there too.
constexpr int kPitchLockDown = 1012, kPitchLockUp = 1011;
constexpr int kSyncDown = 1015, kSyncUp = 1014;
constexpr int kJumpPressed = 1023, kJumpReleased = 1024;
constexpr int kBendDownPressed = 1026, kBendDownReleased = 1027;
constexpr int kBendUpPressed = 1029, kBendUpReleased = 1030;

// A child's message needs an entry here as well as a branch in EvInterWinMessage. Message 9 is
// listed but has no branch of its own, so it is dropped there.
constexpr int kRegisteredMessages[] = { 1, 2, 5, 12, 11, 3, 6, 7, 4, 9, 36, 10, 85, 91, 86, 87, 106, 107, 108, 109,
                                        111, 112 };

// Controls are made off screen, each 510 pixels right of the last, and
// placed by the first layout.
constexpr int kParkedY = -300, kParkedWidth = 500, kParkedHeight = 30, kParkedStep = 510;

// Plain texts set while the panel is built; UpdateToolTips later gives some of these controls
// texts that name their keys.
constexpr ToolListItem kTools[] = {
    { DJDeckGUI::kIdPlay, "Play" },
    { DJDeckGUI::kIdPause, "Pause" },
    { DJDeckGUI::kIdSync, "Sync Track" },
    { DJDeckGUI::kIdPitch, "Drag to Change Pitch/Speed." },
    { DJDeckGUI::kIdVolume, "Volume Control" },
    { DJDeckGUI::kIdBendDown, "Hold this to slow down." },
    { DJDeckGUI::kIdBendUp, "Hold this to speed up." },
    { DJDeckGUI::kIdJump, "Jump to start" },
    { DJDeckGUI::kIdHeadphones, "Headphone Output" },
    { DJDeckGUI::kIdPitchLock, "Lock Pitch" },
};

using Rect = DJDeckGUILayout::Rect;

// Controls placed on every layout, with their rectangle in the layout.
constexpr struct {
    int id;
    // A pointer to member, so LayoutControls can read the rectangle from the layout it has just
    // computed. Jump and headphones are left out of the table because they have a rectangle only
    // on a wide row.
    Rect DJDeckGUILayout::*rect;
} kPlacedControls[] = {
    { DJDeckGUI::kIdScrolling, &DJDeckGUILayout::scrolling },
    { DJDeckGUI::kIdOverview, &DJDeckGUILayout::overview },
    { DJDeckGUI::kIdPlay, &DJDeckGUILayout::play },
    { DJDeckGUI::kIdPause, &DJDeckGUILayout::pause },
    { DJDeckGUI::kIdSync, &DJDeckGUILayout::sync },
    { DJDeckGUI::kIdBendDown, &DJDeckGUILayout::bendDown },
    { DJDeckGUI::kIdBendUp, &DJDeckGUILayout::bendUp },
    { DJDeckGUI::kIdPitchLock, &DJDeckGUILayout::pitchLock },
    { DJDeckGUI::kIdPitch, &DJDeckGUILayout::pitch },
    { DJDeckGUI::kIdMeter, &DJDeckGUILayout::meter },
    { DJDeckGUI::kIdVolume, &DJDeckGUILayout::volume },
};

// Turns edges into origin and size. Crossed edges give a size of 0, never a negative one: left 10
// and right 8 make a width of 0 at x 10.
Rect Span(int left, int top, int right, int bottom)
{
    return { left, top, std::max(right - left, 0), std::max(bottom - top, 0) };
}

} // namespace

// The corners run clockwise from the top left, the order the corner accessors rely on. Edges are
// stored as given, without sorting or clamping, and visible is left alone.
void VBorderPoints::Set(int left, int top, int right, int bottom)
{
    points[0] = { left, top };
    points[1] = { right, top };
    points[2] = { right, bottom };
    points[3] = { left, bottom };
    points[4] = points[0];
}

// Uses nothing but the size, and each step builds on earlier ones: the column width gives the
// button unit, the transport box fixes the height of the pitch and volume boxes, these place the
// cue row, and the cue row ends the equaliser. The blocks can't be reordered freely.
DJDeckGUILayout DJDeckGUILayout::Compute(int w, int h)
{
    DJDeckGUILayout l;
    // Narrow or regular spacing.
    l.narrow = w < DJDeckGUI::kNarrowBelowPixels;
    const Spacing& s = l.narrow ? kNarrowSpacing : kRegularSpacing;
    const int m = s.margin, g = s.gap;

    // The left column and the usable width.
    const int t = w < s.allowance + kSmallTableBelowPixels ? kSmallTableWidth : kLargeTableWidth;
    // At 400 pixels this is 400 - (204 + 15) = 181. At 429 the result 210 is cut to 198; at 430
    // the larger table drops it to 81, from where it grows back to 198 at 547.
    l.leftColumn = std::clamp(w - (t + s.allowance), kLeftColumnMin, kLeftColumnMax);
    l.usableWidth = std::max(w - s.rightInset, 0);
    const int L = l.leftColumn, W = l.usableWidth;

    // Information strip and waveforms.
    l.info = { m, kInfoTop, W, kInfoHeight };
    // Only this exact height is compact; 339 and 341 both get the taller scrolling waveform.
    l.compact = h == DJDeckGUI::kCompactHeightPixels;
    l.scrolling = { m, kScrollingTop, W, l.compact ? kScrollingHeightCompact : kScrollingHeight };
    l.overview = { m, l.compact ? kOverviewTopCompact : kOverviewTop, W, kOverviewHeight };
    l.boxesTop = l.compact ? kBoxesTopCompact : kBoxesTop;
    const int T = l.boxesTop;

    // The button unit.
    l.unit = (L + s.unitCorrection - 6) / 9;
    // A wide row is nine units, 1 for jump, 3 each for play and pause and 2 for headphones, plus
    // three gaps of 2 pixels; hence the 6 and the 9 above. A regular column of 181 gives (181 - 10
    // - 6) / 9 = 18 and a large button of 54.
    l.big = 3 * l.unit;
    l.wideTransport = l.big > kWideTransportAbove;
    if (!l.wideTransport) {
        // Without jump and headphones the row is two large buttons and one gap of 2, so the unit
        // is worked out again for six units. A regular column of 81 gives (81 - 10 - 2) / 6 = 11
        // and buttons 33 wide.
        l.unit = (L + s.unitCorrection - 2) / 6;
        l.big = 3 * l.unit;
    }
    const int u = l.unit, big = l.big;

    // Transport.
    VBorderPoints& transport = l.boxes[kTransport];
    // The space under the waveforms, less the fixed part, is split into two equal rows. At height
    // 500 the bottom is 173 + (500 - 173 - 81) / 2 = 296; at the compact 340 it is 133 + 63 = 196.
    transport.Set(m, T, m + L, T + (h - T - kBelowTransportPixels) / 2);
    const int y = T + kButtonInset;
    // A panel too low for the row gives buttons of height 0 instead of a negative one.
    const int hb = std::max(transport.BottomLeft().y - T - 2 * kButtonInset, 0);
    if (l.wideTransport) {
        l.jump = { m + g, y, u, hb };
        l.play = { m + g + u + 2, y, big, hb };
        // With a margin of 5 and a unit of 18, play is at 30, pause at 86 and headphones at 142,
        // ending at 178, inside the box's edge of 186.
        l.pause = { l.play.x + big + 2, y, big, hb };
        l.headphones = { l.pause.x + big + 2, y, 2 * u, hb };
    } else {
        l.play = { m + g, y, big, hb };
        // Placed from the box's right edge, so pixels left over by the division widen the gap
        // between the two buttons.
        l.pause = { transport.TopRight().x - m - big, y, big, hb };
    }

    // Pitch.
    VBorderPoints& pitch = l.boxes[kPitch];
    pitch.Set(transport.TopRight().x + m, T, m + W, transport.BottomLeft().y);
    // Sync and pitch lock share this width, which stays at 36 when two units are less, as with a
    // unit of 11.
    const int sw = std::max(kSyncMinWidth, 2 * u);
    l.sync = { pitch.TopLeft().x + g, y, sw, hb };
    l.bendDown = { l.sync.x + sw + 2, y, u, hb };
    l.bendUp = { l.bendDown.x + u + 1, y, u, hb };
    l.pitchLock = { pitch.TopRight().x - (m + sw), y, sw, hb };
    const int sliderLeft = l.bendUp.x + u + 2;
    // The slider takes what the buttons leave. At width 400 it runs from 273 to 352, 2 pixels
    // before pitch lock at 354; where there is no room left its width is 0.
    l.pitch = { sliderLeft, y, std::max(l.pitchLock.x - 2 - sliderLeft, 0), hb };

    // Volume: under the pitch box, as large.
    const int boxWidth = pitch.TopRight().x - pitch.TopLeft().x;
    const int boxHeight = pitch.BottomLeft().y - pitch.TopLeft().y;
    VBorderPoints& volume = l.boxes[kVolume];
    const int volumeTop = pitch.BottomLeft().y + kBoxGap;
    volume.Set(pitch.TopLeft().x, volumeTop, pitch.TopLeft().x + boxWidth, volumeTop + boxHeight);
    // Meter and slider split the box, the slider 3 pixels taller. In a box 123 high this is 55, so
    // the meter is 55 and the slider 58, and they end 120 pixels down, 3 above the box's bottom.
    const int hv = std::max((boxHeight - 12) / 2, 0);
    const int meterWidth = std::max(boxWidth - s.rightInset, 0);
    l.meter = { volume.TopLeft().x + g, volumeTop + kButtonInset, meterWidth, hv };
    l.volume = { volume.TopLeft().x + g, volumeTop + kButtonInset + hv + 2, meterWidth, hv + 3 };

    // The cue row under the volume.
    VBorderPoints& cue = l.boxes[kCueRow];
    const int cueTop = volume.BottomLeft().y + kBoxGap;
    cue.Set(volume.TopLeft().x, cueTop, volume.TopRight().x, cueTop + kCueBoxHeight);

    // The equaliser under the transport, down to the cue row's bottom.
    l.boxes[kEqualiser].Set(m, transport.BottomLeft().y + kBoxGap, m + L, cue.BottomLeft().y);

    // Box 5 stays hidden.
    for (int i = 0; i < kBoxes; ++i)
        l.boxes[i].visible = i != kUnused;

    // Children that fill a box.
    l.cuePanel = l.Inside(kCueRow);
    l.equaliser = l.Inside(kEqualiser);
    return l;
}

DJDeckGUILayout::Rect DJDeckGUILayout::Inside(int i) const
{
    const VBorderPoints& b = boxes[i];
    // A box from (191, 429) to (395, 493) gives x 192, y 430 and a size of 202 by 62, so a child
    // that fills it leaves the frame visible.
    return Span(b.TopLeft().x + 1, b.TopLeft().y + 1, b.BottomRight().x - 1, b.BottomRight().y - 1);
}

DJDeckGUI::DJDeckGUI() : LEmbeddedWindow(false, false) {}

DJDeckGUI::~DJDeckGUI()
{
    // Here, while the panel's own DestroyDialog still runs: it stops the deck,
    // which would otherwise report the stop to a panel that is gone.
    Destroy();
}

void DJDeckGUI::Init(LWindow& parent, DJDeck* deck)
{
    if (deck == nullptr)
        return;
    // DestroyDialog calls Stop through this pointer, so the deck has to outlive the panel.
    pDeck = deck;
    pDeck->SetVolume(volumeSlider.GetLevel());
    // VolumeChanged goes back to lastVolume when it refuses a change, so it has to match the level
    // the deck was just given.
    lastVolume = volumeSlider.GetLevel();
    pDeck->AddNotify(this);
    infoWindow.SetDeck(pDeck);
    scrollingWave.SetDeck(pDeck);
    overviewWave.SetDeck(pDeck);
    LEmbeddedWindow::Init(parent);
    // This names only the target of a later sync; syncRole is not touched here.
    pDeck->syncMaster = pDeck->GetPosition() == kDeckA ? kDeckB : kDeckA;
}

void DJDeckGUI::InitDialog()
{
    CoolButtonContainerInit(*this);
    bFaceOpaque = true; // the face fills the panel with its colour first
    PaintBackgroundInit(*this);
    int parked = 0;
    auto park = [&](int id) {
        // The counter is shared with parkWindow, so the parked controls do not overlap: the
        // information strip lands at x 0, the pitch slider at 510 and play at 1020.
        _AddPaintControl(id, parked++ * kParkedStep, kParkedY, kParkedWidth, kParkedHeight, {});
    };
    auto parkWindow = [&](LEmbeddedWindow& window) {
        window.Init(*this);
        window.MovePixels(parked++ * kParkedStep, kParkedY, kParkedWidth, kParkedHeight);
    };

    parkWindow(infoWindow);
    park(kIdPitch);
    // The control is added under its id before the slider is attached to that id. The waves, the
    // meter and the volume slider keep the same order.
    pitchSlider.Init(*this, kIdPitch);
    pitchSlider.InitKeyHandler(*this);
    for (int id : { kIdPlay, kIdPause, kIdBendDown, kIdBendUp, kIdJump, kIdHeadphones, kIdPitchLock, kIdSync })
        park(id);
    // Play and pause use a single command, their own id; the other buttons have a pair of numbers.
    // Command ignores those it has no case for, such as 1008.
    CoolButtonInitUpDownCustomDraw(kIdPlay, kIdPlay, 0);
    CoolButtonInitUpDownCustomDraw(kIdPause, kIdPause, 0);
    CoolButtonInitUpDownCustomDraw(kIdHeadphones, kHeadphonesUp, kHeadphonesDown);
    CoolButtonInitUpDownCustomDraw(kIdPitchLock, kPitchLockUp, kPitchLockDown);
    CoolButtonInitUpDownCustomDraw(kIdSync, kSyncUp, kSyncDown);
    CoolButtonInitUpDownCustomDraw(kIdJump, kJumpReleased, kJumpPressed);
    CoolButtonInitUpDownCustomDraw(kIdBendDown, kBendDownReleased, kBendDownPressed);
    CoolButtonInitUpDownCustomDraw(kIdBendUp, kBendUpReleased, kBendUpPressed);
    park(kIdScrolling);
    scrollingWave.Init(*this, kIdScrolling);
    scrollingWave.SetNotify(this);
    // What changes with the frames while the deck plays is drawn apart.
    scrollingWave.PaintOnOwnWindow();
    park(kIdOverview);
    overviewWave.Init(*this, kIdOverview);
    overviewWave.SetNotify(this);
    overviewWave.PaintOnOwnWindow();
    parkWindow(equalizerRack);
    park(kIdMeter);
    levelMeter.Init(*this, kIdMeter);
    levelMeter.PaintOnOwnWindow();
    park(kIdVolume);
    volumeSlider.Init(*this, kIdVolume);
    if (pDeck != nullptr)
        infoWindow.SetBeatStateCommand(pDeck->GetPosition() == kDeckA ? kBeatStateCommandA : kBeatStateCommandB);
    // Given before the panel's window is made, also when it is null. The information strip and the
    // waves got their deck in Init.
    cuePanel.SetDeck(pDeck);
    parkWindow(cuePanel);
    AddTools(kTools, static_cast<int>(std::size(kTools)), nullptr, 0);
    for (int id : kRegisteredMessages)
        HandleInterWinMessage(*this, id);
}

void DJDeckGUI::DestroyDialog()
{
    // The stop is reported back to this panel, so it comes before the child windows are destroyed.
    if (pDeck != nullptr)
        pDeck->Stop();
    infoWindow.Destroy();
    equalizerRack.Destroy();
    cuePanel.Destroy();
    PaintBackgroundDestroy();
    TimerDestroy();
}

void DJDeckGUI::EnableControls()
{
    if (pDeck == nullptr)
        return;
    const DJDeck::State state = pDeck->GetState();
    // A starting deck already holds the button down, although the face is drawn as playing only at
    // kPlaying.
    SetCoolButtonDown(kIdPlay, state == DJDeck::kStarting || state == DJDeck::kPlaying);
    SetCoolButtonDown(kIdPause, bShownPaused);
    // Sync never stays down; that the deck is synced shows in the button's face, which reads
    // syncRole.
    SetCoolButtonDown(kIdSync, false);
    SetCoolButtonDown(kIdHeadphones, bHeadphones);
    SetCoolButtonDown(kIdPitchLock, pDeck->pitchLock);
    SetCoolButtonDown(kIdJump, bJumpDown);
    SetCoolButtonDown(kIdBendDown, bBendDownDown);
    SetCoolButtonDown(kIdBendUp, bBendUpDown);
    cuePanel.EnableControls();
}

void DJDeckGUI::Place(int id, const DJDeckGUILayout::Rect& r)
{
    MoveControlPixels(id, r.x, r.y, r.width, r.height);
}

void DJDeckGUI::Place(LEmbeddedWindow& window, const DJDeckGUILayout::Rect& r)
{
    window.MovePixels(r.x, r.y, r.width, r.height);
}

void DJDeckGUI::LayoutControls(int, int, int width, int height)
{
    layout = DJDeckGUILayout::Compute(width, height);
    Place(infoWindow, layout.info);
    scrollingWave.bCompactLayout = layout.compact;

    // On a short row the two buttons are hidden and not moved, because their rectangles in the
    // layout are empty.
    ShowControl(kIdJump, layout.wideTransport);
    ShowControl(kIdHeadphones, layout.wideTransport);
    if (layout.wideTransport) {
        Place(kIdJump, layout.jump);
        Place(kIdHeadphones, layout.headphones);
    }
    for (const auto& placed : kPlacedControls)
        Place(placed.id, layout.*placed.rect);
    Place(cuePanel, layout.cuePanel);
    Place(equalizerRack, layout.equaliser);

    // The face of the new size, once.
    int clientWidth = 0, clientHeight = 0;
    if (GetRootView() != nullptr && ClientSize(clientWidth, clientHeight) && clientWidth > 0 && clientHeight > 0)
        Update();
}

void DJDeckGUI::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    if (pDeck == nullptr)
        return;
    switch (id) {
    case kIdPlay:
        pTheme->DrawDeckPlayButton(context, pDeck->GetState() == DJDeck::kPlaying, pDeck->IsLoaded(), bShownPaused);
        break;
    case kIdPause:
        pTheme->DrawDeckPauseButton(context, bShownPaused);
        break;
    case kIdHeadphones:
        pTheme->DrawHeadPhonesButton(context, bHeadphonesEnabled, bHeadphones);
        break;
    case kIdPitchLock:
        pTheme->DrawPlayControlTextButton(context, pDeck->pitchLock, "Pitch", false);
        break;
    case kIdSync:
        pTheme->DrawPlayControlTextButton(context, pDeck->syncRole == DJDeck::kSyncSlave, "Sync", false);
        break;
    case kIdJump:
        pTheme->DrawPNGButtonUpDown(context, bJumpDown, pTheme->GetPictureImage(kJumpUp),
                                    pTheme->GetPictureImage(kJumpDown));
        break;
    case kIdBendDown:
        pTheme->DrawPNGButtonUpDown(context, bBendDownDown, pTheme->GetPictureImage(kBendDownUp),
                                    pTheme->GetPictureImage(kBendDownDown));
        break;
    case kIdBendUp:
        pTheme->DrawPNGButtonUpDown(context, bBendUpDown, pTheme->GetPictureImage(kBendUpUp),
                                    pTheme->GetPictureImage(kBendUpDown));
        break;
    default:
        // An unknown id leaves before the hover border, so nothing at all is drawn for it.
        return;
    }
    if (IsCoolButtonHot(id))
        pTheme->DrawButtonBorderHot(context);
}

void DJDeckGUI::PaintBackground(LPaintContext& context)
{
    // The face goes first because it covers the whole area, and the boxes are drawn over it.
    // Before the first layout the boxes are still marked invisible, so only the face shows.
    FillRect(context, LGuiSolidBrush(pTheme->GetColour(DJColour::kDeckFace)), int(context.fAreaX),
             int(context.fAreaY), int(context.fAreaWidth), int(context.fAreaHeight));
    for (const VBorderPoints& border : layout.boxes)
        DrawBorder(context, border);
}

void DJDeckGUI::DrawBorder(LPaintContext& context, const VBorderPoints& border) const
{
    if (!border.visible)
        return;
    const VBorderPoints::Point& tl = border.TopLeft();
    const VBorderPoints::Point& br = border.BottomRight();
    // Smoothing is off for the straight frame lines and on again before the fill, so the next
    // drawing on this context does not inherit the change. The pen is likewise put back to a
    // default one.
    context.SetAntiAlias(false);
    ApplyPen(context, pTheme->GetPen(DJPen::kDeckBorder));
    StrokeRect(context, float(tl.x), float(tl.y), float(br.x - tl.x), float(br.y - tl.y));
    ApplyPen(context, LGuiPen {});
    context.SetAntiAlias(true);
    // Only a box with room inside its frame is filled. From 191 to 395 the fill starts at 192 and
    // is 203 wide, up to the right frame line but not over it.
    if (br.x - tl.x > 1 && br.y - tl.y > 1)
        FillRect(context, LGuiSolidBrush(pTheme->GetColour(DJColour::kDeckBox)), tl.x + 1, tl.y + 1, br.x - tl.x - 1,
                 br.y - tl.y - 1);
}
