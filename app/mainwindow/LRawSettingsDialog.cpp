#include "LRawSettingsDialog.h"

#include <cstdio>

#include "EventLoop.h"

namespace {

using Model = LRawSettingsDialogModel;

constexpr int kListLeft = 315;
constexpr int kListWidth = 297;
constexpr int kLabelLeft = 18;
constexpr int kLabelWidth = 296;
constexpr int kLabelHeight = 18;
constexpr int kRowTops[] = { 14, 44, 74 };
constexpr int kLineTop = 104;
constexpr int kLineWidth = 594;
constexpr int kButtonRowTop = 114;
constexpr int kButtonRowHeight = 36;
constexpr int kRestoreLeft = 188;
constexpr int kRestoreWidth = 198;
constexpr int kRestoreHeight = 20;
constexpr int kCancelLeft = 400;
constexpr int kOkLeft = 514;
constexpr int kButtonWidth = 100;
constexpr int kDefaultRateEntry = 6; // "44100"

} // namespace

void DlgGendlgRAWENCODE(LDialog& dialog, int x, int y, bool withButtons)
{
    const struct {
        int list;
        int label;
        const char* text;
    } rows[] = { { Model::kIdCodecList, Model::kIdCodecLabel, "Format:" },
                 { Model::kIdRateList, Model::kIdRateLabel, "Sample rate:" },
                 { Model::kIdChannelList, Model::kIdChannelLabel, "Channels:" } };
    for (int i = 0; i < 3; ++i) {
        dialog.AddPullDownList(rows[i].list, x + kListLeft, y + kRowTops[i], kListWidth, 0);
        dialog.AddStatic(rows[i].label, rows[i].text, x + kLabelLeft, y + kRowTops[i] + 2, kLabelWidth, kLabelHeight);
    }
    dialog.AddHLine(kNoControlId, x + kLabelLeft, y + kLineTop, kLineWidth);
    dialog.AddButton(Model::kIdRestoreDefaults, "Restore Defaults", false, x + kRestoreLeft, y + kButtonRowTop,
                     kRestoreWidth, kRestoreHeight);
    if (withButtons) {
        dialog.AddCancelButton(x + kCancelLeft, y + kButtonRowTop, kButtonWidth);
        dialog.AddOkButton(x + kOkLeft, y + kButtonRowTop, kButtonWidth);
    }
    dialog.LayoutOkCancelHelpSpecial(Model::kIdRestoreDefaults, x, y + kButtonRowTop, Model::kClientWidth,
                                     kButtonRowHeight);
}

LRawSettingsDialog::LRawSettingsDialog(LRawSettings& edited, const char* sectionName)
    : settings(edited), section(sectionName != nullptr ? sectionName : szDefaultRawAudioHeader), model(edited)
{
}

bool LRawSettingsDialog::Open(LWindow* parent)
{
    OpenGenData data;
    data.width = Model::kClientWidth;
    data.height = Model::kClientHeight;
    data.title = Model::kCaption;
    data.closeBox = false;
    data.builder = DlgGendlgRAWENCODE;
    bShown = false;
    return LDialog::Open(parent, data);
}

void LRawSettingsDialog::InitDialog()
{
    bShown = true;
    for (const char* name : szRawCodecNames)
        PDLAddString(Model::kIdCodecList, name);
    PDLSetNumeric(Model::kIdRateList);
    for (int i = 0; i < kStandardSampleRateCount; ++i)
        PDLAddString(Model::kIdRateList, szStandardSampleRatesList[i]);
    for (int i = 0; i < kStandardChannelCount; ++i)
        PDLAddString(Model::kIdChannelList, szStandardChannelList[i]);
    ShowModel();
}

void LRawSettingsDialog::ShowModel()
{
    PDLSetCurSel(Model::kIdCodecList, model.GetCodecSelection());
    // A stored rate that is not in the list is added and shown, so that OK
    // keeps it instead of quietly taking the first entry; one that is no
    // number at all shows the default.
    int rate = PDLFindString(Model::kIdRateList, model.GetRateText());
    if (rate < 0)
        rate = PDLAddString(Model::kIdRateList, model.GetRateText());
    PDLSetCurSel(Model::kIdRateList, rate >= 0 ? rate : kDefaultRateEntry);
    PDLSetCurSel(Model::kIdChannelList, model.GetChannelSelection());
}

void LRawSettingsDialog::ReadLists()
{
    model.SetCodecSelection(PDLGetCurSel(Model::kIdCodecList));
    char rate[kControlTextBytes] = "";
    PDLGetText(Model::kIdRateList, PDLGetCurSel(Model::kIdRateList), rate);
    model.SetRateText(rate);
    model.SetChannelSelection(PDLGetCurSel(Model::kIdChannelList));
}

bool LRawSettingsDialog::CmOk()
{
    ReadLists();
    if (!model.Ok(settings, section)) {
        PopupControlDataInvalid(Model::kIdRateList, Model::kRateRefused);
        return false;
    }
    return true;
}

void LRawSettingsDialog::Command(int id, int)
{
    if (id == Model::kIdRestoreDefaults) {
        model.RestoreDefaults();
        ShowModel();
    }
}

bool LRawSettingsDialogPrompt(void* window, LRawSettings& format, const char* section)
{
    // Dialogs belong to the main thread; a worker (and never the audio
    // thread) reads the file in the format it was given.
    if (!platform::EventLoop::Main().IsMainThread())
        return true;
    LRawSettingsDialog dialog(format, section);
    if (dialog.Open(static_cast<LWindow*>(window)))
        return true;
    // A window that could not be made is no cancel: the file is read in the
    // format given.
    return !dialog.WasShown();
}
