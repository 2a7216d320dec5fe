#include "EqShapeDialogs.h"

#include "LControlFlags.h"
#include "LTextCopy.h"
#include "LUserSetting.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kLineId = -1;
constexpr int kButtonWidth = 100;

// The Help, Cancel and OK row of a layout.
void AddButtonRow(LDialog& dialog, int x, int y, int cancelX, int okX)
{
    dialog.AddHelpButton(x + 18, y);
    dialog.AddCancelButton(x + cancelX, y, kButtonWidth);
    dialog.AddOkButton(x + okX, y, kButtonWidth);
}

// The one-column layouts: label and field per row.
void AddColumnRow(LDialog& dialog, int x, int y, int row, int labelId, const char* label, int fieldId)
{
    dialog.AddStatic(labelId, label, x + 18, y + 16 + 32 * row, 288, 18);
    dialog.AddInputUpDown(fieldId, LInputFlags {}, x + 315, y + 14 + 32 * row, 297);
}

} // namespace

void DlgGendlgEQUALIZERBANDPASS(LDialog& d, int x, int y, bool withButtons)
{
    d.AddStatic(104, "Start Frequency (Hz):", x + 18, y + 16, 186, 18);
    d.AddInputUpDown(LEQBandPassDlg::kStartId, LInputFlags {}, x + 213, y + 14, 144);
    d.AddStatic(107, "End Frequency (Hz):", x + 363, y + 16, 186, 18);
    d.AddInputUpDown(LEQBandPassDlg::kEndId, LInputFlags {}, x + 558, y + 14, 144);
    d.AddStatic(111, "Slope Length (Hz):", x + 18, y + 48, 186, 18);
    d.AddInputUpDown(LEQBandPassDlg::kSlopeId, LInputFlags {}, x + 213, y + 46, 144);
    d.AddStatic(LEQBandPassDlg::kAmplitudeLabelId, "Rejection (dB):", x + 363, y + 48, 186, 18);
    d.AddInputUpDown(LEQBandPassDlg::kAmplitudeId, LInputFlags {}, x + 558, y + 46, 144);
    d.AddButton(LEQBandPassDlg::kUpdateId, "Update Graph", false, x + 18, y + 78, 684, 20);
    d.AddHLine(kLineId, x + 18, y + 110, 684);
    d.AddButton(LEQBandPassDlg::kResetId, "Reset Defaults", false, x + 276, y + 120, 200, 20);
    if (withButtons)
        AddButtonRow(d, x, y + 120, 490, 604);
}

void DlgGendlgEQUALIZERHIGHPASS(LDialog& d, int x, int y, bool withButtons)
{
    d.AddStatic(104, "Start Frequency (Hz):", x + 18, y + 16, 186, 18);
    d.AddInputUpDown(LEQHighPassDlg::kFrequencyId, LInputFlags {}, x + 213, y + 14, 144);
    d.AddStatic(107, "Slope (Hz):", x + 363, y + 16, 186, 18);
    d.AddInputUpDown(LEQHighPassDlg::kSlopeId, LInputFlags {}, x + 558, y + 14, 144);
    d.AddButton(LEQHighPassDlg::kUpdateId, "Update Graph", false, x + 18, y + 46, 684, 20);
    d.AddHLine(kLineId, x + 18, y + 78, 684);
    d.AddButton(LEQHighPassDlg::kResetId, "Reset Defaults", false, x + 276, y + 88, 200, 20);
    if (withButtons)
        AddButtonRow(d, x, y + 88, 490, 604);
}

void DlgGendlgEQNOTCH(LDialog& d, int x, int y, bool withButtons)
{
    AddColumnRow(d, x, y, 0, 103, "Start Frequency (Hz):", LEQNotchDlg::kStartId);
    AddColumnRow(d, x, y, 1, 106, "End Frequency (Hz):", LEQNotchDlg::kEndId);
    d.AddButton(LEQNotchDlg::kUpdateId, "Update Graph", false, x + 18, y + 78, 594, 20);
    d.AddHLine(kLineId, x + 18, y + 110, 594);
    d.AddButton(LEQNotchDlg::kResetId, "Reset Defaults", false, x + 188, y + 120, 198, 20);
    if (withButtons)
        AddButtonRow(d, x, y + 120, 400, 514);
}

