#pragma once
// A shown window holding one drawing area (id 4096) for the curve controls,
// with the pointer gestures the tests drive them by.

#include "EffectWindowSupport.h"
#include "LSPEqPointLine.h"

#include <utility>
#include <vector>

struct CurveArea {
    static constexpr int kId = 4096;
    EffectOwner owner;
    GtkWidget* area = nullptr;

    // Opens the window with a W x H area at (10, 10) listening to 67 and 102.
    bool Open(int width, int height)
    {
        if (!BringUpGui() || !owner.CreateResizableModelessWindow(width + 20, height + 20))
            return false;
        owner.Listen(67);
        owner.Listen(102);
        area = AddArea(owner, kId, 10, 10, width, height);
        return true;
    }
    bool Show() { return ShowAndWait(owner, area); }

    // The pointer comes in first, as on a real display (a press on a
    // control the pointer has not entered only enters it).
    void Press(int x, int y, guint button = 1)
    {
        SendCrossing(area, GDK_ENTER_NOTIFY, x, y);
        SendButton(area, GDK_BUTTON_PRESS, button, x, y);
    }
    void Release(int x, int y, guint button = 1) { SendButton(area, GDK_BUTTON_RELEASE, button, x, y); }
    void Move(int x, int y, guint state = 0) { SendMotion(area, x, y, state); }
    void Click(int x, int y, guint button = 1)
    {
        Press(x, y, button);
        Release(x, y, button);
    }
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        Press(fromX, fromY);
        Move(toX, toY, GDK_BUTTON1_MASK);
        Release(toX, toY);
    }
    int Count(int id) const
    {
        return int(std::count_if(owner.messages.begin(), owner.messages.end(),
                                 [id](const EffectOwner::Message& m) { return m.id == id; }));
    }
    // The last message id carried, or {-1, 0, 0}.
    EffectOwner::Message Last(int id) const
    {
        for (auto it = owner.messages.rbegin(); it != owner.messages.rend(); ++it)
            if (it->id == id)
                return *it;
        return { -1, 0, 0 };
    }
    // The area drawn now, for pixel probes (freed by the caller).
    cairo_surface_t* Render()
    {
        Drain();
        return RenderWidget(area);
    }
};

inline bool NearColour(uint32_t pixel, int r, int g, int b, int tolerance = 12)
{
    const int pr = int((pixel >> 16) & 0xFF), pg = int((pixel >> 8) & 0xFF), pb = int(pixel & 0xFF);
    return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

// A visual EQ's points as (frequency, gain) pairs, and back.
using EqPoints = std::vector<std::pair<float, float>>;
inline EqPoints PointsOf(const LSPEqPointLine& settings)
{
    EqPoints out;
    for (const auto& p : settings.GetPoints())
        out.emplace_back(p.frequency, p.gain);
    return out;
}
inline void SetCurve(LSPEqPointLine& settings, const EqPoints& points)
{
    settings.Clear();
    for (auto [f, g] : points)
        settings.Insert({ f, g });
}
