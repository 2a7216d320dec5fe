#pragma once
// What the deck panel needs of the stereo-pan curve dialog, which belongs to
// the effect editors: they implement it (with the preview player they play
// through), the main window hands it to DJDeckGUI::DisplayPanDialog.

#include "LList.h"
#include "LPanPoint.h"
#include "LSoundSource.h"

class LWindow;

class DJStereoPanDialog {
public:
    virtual ~DJStereoPanDialog() = default;
    // Runs the modal dialog over source (shown) and preview (heard), editing
    // points in place; true when the user confirms.
    virtual bool OpenAdvancedPanDialog(LWindow& owner, LSoundSource& source, LSoundSource& preview,
                                       LList<LPanPoint>& points) = 0;
};
