#pragma once

#include "LSoundProcessBase.h"

#include <cstdint>

// The pass of a source by the listener: the upstream is played through a
// variable-rate stage driven by GetRatiosCallback (the pitch), and Read scales
// each frame by the distance when the envelope is on. Positions, the end and
// seeks are those of the variable-rate stage, in output frames.
class LSRCDoppler : public LSoundProcessBase {
public:
    static constexpr double kSecondsPerMetreOfSound = 0.0029127981066812306;  // 1 / 343.3125

    // velocity (m/s) is held within 0..1000 km/h, so the rate stays above 0;
    // distance (m) is at least 1, so the closest frame is defined.
    LSRCDoppler(LSoundSource& upstream, double velocity, unsigned short horizontalPercent,
                unsigned short distanceMetres, bool envelope);

    // Feeder thread: in place, no allocation.
    void Read(int* buffer, int frames) override;

    // The rate of output frame k; data is the stage. Runs on the feeder thread.
    static double GetRatiosCallback(int k, double inputPosition, void* data);
    double RatioAt(std::int64_t frame) const;
    double LevelAt(std::int64_t frame) const;

    std::int64_t GetClosestFrame() const { return closestFrame; }
    double GetDistance() const { return distance; }
    double GetVelocity() const { return velocity; }

private:
    // Metres from the closest point at a frame.
    double MetresAt(std::int64_t frame) const;

    std::int64_t closestFrame;
    double velocity;
    bool envelope;
    double distance;
};
