#pragma once

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;

template <typename T> struct LPointTemplate {
    T x{};
    T y{};
};

enum LGraphicsPathSegmentType : int32_t {
    kPathMoveTo = 0,
    kPathLineTo = 1,
    kPathBezier = 3,    // first control point, second control point, end point
    kPathPolyline = 0x11,
    kPathClose = 0x80,  // closes the current subpath, no points
};

class LGraphicsPathSegment {
public:
    explicit LGraphicsPathSegment(int32_t type) : iType(type) {}
    virtual ~LGraphicsPathSegment() = default;

    // Copies the points the type takes: one for moves and lines (true only
    // for count 1), whole triples for Béziers (true only for a multiple of
    // 3), all for polylines; nothing and false for no points or another type.
    bool SetPoints(const LPointTemplate<float>* points, uint32_t count);

    int32_t GetType() const { return iType; }
    const std::vector<LPointTemplate<float>>& GetPoints() const { return mPoints; }
    std::vector<LPointTemplate<float>>& Points() { return mPoints; }

private:
    int32_t iType;
    std::vector<LPointTemplate<float>> mPoints;
};

// A vector path in floating-point pixels, built from lines and elliptic arcs;
// segments are only ever appended.
class LGraphicsPath {
public:
    static constexpr double kArcPieceDegrees = 45.0;

    LGraphicsPath() = default;
    virtual ~LGraphicsPath() = default;
    LGraphicsPath(LGraphicsPath&&) noexcept = default;
    LGraphicsPath& operator=(LGraphicsPath&&) noexcept = default;

    // From the current point through p1 to p2 when started, else a new
    // subpath from p1 to p2.
    void AddLine(float x1, float y1, float x2, float y2);
    void AddLine(LPointTemplate<float> p1, LPointTemplate<float> p2) { AddLine(p1.x, p1.y, p2.x, p2.y); }
    // An arc of the ellipse inscribed in (x, y, w, h), angles in degrees
    // (positive towards +y), as Béziers of at most 45 degrees each; joined to
    // the current point by a line when started.
    void AddArc(float x, float y, float w, float h, float start, float sweep, float rotation = 0);
    // Ends the current subpath.
    void AddClose();
    // Appends a segment of the given type; null for a type that holds points
    // it was not given.
    LGraphicsPathSegment* AddSegment(int32_t type, const LPointTemplate<float>* points, uint32_t count);

    void Translate(float dx, float dy);
    void Scale(float sx, float sy);

    // Adds the path to the context's current path.
    void AddToContext(cairo_t* context) const;

    bool IsStarted() const { return bStarted; }
    size_t GetSegmentCount() const { return mSegments.size(); }
    const LGraphicsPathSegment& GetSegment(size_t index) const { return *mSegments[index]; }

private:
    bool bStarted = false;
    std::vector<std::unique_ptr<LGraphicsPathSegment>> mSegments;
};
