/*
 * Builds and runs the editing area for one effect. InitDialog creates the title, the presets bar
 * and at most one editor, picked by GetEditorKind together with a cast to the interface that
 * editor needs; LayoutControls then moves just the editor whose window exists. Edits come back
 * from the children as inter-window messages or as a command, and leave towards the parent as
 * kCmdEffectChanged. The effect pointer is shared with the children and must be set before their
 * windows are made. DestroyDialog clears it, so each new showing has to go through Init with an
 * effect.
 */
#include "LMultiEffectPanelGUI.h"

#include "LPaintContext.h"
#include "LWizardPage.h"

#include <algorithm>

namespace {

constexpr int kMargin = 10;
constexpr int kTitleHeight = 40;
constexpr int kPresetsTop = 50;
constexpr int kPresetsHeight = 40;
constexpr int kRowHeight = 20;
constexpr int kListHeight = 21;
constexpr int kListExtra = 40;

} // namespace

// ---- title bar

void LMultiEffectPanelGUITitle::InitDialog()
{
    PaintBackgroundInit(*this);
    AddStatic(kTextId, pText, LStaticFlags { 2, 1 }, kMargin, kMargin, 100, kBarHeight);
    SetStaticTextSize(kTextId, kFontSize);
    SetStaticTextColor(kTextId, textColour.red, textColour.green, textColour.blue);
}

void LMultiEffectPanelGUITitle::LayoutControls(int, int, int width, int)
{
    // The width is held at 1 or more: a window 15 wide would otherwise give 15 - 20 = -5.
    MoveControlPixels(kTextId, kMargin, 0, std::max(width - 2 * kMargin, 1), kTitleHeight);
    UpdateIfResized();
}

void LMultiEffectPanelGUITitle::PaintBackground(LPaintContext& context)
{
    int width = 0, height = 0;
    ClientSize(width, height);
    // The fill is 45 high while the host makes this window 40 high, so it runs past the lower edge
    // and leaves no strip unpainted.
    LPaintSurface::FillRectAA(context, fillColour, 0.0f, 0.0f, float(width), float(kBarHeight));
}

// ---- presets bar

void LMultiEffectPanelPresets::InitDialog()
{
    const LGuiColor& text = pTheme->GetColour(DJColour::kPanelText);
    _AddStatic(kLabelId, "Presets:", 0, 0, 60, kRowHeight);
    SetStaticTextColor(kLabelId, text.red, text.green, text.blue);
    AddPullDownList(kListId, 0, 0, 200, kListHeight);
    // Routes the list's change event to Command under kCmdChosen.
    HandleControlEvent(uint32_t(LCommandCode("PDch")), kListId, kCmdChosen);
    UpdatePresets();
}

// Rebuilds the list from the effect. Row 0 holds a text that is no preset in all three cases, so
// preset i stands in row i + 1. Does nothing until the window exists.
void LMultiEffectPanelPresets::UpdatePresets()
{
    if (GetRootView() == nullptr)
        return;
    PDLClear(kListId);
    if (pEffect == nullptr) {
        PDLAddString(kListId, kNoEffectText);
        PDLSetCurSel(kListId, 0);
    } else if (pEffect->GetNumPresets() <= 0) {
        PDLAddString(kListId, kNoPresetsText);
        PDLSetCurSel(kListId, 0);
    } else {
        PDLAddString(kListId, kSelectText);
        char name[kSoundProcessTextBytes];
        for (int i = 0; i < pEffect->GetNumPresets(); ++i) {
            // Emptied first, so that an effect which writes no name gives a blank row and not the
            // previous preset's name.
            name[0] = 0;
            pEffect->GetPresetsName(i, name);
            PDLAddString(kListId, name);
        }
        // Preset 2 selects row 3; an index of -1 selects the heading in row 0.
        PDLSetCurSel(kListId, pEffect->GetIndexInPreset() + 1);
    }
    EnableControls();
    // The list's width follows its longest text, so new texts need a new layout.
    RelayoutWindow();
}

// Without presets the one row is just a notice, so there is nothing to choose and the list is
// disabled.
void LMultiEffectPanelPresets::EnableControls()
{
    LWizardPage::EnableControlById(*this, kListId, pEffect != nullptr && pEffect->GetNumPresets() > 0);
}

void LMultiEffectPanelPresets::Command(int id, int value)
{
    if (id == kCmdChosen || id == kListId) {
        // Undoes the one-row shift made by the heading: row 3 sends preset 2.
        SendParentInterWinMessage(kMessagePreset, PDLGetCurSel(kListId) - 1, 0);
        return;
    }
    LEmbeddedWindow::Command(id, value);
}

