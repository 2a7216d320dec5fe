#include "LEfAdvancedPreviewDialog.h"

#include "LAlert.h"
#include "LControlFlags.h"
#include "LGraphicsPath.h"
#include "LGuiBrush.h"
#include "LLoopSource.h"
#include "LPaintContext.h"
#include "LPaintSurface.h"
#include "LProduct.h"
#include "LUserPresetInputDialog.h"

#include <cstdio>

namespace {

constexpr int kMessages[] = { LWaveControlPreview::kSeekMessage, 102, 67, 68, 69 };
constexpr int kPresetButtonTextWidth = 96; // room for the text beside the glyph
constexpr int kGlyphRoom = 20;

// Our own artwork for the dark theme: 327 play, 329 pause, "331" save, "332" delete.
const LGuiColor kFace = LGuiColor::FromRGB(52, 54, 60);
const LGuiColor kFaceHot = LGuiColor::FromRGB(70, 73, 82);
const LGuiColor kFaceDown = LGuiColor::FromRGB(34, 35, 39);
const LGuiColor kFaceEdge = LGuiColor::FromRGB(96, 99, 108);
const LGuiColor kPlayInk = LGuiColor::FromRGB(80, 235, 130);
const LGuiColor kPauseInk = LGuiColor::FromRGB(255, 192, 40);
const LGuiColor kSaveInk = LGuiColor::FromRGB(148, 210, 255);
const LGuiColor kDeleteInk = LGuiColor::FromRGB(235, 90, 80);
const LGuiColor kTextInk = LGuiColor::FromRGB(230, 230, 234);
const LGuiColor kDisabledInk = LGuiColor::FromRGB(112, 112, 116);

void Polygon(LPaintContext& context, const LGuiColor& ink, std::initializer_list<std::pair<float, float>> points)
{
    LGraphicsPath path;
    const std::pair<float, float>* previous = nullptr;
    for (const auto& p : points) {
        if (previous != nullptr)
            path.AddLine(previous->first, previous->second, p.first, p.second);
        previous = &p;
    }
    path.AddClose();
    LPaintSurface::FillPath(context, ink, path);
}

void PlayGlyph(LPaintContext& context, int cx, int cy, int r, const LGuiColor& ink)
{
    Polygon(context, ink, { { cx - r * 0.6f, cy - r * 1.f }, { cx + r * 1.f, float(cy) }, { cx - r * 0.6f, cy + r * 1.f } });
}

void PauseGlyph(LPaintContext& context, int cx, int cy, int r, const LGuiColor& ink)
{
    const int bar = std::max(r * 2 / 3, 2);
    LPaintSurface::FillRect(context, LGuiSolidBrush(ink), cx - r, cy - r, bar, 2 * r + 1);
    LPaintSurface::FillRect(context, LGuiSolidBrush(ink), cx + r - bar + 1, cy - r, bar, 2 * r + 1);
}

// A plus over a tray: the preset is kept.
void SaveGlyph(LPaintContext& context, int cx, int cy, const LGuiColor& ink)
{
    LPaintSurface::FillRect(context, LGuiSolidBrush(ink), cx - 5, cy - 1, 11, 3);
    LPaintSurface::FillRect(context, LGuiSolidBrush(ink), cx - 1, cy - 5, 3, 11);
}

// A cross: the preset goes.
void DeleteGlyph(LPaintContext& context, int cx, int cy, const LGuiColor& ink)
{
    Polygon(context, ink, { { cx - 5.f, cy - 3.f }, { cx - 3.f, cy - 5.f }, { cx + 5.f, cy + 3.f }, { cx + 3.f, cy + 5.f } });
    Polygon(context, ink, { { cx + 3.f, cy - 5.f }, { cx + 5.f, cy - 3.f }, { cx - 3.f, cy + 5.f }, { cx - 5.f, cy + 3.f } });
}

short RunAlert(const LWindow* parent, const char* text, const char* caption, short type, const char* first = "OK",
               const char* second = "")
{
    LAlert alert(parent, text, caption);
    alert.type = type;
    std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", first);
    std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", second);
    return alert._Run();
}

} // namespace

LEfAdvancedPreviewDialog::LEfAdvancedPreviewDialog(LSoundSource& playSource, LSoundSource& displaySource,
                                                   Player& player, const char* caption, bool fullReload)
    : mPlaySource(playSource), mDisplaySource(displaySource), rPlayer(player), mCaption(caption),
      bFullReload(fullReload)
{
}

LEfAdvancedPreviewDialog::~LEfAdvancedPreviewDialog()
{
    StopPreviewThread();
    TimerDestroy();
    InterWinMessageHandlerDestroy();
}

bool LEfAdvancedPreviewDialog::Open(LWindow* parent)
{
    return OpenBlankNonResizable(parent, kWidth / 2, 38);
}

