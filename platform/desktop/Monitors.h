#pragma once
// The display's monitors in global screen pixels (GDK), in the display's own
// order. Main thread only.

#include <vector>

namespace platform {

struct MonitorBounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Monitors {
public:
    // False without a display. primary is the index of the primary monitor,
    // 0 when the display names none.
    static bool List(std::vector<MonitorBounds>& out, int& primary);
};

} // namespace platform