// Sizes the list to its widest text and reports the total as content width. With a label of 50 and
// a widest text of 100, the list is 140 wide at x 70, and the content is 50 + 140 + 30 = 220,
// which leaves a margin of 10 after the list.
void LMultiEffectPanelPresets::LayoutControls(int, int, int, int height)
{
    const int top = (height - kRowHeight) / 2;
    const int label = MeasureStaticTextWidthPixels("Presets:");
    int widest = 0;
    char text[kControlTextBytes];
    for (int i = 0; i < PDLGetCount(kListId); ++i)
        widest = std::max(widest, MeasureStaticTextWidthPixels(PDLGetText(kListId, i, text)));
    const int list = widest + kListExtra;
    MoveControlPixels(kLabelId, kMargin, top + 3, label, kRowHeight);
    MoveControlPixels(kListId, label + 2 * kMargin, top + 1, list, kListHeight);
    SetContentSize(label + list + 3 * kMargin, height);
}

// ---- editor host

LMultiEffectPanelGUI::~LMultiEffectPanelGUI()
{
    // Done in the destructor's body, while the child members are still alive and DestroyDialog
    // still resolves to this class.
    Destroy();
}

bool LMultiEffectPanelGUI::Init(LWindow& parent, LSoundProcess* effect)
{
    // Stored before the base Init, because InitDialog reads it to choose the editor.
    pEffect = effect;
    return LEmbeddedWindow::Init(parent);
}

void LMultiEffectPanelGUI::Close(int)
{
    // An EQ edit still waiting for its notice reaches the chain's owner while
    // the effect it changed is still the one shown.
    const bool visualEdited = visualEq.TakePendingNotice();
    // Taken into its own variable rather than joined with || above, so that both editors give up
    // their pending notice; one command then covers both.
    const bool bandsEdited = bandEq.TakePendingNotice();
    if ((visualEdited || bandsEdited) && pEffect != nullptr)
        SendParentCommand(kCmdEffectChanged);
    Destroy();
}

EffectEditorKind LMultiEffectPanelGUI::GetEditorKind() const
{
    return pEffect != nullptr ? EffectEditorKindOf(pEffect->GetEditorType()) : EffectEditorKind::kNone;
}

void LMultiEffectPanelGUI::InitDialog()
{
    // Registers the three message ids that EvInterWinMessage handles.
    HandleInterWinMessage(*this, kMessageEqChanged);
    HandleInterWinMessage(*this, kMessageCurveChanged);
    HandleInterWinMessage(*this, LMultiEffectPanelPresets::kMessagePreset);
    // The dark panel face of the theme rather than a light gradient.
    SetBackgroundSolidColor(pTheme->GetColour(kFaceColour));
    PaintBackgroundInit(*this);
    szTitle[0] = 0;
    if (pEffect != nullptr)
        pEffect->GetName(szTitle);
    // The title keeps a pointer, not a copy, so the name lives in szTitle, a member of the host.
    title.pText = pEffect != nullptr ? szTitle : LMultiEffectPanelGUITitle::kNoEffectText;
    title.Init(*this);
    presets.pEffect = pEffect;
    presets.Init(*this);
    // The effect is set before Init because the slider editor builds its controls during its own
    // InitDialog, and just when it has an effect.
    if (pEffect != nullptr && GetEditorKind() == EffectEditorKind::kSliders) {
        sliders.SetEffect(pEffect);
        sliders.Init(*this);
    }
    // Both tests must hold: the cast yields the interface the editor works on, and the kind says
    // that this editor is wanted. A null effect casts to null and builds nothing.
    if (auto* curve = dynamic_cast<LSPDRCPointLine*>(pEffect);
        curve != nullptr && GetEditorKind() == EffectEditorKind::kCompressorCurve) {
        curveEditor.SetData(curve);
        curveEditor.Init(*this);
    }
    if (auto* curve = dynamic_cast<LSPEqPointLine*>(pEffect);
        curve != nullptr && GetEditorKind() == EffectEditorKind::kVisualEq) {
        visualEq.SetData(curve);
        visualEq.Init(*this);
    }
    if (auto* bands = dynamic_cast<LSPEqBand*>(pEffect); bands != nullptr && GetEditorKind() == EffectEditorKind::kBandEq) {
        bandEq.SetData(bands);
        bandEq.Init(*this);
    }
    Update();
}

