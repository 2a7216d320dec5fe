#include "LSuiteLists.h"

#include "LGuiBrush.h"
#include "LGuiPen.h"

#include <algorithm>

namespace {

constexpr int kTop = 6;
constexpr int kScrollBar = 16;

uint8_t Clamp8(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

LGuiFont SystemFont(int delta, bool bold, bool italic)
{
    LGuiFont font(LGuiFont::GetSystemFontSize() + delta, bold, false, italic);
    font.MakeReadable();
    return font;
}

void DrawButton(LPaintContext& context, const LSuiteButton& button, LGuiColor base, const char* label)
{
    const LSuiteRect& r = button.area;
    if (r.bottom - r.top < 1)
        return;
    // Channels hold the 8-bit value in their high byte.
    int red = base.red >> 8, green = base.green >> 8, blue = base.blue >> 8;
    if (button.pressed) {
        red -= 10, green -= 40, blue -= 30;
    } else if (button.highlighted) {
        red += 30, green += 30, blue += 30;
    }
    const LGuiColor top = LGuiColor::FromRGB(Clamp8(static_cast<int>(Clamp8(red) * 1.05)),
                                             Clamp8(static_cast<int>(Clamp8(green) * 1.05)),
                                             Clamp8(static_cast<int>(Clamp8(blue) * 1.05)));
    const LGuiColor bottom = LGuiColor::FromRGB(Clamp8(static_cast<int>(Clamp8(red) * 0.87)),
                                                Clamp8(static_cast<int>(Clamp8(green) * 0.87)),
                                                Clamp8(static_cast<int>(Clamp8(blue) * 0.87)));
    LPaintSurface::_FillRectGradient(context, top, bottom, true, r.left, r.top, r.right - r.left, r.bottom - r.top);
    LGuiPen pen;
    pen.mColour = button.pressed ? LSuiteColours::kButtonFramePressed : LSuiteColours::kButtonFrame;
    LPaintSurface::ApplyPen(context, pen);
    context.SetAntiAlias(false);
    LPaintSurface::StrokeRect(context, static_cast<float>(r.left), static_cast<float>(r.top),
                              static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top));
    context.SetAntiAlias(true);
    context.SetTextColour(LGuiColor::FromRGB(255, 255, 255));
    LPaintSurface::DrawText(context, label, r.left, r.top, r.right - r.left, r.bottom - r.top, kAlignCentreX,
                            kAlignCentreY, kWrapNone, kTrimNone);
}

} // namespace

bool LProductsWindow::Init(LWindow& window, int id, LSuiteListOwner& owner, int visibleWidth, int visibleHeight)
{
    pOwner = &owner;
    iVisibleWidth = visibleWidth;
    iVisibleHeight = visibleHeight;
    return LPaintControlPrePaintScrollable::Init(window, id);
}

