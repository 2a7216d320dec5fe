#include "LEfAdvancedPanDlg.h"

#include "StereoPanCurve.h"

#include <memory>
#include <vector>

LEfAdvancedPanDlg::LEfAdvancedPanDlg(LSoundSource& playSource, LSoundSource& displaySource, Player& player,
                                     LList<LPanPoint>& points, LPointList& curve)
    : LEfAdvancedPreviewDialog(playSource, displaySource, player, "Stereo Pan", true), rPoints(points), rCurve(curve),
      mEditor(curve), mCurveFile(StereoPanCurve::FilePath())
{
}

LEfAdvancedPanDlg::~LEfAdvancedPanDlg()
{
    // The preview thread calls into this dialog.
    StopPreviewThreadAndWait();
}

int LEfAdvancedPanDlg::GetFadeDistance() const
{
    return StereoPanCurve::FadeDistance(mPlaySource.GetEndSample(), mPlaySource.GetSampleRate(), kCurveWidth);
}

LEfAdvancedPreviewDialog::Processor LEfAdvancedPanDlg::MakeProcessor()
{
    // Copies of the curve and its size: the preview thread may run this while
    // the user drags a point.
    const LPointList curve = rCurve;
    return [curve](LSoundSource& source) {
        return StereoPanCurve::OpenPanned(curve, kCurveWidth, kCurveHeight, source);
    };
}

void LEfAdvancedPanDlg::FillDeckPoints()
{
    StereoPanCurve::FillFadePoints(rCurve, kCurveWidth, kCurveHeight, mPlaySource.GetEndSample(), rPoints);
}

void LEfAdvancedPanDlg::UpdatePreviewDisplays(LSoundSource& source, LProcessInterface& job)
{
    mEditor.SetSoundSource(source, job);
    mEditor.Update();
}

int LEfAdvancedPanDlg::InitPreviewDialog()
{
    const int w = kWidth;
    _AddPaintControl(kIdCurve, 16, 16, w - 32, kCurveHeight, {});
    mEditor.Init(*this, kIdCurve);
    AddStatic(kIdPresetLabel, "Preset:", 16, 430, 144, 18);
    AddPullDownList(kIdPresets, w - 444, 427, 282, 21);
    for (const char* name : StereoPanCurve::kPresetNames)
        PDLAddString(kIdPresets, name);
    LoadUserPresetNames();
    AddButton(kIdSetFlat, "Set Flat", false, w - 152, 426, 136, 25);
    HandleControlEvent('PDch', kIdPresets, kCmdPresetChanged);
    if (rCurve.count == 0) {
        rCurve.extentWidth = uint16_t(w - 32);
        rCurve.extentHeight = kCurveHeight;
        StereoPanCurve::Load(mCurveFile.c_str(), rCurve);
        if (rPoints.IsEmpty())
            FillDeckPoints();
    }
    const int found = FindPresetIndex(rCurve);
    PDLSetCurSel(kIdPresets, found < 0 ? 0 : found);
    if (found > 0) {
        char text[LEffectUserPresets::kNameBytes] = {};
        PDLGetText(kIdPresets, found, text);
        SetPresetName(text);
    }
    return 451;
}

void LEfAdvancedPanDlg::Command(int id, int value)
{
    if (id == kCmdPresetChanged) {
        EvChanged();
    } else if (id == kIdSetFlat) {
        PDLSetCurSel(kIdPresets, 0);
        EvChanged();
    } else {
        LEfAdvancedPreviewDialog::Command(id, value);
        return;
    }
    EnableControls();
}

