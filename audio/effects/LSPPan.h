#pragma once

#include "LPanPoint.h"
#include "LSoundProcess.h"

// The pan envelope of a deck: moves a stereo track between the speakers along a
// list of points. Keeps its own copy of the points.
class LSPPan : public LSoundProcess {
public:
    explicit LSPPan(const LList<LPanPoint>& points);

    // A new stage with its own copy of the points; later changes do not reach it.
    LSoundSource OpenSource(LSoundSource& upstream) override;

    const LList<LPanPoint>& GetPoints() const { return points; }

private:
    LList<LPanPoint> points;
};
