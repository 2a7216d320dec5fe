#include "LEqDisplay.h"

#include "LAlert.h"
#include "LSoundProcess.h"

#include <cstdio>

const LEqPresetRow szAdvancedPresetList[iAdvancedPresetListCount] = {
    { "Select Preset" }, { "Band Pass" }, { "Band Stop/Cut" },   { "High Pass" },     { "Low Pass" },
    { "Notch" },         { "Boost" },     { "High Pass Shelf" }, { "Low Pass Shelf" },
};

namespace {

constexpr int kParked = -2000;

int ButtonWidth(const char* text)
{
    return LWindow::MeasureStaticTextWidthPixels(text) + 21;
}

} // namespace

void LEqDisplay::AddPresetControls()
{
    _AddStatic(kPresetLabelId, kPresetCaption, kParked, kParked, 60, 18);
    AddPullDownList(kPresetListId, kParked, kParked, 160, 21);
    for (const LEqPresetRow& row : szAdvancedPresetList)
        PDLAddString(kPresetListId, row.name);
    const int index = GetEffect() != nullptr ? GetEffect()->GetIndexInPreset() : -1;
    PDLSetCurSel(kPresetListId, index > 0 && index < iAdvancedPresetListCount ? index : 0);
    HandleControlEvent(uint32_t(LCommandCode("PDch")), kPresetListId, kCmdPresetChosen);
    AddButton(kSettingsButtonId, kSettingsCaption, false, kParked, kParked, 80, 20);
    AddButton(kSetFlatButtonId, kSetFlatCaption, false, kParked, kParked, 80, 20);
}

void LEqDisplay::LayoutEqDisplay(int width, int height)
{
    const int L = kControlLine;
    const int c = MeasureStaticTextWidthPixels(kPresetCaption);
    const int d = ButtonWidth(kSettingsCaption), e = ButtonWidth(kSetFlatCaption);
    MoveControlPixels(kPresetLabelId, 16, L - 9, c, 18);
    MoveControlPixels(kPresetListId, c + 26, L - 9, 160, 21);
    MoveControlPixels(kSettingsButtonId, c + 196, L - 10, d, 20);
    MoveControlPixels(kSetFlatButtonId, d + c + 206, L - 10, e, 20);
    iSetFlatRight = d + c + 206 + e;
    iPlotLeft = 16;
    iPlotTop = 46;
    iPlotWidth = width - 32;
    iPlotHeight = height - 62;
    const int index = GetEffect() != nullptr ? GetEffect()->GetIndexInPreset() : -1;
    if (index >= 0 && index < iAdvancedPresetListCount)
        PDLSetCurSel(kPresetListId, index);
}

void LEqDisplay::CmPresetSettings()
{
    LSoundProcess* effect = GetEffect();
    if (effect == nullptr)
        return;
    const int p = PDLGetCurSel(kPresetListId);
    if (p < 1 || p >= iAdvancedPresetListCount) {
        LAlert alert(this, kSelectFirstText, kAlertCaption);
        alert.type = LAlert::kStop;
        alert._Run();
        return;
    }
    effect->SetPreset(p);
    char caption[LEQShapeDlg::kCaptionBytes];
    std::snprintf(caption, sizeof caption, "%s Options", szAdvancedPresetList[p].name);
    dialogs.Open(p, caption, *this);
}

bool LEqDisplay::PresetCommand(int id)
{
    if (id != kCmdPresetChosen && id != kSettingsButtonId)
        return false;
    CmPresetSettings();
    return true;
}

void LEqDisplay::Notice()
{
    bNoticePending = true;
    ArmNoticeTimer();
}

bool LEqDisplay::TakePendingNotice()
{
    const bool pending = bNoticePending;
    bNoticePending = false;
    TimerReset(kNoticeTimer);
    return pending;
}

void LEqDisplay::EvTimer(int id)
{
    if (id != kNoticeTimer)
        return;
    bNoticePending = false;
    PostParentInterWinMessage(kMessageChanged, 0, 0);
}