int LEfAdvancedPreviewDialog::ScalePosition(int position, int oldLength, int newLength)
{
    if (oldLength <= 0 || oldLength == newLength)
        return position;
    return int(int64_t(newLength) * position / oldLength);
}

// ---- layout

void LEfAdvancedPreviewDialog::InitDialog()
{
    iPosition = 0;
    iLength = 0;
    bPresetsEnabled = bPresetsEnabled && GetPresetPDL() != 0;
    mPresets = LEffectUserPresets(GetEffectName());
    pPreviousNotify = rPlayer.notify;
    iPreviousNotifyValue = rPlayer.notifyValue;
    rPlayer.notify = this;
    rPlayer.notifyValue = 0;
    bPlayerTaken = true;
    CoolButtonContainerInit(*this);
    SetClientSizePixels(kWidth, 76);
    const int y0 = InitPreviewDialog();
    SetCaption(mCaption.c_str());
    for (int id : kMessages)
        HandleInterWinMessage(*this, id);

    const int w = kWidth;
    int y = y0 + 16;
    if (bPresetsEnabled) {
        const int a = kPresetButtonTextWidth + kGlyphRoom, b = kPresetButtonTextWidth + kGlyphRoom;
        const int o = w - (a + b + 58);
        _AddPaintControl(kIdSavePreset, o, y0 + 16, a + 16, 20, {});
        _AddPaintControl(kIdDeletePreset, o + a + 26, y0 + 16, b + 16, 20, {});
        CoolButtonInitUpDownCustomDraw(kIdSavePreset, kIdSavePreset, 0);
        CoolButtonInitUpDownCustomDraw(kIdDeletePreset, kIdDeletePreset, 0);
        y = y0 + 46;
        if (bShowPreview) {
            AddHLine(kIdLinePresets, -2, y0 + 46, w + 4);
            y = y0 + 62;
        }
    }
    if (bShowPreview) {
        _AddPaintControl(kIdPlay, 16, y, 38, 33, {});
        CoolButtonInitUpDownCustomDraw(kIdPlay, kIdPlay, 0);
        _AddPaintControl(kIdWave, 64, y, w - 80, 33, {});
        mWave.Init(*this, kIdWave);
        y += 49;
    }
    AddHLine(kIdLineBottom, -2, y, w + 4);
    AddHelpButton(16, y + 16);
    AddCancelButton(w - 226, y + 16, 100);
    AddOkButton("Apply", w - 116, y + 16, 100);
    SetClientSizePixels(w, y + 52);
    bInitialised = true;
    EnableControls();
    EvParameterChanged();
}

void LEfAdvancedPreviewDialog::DestroyDialog()
{
    StopPreviewThread();
    TimerReset(kReloadTimer);
    if (!bPlayerTaken)
        return;
    rPlayer.Stop();
    // The owner gets its player back as it was: its own tag included, by
    // which it tells its players apart.
    rPlayer.notify = pPreviousNotify;
    rPlayer.notifyValue = iPreviousNotifyValue;
    bPlayerTaken = false;
    bInitialised = false;
}

void LEfAdvancedPreviewDialog::EnableControls()
{
    if (bPresetsEnabled && bInitialised)
        EnableControl(kIdDeletePreset, PDLGetCurSel(GetPresetPDL()) >= GetNonUserPresetCount());
}

void LEfAdvancedPreviewDialog::Command(int id, int value)
{
    switch (id) {
    case kIdPlay: CmPlayPause(); break;
    case kIdSavePreset: CmSavePreset(); break;
    case kIdDeletePreset: CmRemovePreset(); break;
    default: LDialog::Command(id, value); return;
    }
    EnableControls();
}

void LEfAdvancedPreviewDialog::CmHelp()
{
    DisplayHelpPage("effects");
}

// ---- artwork

void LEfAdvancedPreviewDialog::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    int width = 0, height = 0;
    context.GetClientAreaDimensions(width, height);
    const bool down = IsCoolButtonDown(id), hot = IsCoolButtonHot(id);
    const bool enabled = id != kIdDeletePreset || !bPresetsEnabled ||
                         PDLGetCurSel(GetPresetPDL()) >= GetNonUserPresetCount();
    LPaintSurface::FillRect(context, LGuiSolidBrush(kFaceEdge), 0, 0, width, height);
    LPaintSurface::FillRect(context, LGuiSolidBrush(down ? kFaceDown : hot && enabled ? kFaceHot : kFace), 1, 1,
                            width - 2, height - 2);
    const int cy = height / 2;
    if (id == kIdPlay) {
        if (bShownPlaying)
            PauseGlyph(context, width / 2, cy, 7, kPauseInk);
        else
            PlayGlyph(context, width / 2, cy, 8, kPlayInk);
        return;
    }
    const bool save = id == kIdSavePreset;
    if (save)
        SaveGlyph(context, 12, cy, kSaveInk);
    else
        DeleteGlyph(context, 12, cy, enabled ? kDeleteInk : kDisabledInk);
    context.SelectFont(LGuiFont(LCoolButtonContainer::kCoolButtonFontPoints));
    context.SetTextColour(enabled ? kTextInk : kDisabledInk);
    LPaintSurface::_DrawText(context, save ? "Save Preset..." : "Delete Preset", kGlyphRoom + 2, 0,
                             width - kGlyphRoom - 4, height, kAlignCentreX, kAlignCentreY, kWrapNone, kTrimEllipsis,
                             true);
}

