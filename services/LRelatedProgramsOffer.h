#pragma once
// The offer of the maker's related programs: a check box per program that
// is not installed (at most four), "Select all", and OK installing the
// ticked ones through the related-programs wizard's install page; "Ask Me Later" brings the offer back
// four closes later, "No Thanks" and OK end it ("Settings"/"RelatedRuns").

#include "LDialog.h"

#include <vector>

class LRelatedProgramsRetry : public LDialog {
public:
    static constexpr int kIdIntro = 101, kIdSelectAll = 103, kIdNoThanks = 124, kIdLine = 125, kIdFirstBox = 310,
                         kIdFirstName = 330, kIdFirstDescription = 340, kMaxRows = 4;

    // Runs the offer with no parent; the programs installed.
    bool Open();

    void InitDialog() override;
    void EnableControls() override;
    void Command(int id, int value) override;
    bool CmOk() override;
    bool CmCancel() override;

    // Table rows offered, in order (index into kRelatedPrograms).
    std::vector<int> mOffered;
    bool bDeclined = false;
};

// The close-time step: counts the close and shows the offer when due.
void LRelatedProgramsOnMainWindowClose();