void DlgGendlgEQUALIZERHIGHSHELF(LDialog& d, int x, int y, bool withButtons)
{
    AddColumnRow(d, x, y, 0, 103, "Start Frequency (Hz):", LEQHighShelfDlg::kFrequencyId);
    AddColumnRow(d, x, y, 1, 106, "Slope (Hz):", LEQHighShelfDlg::kSlopeId);
    AddColumnRow(d, x, y, 2, 109, "Rejection (dB):", LEQHighShelfDlg::kAmplitudeId);
    d.AddButton(LEQHighShelfDlg::kUpdateId, "Update Graph", false, x + 18, y + 110, 594, 20);
    d.AddHLine(kLineId, x + 18, y + 142, 594);
    d.AddButton(LEQHighShelfDlg::kResetId, "Reset Defaults", false, x + 186, y + 152, 200, 20);
    if (withButtons)
        AddButtonRow(d, x, y + 152, 400, 514);
}

// ---- shared behaviour

void LEQShapeDlg::Init(const char* caption)
{
    CopyOnCharacterBoundary(szCaption, sizeof szCaption, caption != nullptr ? caption : "");
}

bool LEQShapeDlg::Open(LWindow& owner)
{
    pOwner = &owner;
    OpenGenData data = Layout();
    data.title = szCaption;
    return LDialog::Open(owner, data);
}

void LEQShapeDlg::LoadValues()
{
    Field fields[kMaxFields];
    const int count = Fields(fields);
    for (int i = 0; i < count; ++i) {
        char text[kSettingValueBytes] = "";
        _LUserSettingGetString(Section(), fields[i].key, "", text);
        // Text that is no number reads as far as it goes ("12x" is 12, "x" 0).
        *fields[i].value = text[0] == 0 ? fields[i].defaultValue : int(std::strtol(text, nullptr, 10));
    }
}

void LEQShapeDlg::InitDialog()
{
    SetCaption(szCaption);
    LoadValues();
    Field fields[kMaxFields];
    const int count = Fields(fields);
    for (int i = 0; i < count; ++i) {
        UDInit(fields[i].arrowsId, 0, fields[i].maximum, fields[i].step);
        UDSetInt(fields[i].arrowsId, *fields[i].value);
    }
}

void LEQShapeDlg::CmUpdateGraph()
{
    Field fields[kMaxFields];
    const int count = Fields(fields);
    for (int i = 0; i < count; ++i) {
        *fields[i].value = UDGetInt(fields[i].arrowsId);
        char text[16];
        std::snprintf(text, sizeof text, "%d", *fields[i].value);
        LUserSettingSetString(Section(), fields[i].key, text);
    }
    if (pOwner != nullptr)
        pOwner->PostInterWinMessage(kMessageApplied, 0, 0);
}

void LEQShapeDlg::CmResetDefaults()
{
    Field fields[kMaxFields];
    const int count = Fields(fields);
    for (int i = 0; i < count; ++i)
        UDSetInt(fields[i].arrowsId, fields[i].defaultValue);
    CmUpdateGraph();
}

bool LEQShapeDlg::CmOk()
{
    CmUpdateGraph();
    return true;
}

void LEQShapeDlg::CmHelp()
{
    DisplayHelpPage(kHelpPage);
}

void LEQShapeDlg::Command(int id, int value)
{
    if (id == UpdateId())
        CmUpdateGraph();
    else if (id == ResetId())
        CmResetDefaults();
    else
        LDialog::Command(id, value);
}

// ---- the four dialogs

void LEQBandPassDlg::Init(int newShape, const char* caption)
{
    shape = newShape;
    LEQShapeDlg::Init(caption);
}

void LEQBandPassDlg::InitDialog()
{
    LEQShapeDlg::InitDialog();
    SetStaticText(kAmplitudeLabelId, "Amplitude (dB):");
}