void LEfAdvancedPreviewDialog::ShowPlaying(bool playing)
{
    bShownPlaying = playing;
    if (bInitialised)
        SetCoolButtonDown(kIdPlay, false);
}

// ---- preview

LSoundSource LEfAdvancedPreviewDialog::OpenSourceLooped(LSoundSource& source)
{
    LSoundSource processed = OpenSource(source);
    if (!processed.Error() && processed.GetEndSample() >= kFewestLoopFrames)
        processed = LLoopSource().OpenSource(processed, 0, processed.GetEndSample());
    if (processed.GetStatus() == kStatusTooLong)
        RunAlert(this, kTooLongText, kTooLongCaption, LAlert::kStop);
    else if (processed.GetStatus() == kStatusNoMemory)
        RunAlert(this, kNoMemoryText, kNoMemoryCaption, LAlert::kCaution);
    return processed;
}

void LEfAdvancedPreviewDialog::EvParameterChanged()
{
    if (!bInitialised)
        return;
    TimerSet(kReloadTimer, kReloadDelayMs);
    if (rPlayer.IsRunning())
        SwapPlayingSource();
}

void LEfAdvancedPreviewDialog::SwapPlayingSource()
{
    // Everything is built before the lock; under it the new chain only takes
    // the old one's place and the queued audio is dropped.
    LSoundSource chain = OpenSourceLooped(mPlaySource);
    if (chain.Error()) {
        rPlayer.Stop();
        return;
    }
    const LSoundPlayerLimiterOpen limiter = gSoundPlayerLimiterOpen.load();
    if (chain.GetPeakCeiling() > kPeakCeiling16Bit && limiter)
        chain = limiter(chain, kPeakCeiling16Bit);
    rPlayer.LockOwner();
    chain.Seek(rPlayer.GetPlayer().GetSoundSource()->GetPositionSample());
    LSoundSource faded = rPlayer.GetCrossFade().OpenSource(chain);
    rPlayer.GetPlayer().SetSoundSource(faded);
    rPlayer.Resync(true);
    rPlayer.UnlockOwner();
}

void LEfAdvancedPreviewDialog::StartPlayer(LSoundSource& looped)
{
    looped.Seek(iPosition);
    rPlayer.Start(looped, 0);
    ShowPlaying(rPlayer.IsRunning());
}

void LEfAdvancedPreviewDialog::CmPlayPause()
{
    if (rPlayer.IsRunning()) {
        const int heard = rPlayer.GetPlayer().GetAudiblePosition();
        iPosition = iLength > 0 ? heard % iLength : heard;
        rPlayer.Stop();
        ShowPlaying(false);
        return;
    }
    LSoundSource looped = OpenSourceLooped(mPlaySource);
    if (looped.Error())
        return;
    const int length = OpenSource(mPlaySource).GetEndSample();
    iPosition = ScalePosition(iPosition, iLength, length);
    iLength = length;
    StartPlayer(looped);
}

void LEfAdvancedPreviewDialog::spntfTime(LSoundTime time, long)
{
    if (mThread.IsRunning())
        return;
    const int r = mDisplaySource.GetSampleRate();
    const int ms = time.GetMilliseconds();
    int frame = r * (ms / 1000) + r * (ms % 1000) / 1000;
    if (iLength > 0)
        frame %= iLength;
    mWave.SetCursorPosition(frame);
}

void LEfAdvancedPreviewDialog::spntfStop(long)
{
    ShowPlaying(false);
}

void LEfAdvancedPreviewDialog::EvInterWinMessage(int id, long, long b)
{
    if (id != LWaveControlPreview::kSeekMessage)
        return;
    const bool wasPlaying = rPlayer.IsRunning();
    if (wasPlaying)
        rPlayer.Stop();
    iPosition = int(b);
    mWave.SetCursorPosition(iPosition);
    if (!wasPlaying)
        return;
    LSoundSource looped = OpenSourceLooped(mPlaySource);
    if (!looped.Error())
        StartPlayer(looped);
}

// ---- the preview thread

void LEfAdvancedPreviewDialog::StopPreviewThread()
{
    mThread.StopThreadAndWait();
}