void LProductsWindow::PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly)
{
    const LGuiFont titleFont = SystemFont(4, true, false);
    const LGuiFont titleFontHighlighted = SystemFont(4, true, true);
    const LGuiFont descriptionFont = SystemFont(0, false, false);
    const LGuiFont labelFont = SystemFont(2, false, false);

    // Measure at the full width first; a list taller than its place loses
    // the scroll bar's width.
    auto layout = [&](int w) {
        int y = kTop;
        for (std::size_t i = 0; i < list.Entries().size(); ++i) {
            LSuiteEntry& e = list.Entries()[i];
            int tw = 0, th = 0, dw = 0, dh = 0;
            context.SelectFont(static_cast<int>(i) == iHighlighted ? titleFontHighlighted : titleFont);
            LPaintSurface::_MeasureText(context, e.program->title, w, tw, th);
            context.SelectFont(descriptionFont);
            LPaintSurface::_MeasureText(context, e.program->description, std::max(1, w - 111), dw, dh);
            const int h = LSuiteEntryHeight(th, dh);
            e.area = LSuiteRect{10, y, w + 10, y + h};
            const bool pressed = e.button.pressed, highlighted = e.button.highlighted;
            e.button.area = LSuiteButtonRect(w, y, h);
            e.button.pressed = pressed;
            e.button.highlighted = highlighted;
            y += h;
        }
        return y;
    };
    int w = iVisibleWidth;
    int contentHeight = layout(w);
    if (contentHeight > iVisibleHeight) {
        w = iVisibleWidth - kScrollBar;
        contentHeight = layout(w);
    }
    height = std::max(contentHeight, iVisibleHeight);
    width = iVisibleWidth - (contentHeight > iVisibleHeight ? kScrollBar : 0);
    if (measureOnly)
        return;

    FillRect(context, LGuiSolidBrush(LSuiteColours::kBackground), 0, 0, width, height);
    for (std::size_t i = 0; i < list.Entries().size(); ++i) {
        LSuiteEntry& e = list.Entries()[i];
        const bool highlighted = static_cast<int>(i) == iHighlighted;
        int tw = 0, th = 0;
        context.SelectFont(highlighted ? titleFontHighlighted : titleFont);
        LPaintSurface::_MeasureText(context, e.program->title, w, tw, th);
        context.SetTextColour(highlighted ? LSuiteColours::kHighlight : LSuiteColours::kTitle);
        DrawText(context, e.program->title, 10, e.area.top, w, th, kAlignLeft, kAlignTop, kWrapNone, kTrimEllipsis);
        context.SelectFont(descriptionFont);
        context.SetTextColour(LSuiteColours::kText);
        DrawText(context, e.program->description, 10, e.area.top + th + 1, std::max(1, w - 111),
                 e.area.bottom - e.area.top - th - 1, kAlignLeft, kAlignTop, kWrapAtWidth, kTrimNone);
        context.SelectFont(labelFont);
        DrawButton(context, e.button, e.installed ? LSuiteColours::kButtonInstalled : LSuiteColours::kButtonNotInstalled,
                   e.installed ? "Run It Now" : "Try It Now");
    }
}

void LProductsWindow::EvMouseMove(int x, int y)
{
    int found = -1;
    bool changed = false;
    for (std::size_t i = 0; i < list.Entries().size(); ++i) {
        LSuiteEntry& e = list.Entries()[i];
        const bool was = e.button.highlighted;
        e.button.highlighted = false;
        if (e.area.ContainsStrictly(x, y)) {
            found = static_cast<int>(i);
            e.button.highlighted = e.button.area.ContainsStrictly(x, y);
        }
        changed = changed || was != e.button.highlighted;
        if (found < 0)
            e.button.pressed = e.button.pressed && e.button.highlighted;
    }
    if (found != iHighlighted || changed) {
        iHighlighted = found;
        LPaintControl::Update();
    }
}

void LProductsWindow::EvLButtonDown(int x, int y)
{
    for (LSuiteEntry& e : list.Entries())
        e.button.pressed = false;
    for (LSuiteEntry& e : list.Entries()) {
        if (y < e.area.top || y > e.area.bottom)
            continue;
        if (e.button.area.ContainsStrictly(x, y)) {
            e.button.pressed = true;
            LPaintControl::Update();
        } else if (x > e.area.left && x < e.area.right) {
            pOwner->SuiteOpenProgramPage(*e.program);
        }
        return;
    }
}

void LProductsWindow::EvLButtonUp(int x, int y)
{
    for (LSuiteEntry& e : list.Entries()) {
        if (!e.button.pressed)
            continue;
        e.button.pressed = false;
        LPaintControl::Update();
        // Released outside the button: no run, like any push button.
        if (e.button.area.ContainsStrictly(x, y))
            pOwner->SuiteRunProgram(*e.program);
        return;
    }
}

void LProductsWindow::EvRButtonDown(int x, int y)
{
    for (std::size_t i = 0; i < list.Entries().size(); ++i) {
        LSuiteEntry& e = list.Entries()[i];
        e.button.pressed = false;
        if (y >= e.area.top && y <= e.area.bottom && e.button.area.ContainsStrictly(x, y)) {
            iHighlighted = static_cast<int>(i);
            pOwner->SuiteContextMenu();
            return;
        }
    }
}

