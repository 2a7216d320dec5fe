#include "VStereoPanDialog.h"

#include "LEfAdvancedPanDlg.h"

LPointList& VStereoPanDialog::CurveOf(const LList<LPanPoint>& points)
{
    return mCurves.try_emplace(&points, LPointList::Empty()).first->second;
}

bool VStereoPanDialog::OpenAdvancedPanDialog(LWindow& owner, LSoundSource& source, LSoundSource& preview,
                                             LList<LPanPoint>& points)
{
    // The shown copy draws the waveform, the heard one plays.
    LEfAdvancedPanDlg dialog(preview, source, rPlayer, points, CurveOf(points));
    dialog.ShowPreview(true);
    if (onOpen)
        onOpen(dialog);
    return dialog.Open(&owner);
}
