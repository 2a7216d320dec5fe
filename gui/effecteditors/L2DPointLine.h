#pragma once
// The point containers of the curve editors: L2DPointLine, a growable array
// of points kept in x order (pixel points of the point-line control), and
// LPointList, a fixed list of at most 64 small points (the curve windows).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

template <class T>
struct L2DPoint {
    T x {};
    T y {};
    bool operator==(const L2DPoint&) const = default;
};

template <class T>
class L2DPointLine {
public:
    using Point = L2DPoint<T>;

    explicit L2DPointLine(uint32_t growthStep = 16, uint32_t initialCapacity = 0) : growth(growthStep)
    {
        if (initialCapacity > 0) {
            items = std::make_unique<Point[]>(initialCapacity);
            capacity = initialCapacity;
        }
    }
    L2DPointLine(const L2DPointLine& other) { *this = other; }
    L2DPointLine& operator=(const L2DPointLine& other)
    {
        if (this == &other)
            return *this;
        growth = other.growth;
        count = other.count;
        capacity = other.capacity;
        items = capacity > 0 ? std::make_unique<Point[]>(capacity) : nullptr;
        std::copy(other.items.get(), other.items.get() + count, items.get());
        return *this;
    }

    uint32_t GetCount() const { return count; }
    uint32_t GetCapacity() const { return capacity; }
    uint32_t GetGrowthStep() const { return growth; }

    // Inserts after every point whose x is smaller or equal; grows a full
    // array by the growth step. The new point's index, or -1 when the array
    // is full and does not grow.
    long Insert(T x, T y)
    {
        if (count == capacity) {
            if (growth == 0)
                return -1;
            auto bigger = std::make_unique<Point[]>(capacity + growth);
            std::copy(items.get(), items.get() + count, bigger.get());
            items = std::move(bigger);
            capacity += growth;
        }
        uint32_t at = 0;
        while (at < count && items[at].x <= x)
            ++at;
        std::move_backward(items.get() + at, items.get() + count, items.get() + count + 1);
        items[at] = Point { x, y };
        ++count;
        return long(at);
    }
    void Remove(uint32_t index)
    {
        if (index >= count)
            return;
        std::move(items.get() + index + 1, items.get() + count, items.get() + index);
        --count;
    }
    void Clear() { count = 0; }

    // An index past the end reads the last point; a line without points
    // reads a default point.
    Point Get(uint32_t index) const
    {
        if (count == 0)
            return Point {};
        return items[std::min(index, count - 1)];
    }
    void Set(uint32_t index, Point point)
    {
        if (index < count)
            items[index] = point;
    }

private:
    uint32_t growth = 16;
    uint32_t count = 0;
    std::unique_ptr<Point[]> items;
    uint32_t capacity = 0;
};

// The curve windows' points in pixels, in x order; at most 64 in use.
struct LPointList {
    static constexpr uint32_t kMaxPoints = 64;
    static constexpr uint32_t kRoom = 254;
    static constexpr uint16_t kDefaultExtent = 255;

    struct Point {
        uint16_t x;
        uint16_t y;
    };

    uint32_t count;
    Point points[kRoom];
    uint16_t extentWidth;
    uint16_t extentHeight;

    // An empty list whose extent is the default.
    static LPointList Empty()
    {
        LPointList list;
        std::memset(&list, 0, sizeof list);
        list.extentWidth = kDefaultExtent;
        list.extentHeight = kDefaultExtent;
        return list;
    }

    // At most 64 points, each x at least the previous one's.
    void Validate();
    bool operator==(const LPointList& other) const;
};