void LProductsWindow::EvMouseOut()
{
    iHighlighted = -1;
    for (LSuiteEntry& e : list.Entries())
        e.button.pressed = e.button.highlighted = false;
    LPaintControl::Update();
}

bool LPopularTopicsWindow::Init(LWindow& window, int id, LSuiteListOwner& owner)
{
    pOwner = &owner;
    return LPaintControl::Init(window, id);
}

void LPopularTopicsWindow::Prepaint(LPaintContext& context)
{
    const int width = GetWidth(), height = GetHeight();
    FillRect(context, LGuiSolidBrush(LSuiteColours::kBackground), 0, 0, width, height);
    LGuiPen pen;
    pen.mColour = LSuiteColours::kFrame;
    ApplyPen(context, pen);
    context.SetAntiAlias(false);
    StrokeRect(context, 0, 0, static_cast<float>(width - 1), static_cast<float>(height - 1));
    context.SetAntiAlias(true);

    const LGuiFont heading = SystemFont(0, true, false);
    const LGuiFont taskFont = SystemFont(-2, false, false);
    const LGuiFont taskFontItalic = SystemFont(-2, false, true);
    context.SelectFont(heading);
    context.SetTextColour(LSuiteColours::kText);
    int hw = 0, hh = 0;
    _MeasureText(context, "Featured Tasks", 0, hw, hh);
    DrawText(context, "Featured Tasks", 10, 2, width - 20, hh, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
    int y = 2 + hh + 6;
    for (LSuiteEntry& e : list.Entries()) {
        for (LSuiteTask& t : e.tasks) {
            const char* text = t.topic != nullptr ? t.topic->task : t.program->title;
            const bool highlighted = &t == pHighlighted;
            FillRect(context, LGuiSolidBrush(LSuiteColours::kHighlight), 18, y + 4, 5, 5);
            context.SelectFont(highlighted ? taskFontItalic : taskFont);
            context.SetTextColour(highlighted ? LSuiteColours::kHighlight : LSuiteColours::kTitle);
            int tw = 0, th = 0;
            _MeasureText(context, text, 0, tw, th);
            DrawText(context, text, 30, y, tw + 4, th, kAlignLeft, kAlignTop, kWrapNone, kTrimNone);
            context.SelectFont(taskFontItalic);
            context.SetTextColour(LSuiteColours::kHighlight);
            DrawText(context, "Try It Now", 50 + tw, y, std::max(1, width - 50 - tw), th, kAlignLeft, kAlignTop,
                     kWrapNone, kTrimEllipsis);
            t.area = LSuiteRect{30, y, width, y + th};
            y += th + 6;
        }
    }
}

const LSuiteTask* LPopularTopicsWindow::TaskAt(int x, int y) const
{
    for (const LSuiteEntry& e : list.Entries())
        for (const LSuiteTask& t : e.tasks)
            if (t.area.ContainsStrictly(x, y))
                return &t;
    return nullptr;
}

void LPopularTopicsWindow::EvMouseMove(int x, int y)
{
    const LSuiteTask* task = TaskAt(x, y);
    if (task != pHighlighted) {
        pHighlighted = task;
        Update();
    }
}

void LPopularTopicsWindow::EvLButtonDown(int x, int y)
{
    if (const LSuiteTask* task = TaskAt(x, y))
        pOwner->SuiteRunProgram(*task->program);
}

void LPopularTopicsWindow::EvRButtonDown(int x, int y)
{
    if (const LSuiteTask* task = TaskAt(x, y)) {
        pHighlighted = task;
        pOwner->SuiteContextMenu();
    }
}

void LPopularTopicsWindow::EvMouseOut()
{
    if (pHighlighted != nullptr) {
        pHighlighted = nullptr;
        Update();
    }
}