void LEfAdvancedPreviewDialog::EvTimer(int id)
{
    if (id != kReloadTimer || !bInitialised)
        return;
    StopPreviewThread();
    // The thread's own copy of the settings: the dialog may change them while it runs.
    mThreadProcessor = MakeProcessor();
    mThread.Start(LThread::kPriorityBackground);
}

void LEfAdvancedPreviewDialog::ReloadWave(LThread& thread)
{
    if (!bShowPreview || !mThreadProcessor)
        return;
    LSoundSource processed = mThreadProcessor(mDisplaySource);
    if (bFullReload) {
        if (thread.IsToStop())
            return;
        processed.Seek(0);
        mWave.Load(processed, thread);
        if (thread.IsToStop())
            return;
        processed.Seek(0);
        UpdatePreviewDisplays(processed, thread);
        return;
    }
    if (mWave.GetColumnCount() > 0 && !processed.Error())
        mWave.Rescale(processed.GetEndSample());
}

// ---- user presets

void LEfAdvancedPreviewDialog::EvUserPresetSelected()
{
    const int pdl = GetPresetPDL();
    char text[LEffectUserPresets::kNameBytes] = {};
    PDLGetText(pdl, PDLGetCurSel(pdl), text);
    LoadUserPreset(text);
}

void LEfAdvancedPreviewDialog::CmSavePreset()
{
    LUserPresetInputDialog input;
    if (!input.Open(*this))
        return;
    std::string problem;
    const std::string name = LEffectUserPresets::CheckName(input.GetName().c_str(), problem);
    if (name.empty()) {
        RunAlert(this, problem.c_str(), "Preset Name Not Allowed", LAlert::kStop);
        return;
    }
    mPresetName = name;
    if (AddUserPreset())
        SaveUserPreset();
}

bool LEfAdvancedPreviewDialog::AddUserPreset()
{
    const int pdl = GetPresetPDL();
    const int builtIn = GetNonUserPresetCount();
    // One way of comparing everywhere: the store's keys ignore case.
    int found = -1;
    char text[LEffectUserPresets::kNameBytes] = {};
    for (int i = 0, count = PDLGetCount(pdl); i < count && found < 0; ++i)
        if (PDLGetText(pdl, i, text) != nullptr && LEffectUserPresets::SameName(text, mPresetName))
            found = i;
    if (found >= 0 && found < builtIn) {
        char message[2 * LEffectUserPresets::kNameBytes];
        std::snprintf(message, sizeof message,
                      "You are not allowed to have a user preset name '%s' same as %s's given preset name",
                      mPresetName.c_str(), LProductName());
        RunAlert(this, message, LProductName(), LAlert::kStop);
        return false;
    }
    if (found >= 0) {
        char message[2 * LEffectUserPresets::kNameBytes];
        std::snprintf(message, sizeof message, "'%s'  already exists. Do you want to overwrite it?", mPresetName.c_str());
        if (RunAlert(this, message, "Preset Already Exists", LAlert::kNote, "Overwrite", "No") != 1)
            return false;
        PDLDeleteItem(pdl, found);
        DeleteUserPresetInfo(text);
    }
    if (PDLGetCount(pdl) <= builtIn && builtIn > 0)
        PDLAddSeparator(pdl, builtIn - 1);
    const int index = PDLAddString(pdl, mPresetName.c_str());
    PDLSetCurSel(pdl, index);
    mPresets.Append(mPresetName);
    return true;
}

bool LEfAdvancedPreviewDialog::DeleteUserPresetInfo(const std::string& name)
{
    return mPresets.Delete(name);
}

void LEfAdvancedPreviewDialog::LoadUserPresetNames()
{
    const std::vector<std::string> names = mPresets.Names();
    if (names.empty())
        return;
    const int pdl = GetPresetPDL();
    if (const int count = PDLGetCount(pdl); count > 0)
        PDLAddSeparator(pdl, count - 1);
    for (const std::string& name : names)
        PDLAddString(pdl, name.c_str());
}

void LEfAdvancedPreviewDialog::CmRemovePreset()
{
    const int pdl = GetPresetPDL();
    const int selected = PDLGetCurSel(pdl);
    if (selected < GetNonUserPresetCount()) {
        char message[LEffectUserPresets::kNameBytes];
        std::snprintf(message, sizeof message,
                      "You can't delete the %s Preset. You are only allowed to delete the user presets.", LProductName());
        RunAlert(this, message, "Delete Not Permitted", LAlert::kCaution);
        return;
    }
    char text[LEffectUserPresets::kNameBytes] = {};
    PDLGetText(pdl, selected, text);
    DeleteUserPresetInfo(text);
    PDLDeleteItem(pdl, selected);
    PDLSetCurSel(pdl, 0);
    mPresetName.clear();
}
