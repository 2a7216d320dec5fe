#pragma once

#include "LPanPoint.h"
#include "LSoundProcessBase.h"

// Constant-power pan along an envelope: left x cos(theta), right x sin(theta), with
// theta following the envelope at the upstream's position.
class LSRCPan : public LSoundProcessBase {
public:
    LSRCPan(LSoundSource& upstream, const LList<LPanPoint>& points);

    // Feeder thread: in place, no allocation. The segment is chosen once per call
    // from the position where the call starts.
    void Read(int* buffer, int frames) override;

    // The angle at the upstream position and its change per frame; false when the
    // audio passes unchanged (no points).
    bool GetAngle(int position, double& theta, double& slope) const;

private:
    LList<LPanPoint> points;
};
