#pragma once

#include "LList.h"

// One point of a pan envelope: a frame of the track and a pan from -100 (left) to
// +100 (right); values outside that range count as its ends.
struct LPanPoint {
    LPanPoint* next = nullptr;  // link of LList
    int position = 0;
    signed char pan = 0;

    LPanPoint() = default;
    LPanPoint(int framePosition, signed char panValue) : position(framePosition), pan(panValue) {}
};

// Appends a copy of every point of from to to, in order.
inline void LPanPointsCopy(LList<LPanPoint>& to, const LList<LPanPoint>& from)
{
    for (const LPanPoint* point = from.GetFirst(); point; point = point->next)
        to.Append(new LPanPoint(point->position, point->pan));
}
