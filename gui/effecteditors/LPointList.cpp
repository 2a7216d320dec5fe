#include "L2DPointLine.h"

void LPointList::Validate()
{
    if (count > kMaxPoints - 1)
        count = kMaxPoints;
    uint16_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (points[i].x < previous)
            points[i].x = previous;
        previous = points[i].x;
    }
}

bool LPointList::operator==(const LPointList& other) const
{
    if (count != other.count)
        return false;
    const uint32_t n = std::min(count, kRoom);
    for (uint32_t i = 0; i < n; ++i)
        if (points[i].x != other.points[i].x || points[i].y != other.points[i].y)
            return false;
    return true;
}
