#include "LCDRipperDlg.h"

#include "LAlert.h"
#include "LCDDBLookup.h"
#include "LCDRip.h"
#include "LControlFlags.h"
#include "LListView.h"
#include "LProgressDialog.h"
#include "LStringLongTemplate.h"
#include "LUserSetting.h"

#include <cstdio>
#include <cstdlib>

namespace {

const LVColDynamicGlobal kTrackColumns[] = {
    { "Track", 9, 0, false },
    { "Name", 20, 0, true },
    { "Duration", 10, 0, false },
    { nullptr, -1, -1, false },
};

const char* const kSection = "Settings";

bool SettingIsOn(const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSection, name, "", value);
    return std::string(value) != "0";
}

bool SettingIsSet(const char* name)
{
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSection, name, "", value);
    return std::string(value) == "1";
}

} // namespace

std::vector<int32_t> LCDTableOf(const LCDDBInfo& info)
{
    std::vector<int32_t> table;
    for (const LCDDBInfoTrack& t : info.tracks)
        table.push_back(t.audio ? t.start : -1 - t.start);
    if (!info.tracks.empty())
        table.push_back(info.tracks.back().end + 1);
    return table;
}

void DlgGendlgCDRIPPER(LDialog& dialog, int x, int y, bool withButtons)
{
    using D = LCDRipperDlg;
    dialog.AddGroup(D::kIdDriveGroup, "CD-ROM Drive", LGroupBoxFlags {}, x + 18, y + 14, 504, 62);
    dialog.AddPullDownList(D::kIdDrives, x + 30, y + 41, 351, 0);
    dialog.AddButton(D::kIdRefresh, "Refresh", false, x + 387, y + 40, 108, 20);
    dialog.AddGroup(D::kIdTrackGroup, "Select Track(s)", LGroupBoxFlags {}, x + 18, y + 86, 504, 200);
    dialog.AddList(D::kIdTracks, x + 30, y + 112, 478, 160, LListFlags { 1, 0, 0, 0, 0 });
    dialog.AddGroup(D::kIdLookupGroup, "Track Information Automatic Discovery", LGroupBoxFlags {}, x + 18, y + 296,
                    504, 112);
    dialog.AddCheckBox(D::kIdLookup, "Perform online track name lookups", x + 30, y + 322, 478, 20);
    dialog.AddPullDownList(D::kIdService, x + 297, y + 348, 211, 0);
    dialog.AddStatic(D::kIdServiceLabel, "Service:", x + 57, y + 350, 239, 18);
    dialog.AddCheckBox(D::kIdHTTP, "Connect using HTTP", x + 57, y + 378, 451, 20);
    if (withButtons) {
        dialog.AddHelpButton(x + 18, y + 418);
        dialog.AddCancelButton(x + 308, y + 418, 100);
        dialog.AddOkButton(x + 422, y + 418, 100);
    }
}

LCDRipperDlg::LCDRipperDlg(std::vector<LCutListAudio>& cutLists, std::vector<std::string>& trackTitles)
    : lists(cutLists), titles(trackTitles)
{
}

LCDRipperDlg::~LCDRipperDlg() = default;

bool LCDRipperDlg::Open(LWindow* parent)
{
    LDialog::OpenGenData data;
    data.width = kWidthPixels;
    data.height = kHeightPixels;
    data.title = kCaption;
    data.builder = DlgGendlgCDRIPPER;
    return LDialog::Open(parent, data);
}

void LCDRipperDlg::InitDialog()
{
    SetCaption(kCaption);
    LVInit(kIdTracks, kTrackColumns, nullptr);
    LVSorterInit(*this, kIdTracks);
    // Listing a disc with the box ticked sends its table of contents to a
    // public server: it starts unticked until the user has ticked it.
    SetCheck(kIdLookup, SettingIsSet("bUseCDDB"));
    PDLAddString(kIdService, "Use FreeDB");
    PDLAddString(kIdService, "Use MusicBrainz");
    PDLSetCurSel(kIdService, SettingIsOn("bUseMusicBrainz") ? 1 : 0);
    SetCheck(kIdHTTP, SettingIsOn("bUseCDLookupHTTP"));
    SetButtonText(kIdOk, "Load");
    UpdateDrive();
}

