#pragma once

#include "LSoundProcess.h"

#include <vector>

// The point-line compressor's type id (stored in chain files) and the editor
// kind that draws its curve.
constexpr LSoundProcessType kSoundProcessTypeDRCPointLine = 23;
constexpr int kEditorTypeCompressorCurve = 5;

// A compressor curve given by points (input dB, output dB) in ascending order of
// input, as the curve editor draws it. Chains keep it (type 23), the curve
// editor edits it (editor type 5), and the sound is compressed by it.
class LSPDRCPointLine : public LSoundProcess {
public:
    struct Point {
        float inputDb;
        float outputDb;
    };
    static constexpr int kGrowthStep = 16;
    static constexpr std::uint16_t kPresetChunkId = 4097;
    static constexpr std::uint16_t kPointContainerId = 8192;
    static constexpr std::uint16_t kInputChunkId = 4098;
    static constexpr std::uint16_t kOutputChunkId = 4099;

    LSPDRCPointLine() { SetDefault(); }

    // Compresses by the curve as the simple compressor does (20 ms blocks
    // measured by their mean square, the gain moved at the attack and
    // release speeds); a curve that changes nothing passes the upstream on.
    LSoundSource OpenSource(LSoundSource& upstream) override;
    int GetAttackMs() const { return editorValues[0]; }
    int GetReleaseMs() const { return editorValues[1]; }
    LSoundProcessType GetSoundProcessType() const override { return kSoundProcessTypeDRCPointLine; }
    LSoundProcess* GetNewCopy() const override;
    int GetEditorType() const override { return kEditorTypeCompressorCurve; }
    // The editor's preset list position is kept; the curve is the editor's.
    void SetPreset(int index) override { editorIndex = index; }
    int GetIndexInPreset() const override { return editorIndex; }

    void SaveToSDF(LSoundProcessWriter& writer) const override;
    // Points that are not finite are left out; a file without points keeps
    // the default line.
    void LoadFromSDF(LSoundProcessReader& reader, LSoundProcessChunks& chunks) override;

    // The 1:1 line through (-60, -60) and (0, 0), editor values reset.
    void SetDefault();
    // Places the point after the last point whose input is not above its own.
    void Insert(Point point);
    void Clear() { points.clear(); }

    const std::vector<Point>& GetPoints() const { return points; }
    int GetEditorIndex() const { return editorIndex; }

private:
    void LoadPoint(LSoundProcessReader& reader, LSoundProcessChunk& container, std::vector<Point>& loaded);

    std::vector<Point> points;
    // Values the curve editor keeps with the points.
    int editorIndex = -1;
    bool editorFlag = true;
    int editorValues[4] = {20, 500, 0, 20};
    bool editorFlags[3] = {};
};
