#pragma once
// The Playing page of the preferences: the waveform's flashing near the end
// of a track, the beat grid, the playing-deck warnings and the library's
// "Feed To" column.

#include "LPropertySheet.h"

class LPlayingPage : public LPropertyPage {
public:
    static constexpr int kIdDisplayGroup = 21601, kIdFlash = 21602, kIdFlashLabel = 21604, kIdFlashTime = 21605,
                         kIdFlashUnit = 21607, kIdBeatGrid = 21608, kIdWarningGroup = 21609,
                         kIdWarnLoading = 21610, kIdWarnDeleting = 21611, kIdAutoPlayGroup = 21612,
                         kIdFeedTo = 21613;
    static constexpr int kFlashMin = 1, kFlashMax = 120, kFlashDefault = 15;

    void InitDialog() override;
    bool CmOk() override;
    void CmHelp() override { DisplayHelpPage("playingsetup"); }
    void EnableControls() override;
    void Command(int id, int value) override;
};

void DlgGendlgPLAYINGSETUP(LDialog& dialog, int x, int y, bool withButtons);
