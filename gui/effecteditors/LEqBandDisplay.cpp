#include "LEqBandDisplay.h"

#include "LControlFlags.h"

#include <algorithm>

namespace {

constexpr int kParked = -2000;
constexpr int kBandsFieldWidth = 60;
constexpr int kBandsFromRight = 76;

} // namespace

LEqBandDisplay::LEqBandDisplay(int firstId, int) : iFirstId(firstId) { }

LEqBandDisplay::~LEqBandDisplay()
{
    Destroy();
    sliders.clear();
}

LSoundProcess* LEqBandDisplay::GetEffect() const
{
    return pSettings;
}

std::unique_ptr<EQVerticalSlider> LEqBandDisplay::MakeSlider(bool bandMode)
{
    return std::make_unique<EQVerticalSlider>(bandMode);
}

void LEqBandDisplay::InitDialog()
{
    if (pSettings == nullptr)
        return;
    HandleInterWinMessage(*this, EQVerticalSlider::kMessageMoved);
    HandleInterWinMessage(*this, LEQShapeDlg::kMessageApplied);
    HandleInterWinMessage(*this, EQVerticalSlider::kMessageBandwidth);
    HandleInterWinMessage(*this, EQVerticalSlider::kMessageFrequency);
    AddPresetControls();
    AddInputUpDown(kBandsArrowsId, LInputFlags {}, kParked, kParked, kBandsFieldWidth);
    UDInit(kBandsArrowsId, kMinBands, kMaxBands, 1);
    UDSetInt(kBandsArrowsId, int(pSettings->GetBandsCount()));
    SetTextReadOnly(kBandsFieldId, true);
}

void LEqBandDisplay::DestroyDialog()
{
    TimerReset(kNoticeTimer);
    InterWinMessageHandlerDestroy();
    sliders.clear();
}

void LEqBandDisplay::LayoutControls(int, int, int width, int height)
{
    if (pSettings == nullptr)
        return;
    LayoutEqDisplay(width, height);
    const bool bandsFit = iSetFlatRight + 10 < width - kBandsFromRight;
    if (bandsFit)
        MoveInputUpDownPixels(kBandsArrowsId, width - kBandsFromRight, kControlLine - 14, kBandsFieldWidth);
    ShowControlRange(kBandsArrowsId, kBandsFieldId, bandsFit);
    UpdateSlidersFromData();
    const int n = int(sliders.size());
    if (n > 0) {
        const int each = std::max(iPlotWidth, 0) / n;
        const int last = each + std::max(iPlotWidth, 0) % n;
        for (int i = 0; i < n; ++i) {
            MoveControlPixels(iFirstId + i, iPlotLeft + i * each, iPlotTop, std::max(i == n - 1 ? last : each, 1),
                              std::max(iPlotHeight, 1));
            sliders[size_t(i)]->bBandMode = pSettings->IsShowBandWidth();
            sliders[size_t(i)]->Update();
        }
    }
    for (int i = 0; i < kMaxBands; ++i)
        if (IsControlValid(iFirstId + i))
            ShowControl(iFirstId + i, i < n);
}

void LEqBandDisplay::UpdateSlidersFromData()
{
    if (pSettings == nullptr)
        return;
    const size_t n = std::min<size_t>(pSettings->GetBandsCount(), kMaxBands);
    while (sliders.size() < n) {
        const int id = iFirstId + int(sliders.size());
        // A slider removed earlier leaves its drawing area, hidden, for the next.
        if (!IsControlValid(id))
            _AddPaintControl(id, kParked, kParked, 10, 10, LPaintControlFlags {});
        std::unique_ptr<EQVerticalSlider> slider = MakeSlider(true);
        slider->Init(*this, id);
        sliders.push_back(std::move(slider));
    }
    while (sliders.size() > n) {
        ShowControl(iFirstId + int(sliders.size()) - 1, false);
        sliders.pop_back();
    }
    for (size_t i = 0; i < n; ++i) {
        const LSPEqBand::Band* band = pSettings->GetBand((unsigned long)i);
        if (band == nullptr)
            continue;
        EQVerticalSlider& slider = *sliders[i];
        slider.SetPositionDB(band->gain, false);
        slider.iFrequency = band->centre;
        slider.fBandwidth = band->width;
        slider.bBandMode = pSettings->IsShowBandWidth();
        slider.Update();
    }
}

void LEqBandDisplay::UpdateDataFromSliders()
{
    if (pSettings == nullptr)
        return;
    const size_t n = std::min<size_t>(pSettings->GetBandsCount(), sliders.size());
    for (size_t i = 0; i < n; ++i) {
        LSPEqBand::Band* band = pSettings->GetBand((unsigned long)i);
        if (band == nullptr)
            continue;
        const EQVerticalSlider& slider = *sliders[i];
        band->gain = slider.MapPositionToDB(slider.GetPosition());
        band->centre = slider.iFrequency;
        band->width = slider.fBandwidth;
    }
}

void LEqBandDisplay::SetNumSliders(unsigned long n)
{
    if (pSettings == nullptr)
        return;
    const unsigned long count = pSettings->GetBandsCount();
    if (n == count)
        return;
    if (n > count)
        pSettings->AddBand(n - count);
    else
        pSettings->DeleteBand(count - n);
    UpdateSlidersFromData();
}

void LEqBandDisplay::ChangeBandCount()
{
    PDLSetCurSel(kPresetListId, 0);
    pSettings->SetPreset(0);
    const int n = std::clamp(UDGetInt(kBandsArrowsId), kMinBands, kMaxBands);
    if ((unsigned long)n == pSettings->GetBandsCount())
        return;
    SetNumSliders((unsigned long)n);
    RelayoutWindow();
    Notice();
}

void LEqBandDisplay::Command(int id, int value)
{
    if (pSettings == nullptr)
        LEmbeddedWindow::Command(id, value);
    else if (!PresetCommand(id))
        EditCommand(id, value);
}

void LEqBandDisplay::EditCommand(int id, int value)
{
    switch (id) {
    case kSetFlatButtonId:
        CmSetFlat();
        UpdateDataFromSliders();
        Notice();
        break;
    case kBandsArrowsId:
    case kBandsFieldId:
        ChangeBandCount();
        break;
    default:
        LEmbeddedWindow::Command(id, value);
        break;
    }
}

void LEqBandDisplay::CmSetFlat()
{
    PDLSetCurSel(kPresetListId, 0);
    for (const auto& slider : sliders)
        slider->SetPositionDB(0, false);
}

void LEqBandDisplay::UpdateGraph()
{
    const int p = PDLGetCurSel(kPresetListId);
    if (p < 0 || p > 8)
        return;
    const EqShapeValues values = dialogs.Values();
    for (const auto& slider : sliders) {
        int gain = 0;
        if (EqPresetBandGain(p, values, slider->iFrequency, gain))
            slider->SetPositionDB(gain, false);
    }
}

void LEqBandDisplay::EvInterWinMessage(int id, long, long)
{
    if (pSettings == nullptr)
        return;
    switch (id) {
    case EQVerticalSlider::kMessageMoved:
        PDLSetCurSel(kPresetListId, 0);
        UpdateDataFromSliders();
        Notice();
        break;
    case LEQShapeDlg::kMessageApplied:
        UpdateGraph();
        UpdateDataFromSliders();
        Notice();
        break;
    case EQVerticalSlider::kMessageBandwidth:
    case EQVerticalSlider::kMessageFrequency:
        UpdateDataFromSliders();
        Notice();
        break;
    default:
        break;
    }
}