// Takes the children's windows down first and drops their data pointers afterwards, so no editor
// window is left showing an effect that the host has let go.
void LMultiEffectPanelGUI::DestroyDialog()
{
    title.Destroy();
    presets.Destroy();
    sliders.Destroy();
    curveEditor.Destroy();
    curveEditor.SetData(nullptr);
    visualEq.Destroy();
    visualEq.SetData(nullptr);
    bandEq.Destroy();
    bandEq.SetData(nullptr);
    InterWinMessageHandlerDestroy();
    PaintBackgroundDestroy();
    pEffect = nullptr;
    presets.pEffect = nullptr;
}

void LMultiEffectPanelGUI::LayoutControls(int, int, int width, int height)
{
    title.MovePixels(kMargin, kMargin, std::max(width - 2 * kMargin, 1), kTitleHeight);
    if (pEffect == nullptr) {
        // Moved far outside the visible area instead of destroyed, so a later layout can bring it
        // back.
        presets.MovePixels(-2000, -2000, 10, 10);
        UpdateIfResized();
        return;
    }
    const LSoundProcessType type = pEffect->GetSoundProcessType();
    const int top = EffectEditorTop(type);
    // With a height of 400 and a top of 100, the editor gets 400 - 100 - 10 = 290; a window too
    // low for that still gives 1.
    const int editorHeight = std::max(height - top - kMargin, 1);
    if (EffectShowsPresets(type)) {
        presets.SetScrollPosition(0, 0);
        presets.MovePixels(kMargin, kPresetsTop, std::max(width - 2 * kMargin, 1), kPresetsHeight);
    } else {
        presets.MovePixels(-2000, -2000, 10, 10);
    }
    if (GetEditorKind() == EffectEditorKind::kSliders && sliders.GetRootView() != nullptr) {
        // If the sliders were built for another effect, they are rebuilt before their content size
        // is worked out.
        if (sliders.GetEffect() != pEffect) {
            sliders.SetEffect(pEffect);
            sliders.SetupSliders();
        }
        int contentWidth = 0, contentHeight = 0;
        SliderEditorContentSize(width, editorHeight, pEffect->GetNumParameters(), contentWidth, contentHeight);
        sliders.SetScrollPosition(0, 0);
        sliders.SetContentSize(contentWidth, contentHeight);
        sliders.MovePixels(kMargin, top, std::max(width - 2 * kMargin, 1), editorHeight);
    }
    if (curveEditor.GetRootView() != nullptr)
        curveEditor.MovePixels(kMargin, top, std::max(width - 2 * kMargin, 1), editorHeight);
    if (visualEq.GetRootView() != nullptr)
        visualEq.MovePixels(kMargin, top, std::max(width - 2 * kMargin, 1), editorHeight);
    if (bandEq.GetRootView() != nullptr)
        bandEq.MovePixels(kMargin, top, std::max(width - 2 * kMargin, 1), editorHeight);
    UpdateIfResized();
}

// Applies the preset first, then reloads the sliders and the presets list from the changed effect,
// and tells the parent last, when the display already agrees with the effect.
void LMultiEffectPanelGUI::EvFactoryPresetChanged(int index)
{
    if (pEffect == nullptr)
        return;
    pEffect->SetPreset(index);
    if (GetEditorKind() == EffectEditorKind::kSliders)
        sliders.UpdateToModel();
    presets.UpdatePresets();
    SendParentCommand(kCmdEffectChanged);
}

// A message counts only if it fits the type of the effect shown: a curve message (11) arriving
// while a graphic EQ is shown is dropped.
void LMultiEffectPanelGUI::EvInterWinMessage(int id, long a, long)
{
    if (pEffect == nullptr)
        return;
    const LSoundProcessType type = pEffect->GetSoundProcessType();
    if (id == LMultiEffectPanelPresets::kMessagePreset)
        EvFactoryPresetChanged(int(a));
    else if (id == kMessageEqChanged && (type == kSoundProcessTypeParametricEq ||
                                         type == kSoundProcessTypeGraphicEq || type == kSoundProcessTypeVisualEq))
        SendParentCommand(kCmdEffectChanged);
    else if (id == kMessageCurveChanged && type == kSoundProcessTypeDRCPointLine)
        SendParentCommand(kCmdEffectChanged);
}

void LMultiEffectPanelGUI::Command(int id, int value)
{
    // The slider editor posts its own kCmdEffectChanged, which has the same value, 2000. The
    // presets list is refreshed because an edit can change which preset the effect reports, and
    // the command is then passed up.
    if (id == kCmdEffectChanged) {
        if (pEffect != nullptr) {
            presets.UpdatePresets();
            PostParentCommand(kCmdEffectChanged);
        }
        return;
    }
    LEmbeddedWindow::Command(id, value);
}