void LEfAdvancedPanDlg::EvChanged()
{
    const int s = PDLGetCurSel(kIdPresets);
    char text[LEffectUserPresets::kNameBytes] = {};
    PDLGetText(kIdPresets, s, text);
    if (s >= 0 && s < StereoPanCurve::kPresetCount) {
        const LPointList points = StereoPanCurve::PresetPoints(s, kCurveWidth, kCurveHeight, GetFadeDistance());
        rCurve.count = points.count;
        std::copy(points.points, points.points + points.count, rCurve.points);
    } else if (s > 0) {
        LoadUserPreset(text);
    }
    mEditor.Update();
    EvParameterChanged();
    SetPresetName(s > 0 ? text : "");
}

void LEfAdvancedPanDlg::EvInterWinMessage(int id, long a, long b)
{
    if (id == LBrainWaveWindow::kMessageRelease) {
        EvParameterChanged();
        CmUpdatePresetPDL();
        return;
    }
    LEfAdvancedPreviewDialog::EvInterWinMessage(id, a, b);
}

LPointList LEfAdvancedPanDlg::StoredPreset(const std::string& name)
{
    LEffectUserPresets& store = GetPresetStore();
    const std::vector<int> xs = store.ReadList(name, "PointsX", LPointList::kMaxPoints);
    const std::vector<int> ys = store.ReadList(name, "PointsY", LPointList::kMaxPoints);
    LPointList list = LPointList::Empty();
    list.count = uint32_t(std::min(xs.size(), ys.size()));
    for (uint32_t i = 0; i < list.count; ++i)
        list.points[i] = { uint16_t(xs[i]), uint16_t(ys[i]) };
    return list;
}

void LEfAdvancedPanDlg::LoadUserPreset(const char* name)
{
    SetPresetName(name);
    const LPointList stored = StoredPreset(name);
    rCurve.count = stored.count;
    std::copy(stored.points, stored.points + stored.count, rCurve.points);
}

void LEfAdvancedPanDlg::SaveUserPreset()
{
    std::vector<int> xs, ys;
    for (uint32_t i = 0; i < std::min(rCurve.count, LPointList::kMaxPoints); ++i) {
        xs.push_back(rCurve.points[i].x);
        ys.push_back(rCurve.points[i].y);
    }
    GetPresetStore().WriteList(GetPresetName(), "PointsX", xs);
    GetPresetStore().WriteList(GetPresetName(), "PointsY", ys);
}

int LEfAdvancedPanDlg::FindPresetIndex(const LPointList& curve)
{
    const int builtIn = StereoPanCurve::FindBuiltInPreset(curve, kCurveWidth, kCurveHeight, GetFadeDistance());
    if (builtIn >= 0)
        return builtIn;
    char text[LEffectUserPresets::kNameBytes] = {};
    for (int i = StereoPanCurve::kPresetCount, count = PDLGetCount(kIdPresets); i < count; ++i)
        if (PDLGetText(kIdPresets, i, text) != nullptr && StoredPreset(text) == curve)
            return i;
    return -1;
}

void LEfAdvancedPanDlg::CmUpdatePresetPDL()
{
    const int s = PDLGetCurSel(kIdPresets);
    if (s <= 0)
        return;
    LPointList expected = LPointList::Empty();
    if (s < StereoPanCurve::kPresetCount) {
        expected = StereoPanCurve::PresetPoints(s, kCurveWidth, kCurveHeight, GetFadeDistance());
    } else {
        char text[LEffectUserPresets::kNameBytes] = {};
        PDLGetText(kIdPresets, s, text);
        expected = StoredPreset(text);
    }
    if (expected == rCurve)
        return;
    SetPresetName("");
    PDLSetCurSel(kIdPresets, 0);
    EnableControls();
}

bool LEfAdvancedPanDlg::CmOk()
{
    FillDeckPoints();
    StereoPanCurve::Save(mCurveFile.c_str(), rCurve); // a failure leaves the deck its curve all the same
    GetPresetStore().WriteInt(GetPresetStore().EffectSection(), "SelectedPreset", PDLGetCurSel(kIdPresets));
    return true;
}

void LEfAdvancedPanDlg::CmHelp()
{
    DisplayHelpPage("stereopan");
}
