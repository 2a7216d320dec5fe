#pragma once

#include "LSoundProcess.h"

#include <vector>

// A compressor curve given by points (input dB, output dB) in ascending order of
// input, as the curve editor draws it.
class LSPDRCPointLine : public LSoundProcess {
public:
    struct Point {
        float inputDb;
        float outputDb;
    };
    static constexpr int kGrowthStep = 16;

    LSPDRCPointLine() { SetDefault(); }

    // The curve is drawn only; the audio passes unchanged.
    LSoundSource OpenSource(LSoundSource& upstream) override { return upstream; }

    // The 1:1 line through (-60, -60) and (0, 0), editor values reset.
    void SetDefault();
    // Places the point after the last point whose input is not above its own.
    void Insert(Point point);

    const std::vector<Point>& GetPoints() const { return points; }
    int GetEditorIndex() const { return editorIndex; }

private:
    std::vector<Point> points;
    // Values the curve editor keeps with the points.
    int editorIndex = -1;
    bool editorFlag = true;
    int editorValues[4] = {20, 500, 0, 20};
    bool editorFlags[3] = {};
};
