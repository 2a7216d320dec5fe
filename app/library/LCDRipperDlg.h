#pragma once
// "Load Audio CD Track(s)": the user picks a drive (or an image listed as
// one), sees the disc's audio tracks, titled by a CDDB lookup when online
// lookups are on, selects tracks and presses Load, which rips each selected
// track into a cut list. Main thread only.

#include "LCDDBInfo.h"
#include "LCutListAudio.h"
#include "LDialog.h"
#include "LListViewHandlers.h"

#include <string>
#include <vector>

class LCDRipperDlg : public LDialog, public LListViewSorter {
public:
    static constexpr int kWidthPixels = 540;
    static constexpr int kHeightPixels = 454;
    static constexpr const char* kCaption = "Load Audio CD Track(s)";
    static constexpr int kIdDriveGroup = 101;
    static constexpr int kIdDrives = 103;
    static constexpr int kIdRefresh = 104;
    static constexpr int kIdTrackGroup = 105;
    static constexpr int kIdTracks = 106;
    static constexpr int kIdLookupGroup = 107;
    static constexpr int kIdLookup = 108;
    static constexpr int kIdService = 110;
    static constexpr int kIdServiceLabel = 111;
    static constexpr int kIdHTTP = 112;
    static constexpr int kHelpPage = 1281;

    LCDRipperDlg(std::vector<LCutListAudio>& lists, std::vector<std::string>& titles);
    ~LCDRipperDlg() override;

    // Modal over parent; true when closed by Load with every selected track ripped.
    bool Open(LWindow* parent);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void CmHelp() override;
    void EnableControls() override;
    void Command(int id, int value) override;

    const LCDDBInfo& GetDisc() const { return disc; }

private:
    void UpdateDrive();
    void CDDriveChanged();
    void ShowError(const char* text);

    LCDDBInfo disc;
    std::vector<LCutListAudio>& lists;
    std::vector<std::string>& titles;
    // The disc whose tracks are listed: its drive and table of contents
    // (whole, since small discs can share a disc id).
    bool listed = false;
    unsigned char listedDrive = 0;
    std::vector<int32_t> listedTable;
};

void DlgGendlgCDRIPPER(LDialog& dialog, int x, int y, bool withButtons);

// A record's table of contents as it tells one disc from another: each
// track's start (data tracks negated) and the sector after the last track.
std::vector<int32_t> LCDTableOf(const LCDDBInfo& info);