int LEQBandPassDlg::Fields(Field* out)
{
    static constexpr const char* kKeys[3][4] = {
        { "BandPassFrequencyStart", "BandPassFrequencyEnd", "BandPassSlope", "BandPassAmp" },
        { "BandStopFrequencyStart", "BandStopFrequencyEnd", "BandStopSlope", "BandStopAmp" },
        { "BoostFrequencyStart", "BoostFrequencyEnd", "BoostSlope", "BoostAmp" },
    };
    const int set = shape == kEqPresetBandPass ? 0 : shape == kEqPresetBandStop ? 1 : 2;
    const int amplitudeMax = set == 2 ? 20 : 60;
    out[0] = { kStartId, &start, kKeys[set][0], 8000, kFrequencyMax, kFrequencyStep };
    out[1] = { kEndId, &end, kKeys[set][1], 12000, kFrequencyMax, kFrequencyStep };
    out[2] = { kSlopeId, &slope, kKeys[set][2], 1000, kFrequencyMax, kFrequencyStep };
    out[3] = { kAmplitudeId, &amplitude, kKeys[set][3], 20, amplitudeMax, 1 };
    return 4;
}

LDialog::OpenGenData LEQBandPassDlg::Layout() const
{
    return { kWidth, kHeight, "", false, DlgGendlgEQUALIZERBANDPASS };
}

int LEQNotchDlg::Fields(Field* out)
{
    out[0] = { kStartId, &start, "FrequencyStart", 9750, kFrequencyMax, kFrequencyStep };
    out[1] = { kEndId, &end, "FrequencyEnd", 10250, kFrequencyMax, kFrequencyStep };
    return 2;
}

LDialog::OpenGenData LEQNotchDlg::Layout() const
{
    return { kWidth, kHeight, "", false, DlgGendlgEQNOTCH };
}

int LEQHighPassDlg::Fields(Field* out)
{
    out[0] = { kFrequencyId, &frequency, "Frequency", 4000, kFrequencyMax, kFrequencyStep };
    out[1] = { kSlopeId, &slope, "Slope", 1000, kFrequencyMax, kFrequencyStep };
    return 2;
}

LDialog::OpenGenData LEQHighPassDlg::Layout() const
{
    return { kWidth, kHeight, "", false, DlgGendlgEQUALIZERHIGHPASS };
}

int LEQHighShelfDlg::Fields(Field* out)
{
    out[0] = { kFrequencyId, &frequency, "Frequency", 4000, kFrequencyMax, kFrequencyStep };
    out[1] = { kSlopeId, &slope, "Slope", 1000, kFrequencyMax, kFrequencyStep };
    out[2] = { kAmplitudeId, &amplitude, "Amplitude", 20, 60, 1 };
    return 3;
}

LDialog::OpenGenData LEQHighShelfDlg::Layout() const
{
    return { kWidth, kHeight, "", false, DlgGendlgEQUALIZERHIGHSHELF };
}

// ---- the set

void LEQShapeDialogs::Open(int preset, const char* caption, LWindow& owner)
{
    switch (preset) {
    case kEqPresetBandPass:
    case kEqPresetBandStop:
    case kEqPresetBoost:
        band.Init(preset, caption);
        band.Open(owner);
        break;
    case kEqPresetNotch:
        notch.Init(caption);
        notch.Open(owner);
        break;
    case kEqPresetHighPass:
    case kEqPresetLowPass:
        pass.Init(caption);
        pass.Open(owner);
        break;
    case kEqPresetHighShelf:
    case kEqPresetLowShelf:
        shelf.Init(caption);
        shelf.Open(owner);
        break;
    default:
        break;
    }
}

EqShapeValues LEQShapeDialogs::Values() const
{
    EqShapeValues v;
    v.bandStart = band.start;
    v.bandEnd = band.end;
    v.bandSlope = band.slope;
    v.bandAmplitude = band.amplitude;
    v.passFrequency = pass.frequency;
    v.passSlope = pass.slope;
    v.notchStart = notch.start;
    v.notchEnd = notch.end;
    v.shelfFrequency = shelf.frequency;
    v.shelfSlope = shelf.slope;
    v.shelfAmplitude = shelf.amplitude;
    return v;
}