void LCDRipperDlg::DestroyDialog()
{
    LVDestroy(kIdTracks);
    char value[16];
    std::snprintf(value, sizeof value, "%d", PDLGetCurSel(kIdDrives));
    LUserSettingSetString(kSection, "Drive", value);
}

void LCDRipperDlg::ShowError(const char* text)
{
    LAlert alert(this, text, kCaption);
    alert.type = LAlert::kStop;
    alert._Run();
}

void LCDRipperDlg::UpdateDrive()
{
    PDLClear(kIdDrives);
    ProcessFindBurners drives;
    LProcessDialog<ProcessFindBurners> job("Loading CD Drives", drives);
    job.Open(this);
    if (job.result != kProcessDone) {
        if (job.result == kProcessFailed)
            ShowError("Error Loading CD Drives");
        LVClear(kIdTracks);
        listed = false;
        EnableControls();
        return;
    }
    if (drives.count == 0) {
        ShowError("No CD-ROM drives have been detected. If you do have a CD-ROM drive installed, but see this "
                  "message, please read the Help topic relating to Loading CD Tracks.");
        PostCommand(kIdCancel);
        LVClear(kIdTracks);
        listed = false;
        EnableControls();
        return;
    }
    for (unsigned char i = 0; i < drives.count; ++i) {
        // Named from the scan's own list: listing again here would open
        // every drive on the main thread once per row.
        char media[260], line[800];
        GetMediaTypeString(drives.media[i], media);
        std::snprintf(line, sizeof line, "%s %s (%s)", drives.name[i].c_str(), drives.vendor[i].c_str(), media);
        PDLAddString(kIdDrives, line);
    }
    char value[kSettingValueBytes];
    _LUserSettingGetString(kSection, "Drive", "", value);
    const long wanted = value[0] ? std::strtol(value, nullptr, 10) : 0;
    PDLSetCurSel(kIdDrives, wanted < 0 || wanted >= drives.count ? 0 : int(wanted));
    CDDriveChanged();
}

void LCDRipperDlg::CDDriveChanged()
{
    LVClear(kIdTracks);
    listed = false;
    const int drive = PDLGetCurSel(kIdDrives);
    if (drive < 0) {
        EnableControls();
        return;
    }
    disc = LCDDBInfo();
    disc.drive = static_cast<unsigned char>(drive);
    disc.lookupOnline = GetCheck(kIdLookup);
    disc.useHTTP = GetCheck(kIdHTTP);
    disc.useMusicBrainz = GetCheck(kIdLookup) && PDLGetCurSel(kIdService) == 1;
    LProcessDialog<LCDDBInfo> job("Loading Track(s)", disc);
    job.Open(this);
    if (disc.trackCount > 0 && !disc.tracks.empty()) {
        listed = true;
        listedDrive = disc.drive;
        listedTable = LCDTableOf(disc);
    }
    for (const LCDDBInfoTrack& t : disc.tracks) {
        if (!t.audio)
            continue;
        char number[16], length[32];
        std::snprintf(number, sizeof number, "%i", t.number);
        std::snprintf(length, sizeof length, "%d:%.2d", t.seconds / 60, t.seconds % 60);
        LVAddRow(kIdTracks, number, t.title.c_str(), length, nullptr);
    }
    EnableControls();
}

void LCDRipperDlg::Command(int id, int)
{
    if (id == kIdDrives)
        CDDriveChanged();
    else if (id == kIdRefresh)
        UpdateDrive();
}

