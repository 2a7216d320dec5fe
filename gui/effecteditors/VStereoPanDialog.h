#pragma once
// The stereo pan curve dialog as the deck panel opens it: each deck's curve
// (kept here, by the deck's pan point list, for the program's life) is edited
// in an LEfAdvancedPanDlg that previews through the given player, normally
// the console's main output player.

#include "DJStereoPanDialog.h"
#include "L2DPointLine.h"
#include "LEfAdvancedPreviewDialog.h"

#include <functional>
#include <map>

class LEfAdvancedPanDlg;

class VStereoPanDialog : public DJStereoPanDialog {
public:
    explicit VStereoPanDialog(LEfAdvancedPreviewDialog::Player& player) : rPlayer(player) { }

    bool OpenAdvancedPanDialog(LWindow& owner, LSoundSource& source, LSoundSource& preview,
                               LList<LPanPoint>& points) override;
    // The curve of the deck whose pan points these are (empty until its first dialog).
    LPointList& CurveOf(const LList<LPanPoint>& points);
    // Runs with each dialog before it opens (tests reach it so).
    std::function<void(LEfAdvancedPanDlg&)> onOpen;

private:
    LEfAdvancedPreviewDialog::Player& rPlayer;
    std::map<const LList<LPanPoint>*, LPointList> mCurves;
};
