#pragma once

#include "LSoundProcess.h"
#include "LSoundTime.h"

// Settings of the granular speed stage (LSRCSpeed): a speed (negative plays
// backwards) that may glide to a target over a ramp time.
class LSPSpeed : public LSoundProcess {
public:
    LSPSpeed(double speedFactor = 1.0, double target = 1.0, LSoundTime ramp = LSoundTime(0), bool flag = true)
        : speed(speedFactor), targetSpeed(target), rampTime(ramp), positionsInOutput(flag)
    {
    }

    LSoundSource OpenSource(LSoundSource& upstream) override;

    double speed;
    double targetSpeed;
    LSoundTime rampTime;
    bool positionsInOutput;
};