void LCDRipperDlg::EnableControls()
{
    const bool lookup = GetCheck(kIdLookup);
    EnableControl(kIdService, lookup);
    EnableControl(kIdServiceLabel, lookup);
    EnableControl(kIdHTTP, lookup);
    EnableControl(kIdOk, LVGetCount(kIdTracks) > 0);
}

void LCDRipperDlg::CmHelp()
{
    char page[16];
    std::snprintf(page, sizeof page, "%d", kHelpPage);
    DisplayHelpPage(page);
}

bool LCDRipperDlg::CmOk()
{
    // The disc in the drive now, by its table of contents.
    const int drive = PDLGetCurSel(kIdDrives);
    LCDDBInfo now;
    now.drive = static_cast<unsigned char>(drive < 0 ? 0 : drive);
    const char* message = nullptr;
    if (drive >= 0) {
        LProcessDialog<LCDDBInfo> job("Loading Track(s)", now);
        job.Open(this);
        if (job.result == kProcessStopped)
            return false;
        if (job.result != kProcessDone || now.trackCount == 0)
            message = "The DVD/CD drive is empty";
        else if (!listed || listedDrive != now.drive || LCDTableOf(now) != listedTable)
            message = "A different CD is in the drive. Please press Refresh to update the track list";
    } else {
        message = "The DVD/CD drive is empty";
    }
    if (message) {
        ShowError(message);
        LVClear(kIdTracks);
        listed = false;
        EnableControls();
        return false;
    }
    if (drive >= kCDMaxDrives)
        return false;
    CDDriveEntry source;
    if (!LCDDriveByNumber(static_cast<unsigned char>(drive), source))
        return false;

    std::vector<int> rows;
    const int count = LVGetCount(kIdTracks);
    for (int r = 0; r < count; ++r)
        if (LVGetSel(kIdTracks, r))
            rows.push_back(r);
    if (rows.empty()) {
        LVSelectAll(kIdTracks);
        for (int r = 0; r < count; ++r)
            rows.push_back(r);
    }
    if (rows.empty())
        return false;
    LUserSettingSetString(kSection, "bUseCDDB", GetCheck(kIdLookup) ? "1" : "0");
    LUserSettingSetString(kSection, "bUseMusicBrainz", PDLGetCurSel(kIdService) == 1 ? "1" : "0");
    LUserSettingSetString(kSection, "bUseCDLookupHTTP", GetCheck(kIdHTTP) ? "1" : "0");
    lists.resize(rows.size());
    titles.resize(rows.size());
    std::shared_ptr<CDAudioReader> reader;  // the disc, opened once for all rows
    for (size_t j = 0; j < rows.size(); ++j) {
        // The row names its disc track in its first column: with a data track
        // before the audio, row and track index differ.
        char text[kSettingValueBytes];
        LVGetColumnString(kIdTracks, rows[j], 0, text);
        const int number = std::atoi(text);
        const LCDDBInfoTrack* track = nullptr;
        for (const LCDDBInfoTrack& t : disc.tracks)
            if (t.number == number && t.audio)
                track = &t;
        if (!track)
            return false;
        lists[j] = LCutListAudio();
        lists[j].trackNumber = static_cast<unsigned char>(number);
        LCDROMRipTrack rip;
        rip.drive = static_cast<unsigned char>(drive);
        rip.trackIndex = static_cast<unsigned char>(number - 1);
        rip.start = track->start;
        rip.end = track->end;
        rip.source = source;
        rip.sink = lists[j].OpenSink(44100, 2, "");
        rip.reader = reader;
        LProcessDialog<LCDROMRipTrack> job("Loading Clip", rip);
        job.Open(this);
        reader = rip.reader;
        if (job.result != kProcessDone) {
            rip.sink.Close();
            return false;
        }
        LStringLongTemplate<char> title;
        LVGetColumnString(kIdTracks, rows[j], 1, title);
        titles[j] = title.c_str();
        rip.sink.Close();  // completes cut list j
    }
    return true;
}
