#pragma once
// The product-suite window's two painted lists: the scrolling product list
// (title, description and a run button per program) and the "Featured
// Tasks" strip. Both paint the entries of an LSuiteEntryList and hand every
// action to their owner.

#include "LPaintControlPrePaintScrollable.h"
#include "LSuiteCatalog.h"

class LSuiteListOwner {
public:
    virtual ~LSuiteListOwner() = default;
    virtual void SuiteRunProgram(const LSuiteProgram& program) = 0;
    virtual void SuiteOpenProgramPage(const LSuiteProgram& program) = 0;
    virtual void SuiteContextMenu() = 0;
};

class LProductsWindow : public LPaintControlPrePaintScrollable {
public:
    // visibleWidth and visibleHeight: the list's place in the window.
    bool Init(LWindow& window, int id, LSuiteListOwner& owner, int visibleWidth, int visibleHeight);
    void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) override;

    // Content coordinates.
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseOut() override;

    LSuiteEntryList list;
    // The entry under the pointer, or -1.
    int iHighlighted = -1;

private:
    LSuiteListOwner* pOwner = nullptr;
    int iVisibleWidth = 0, iVisibleHeight = 0;
};

class LPopularTopicsWindow : public LPaintControlPrePaint {
public:
    bool Init(LWindow& window, int id, LSuiteListOwner& owner);
    void Prepaint(LPaintContext& context) override;

    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseOut() override;

    LSuiteEntryList list;
    // The task under the pointer, or null.
    const LSuiteTask* pHighlighted = nullptr;

private:
    const LSuiteTask* TaskAt(int x, int y) const;
    LSuiteListOwner* pOwner = nullptr;
};

// The colours of the lists in the program's dark theme.
namespace LSuiteColours {
constexpr LGuiColor kBackground = LGuiColor::FromRGB(30, 32, 36);
constexpr LGuiColor kFrame = LGuiColor::FromRGB(90, 94, 104);
constexpr LGuiColor kTitle = LGuiColor::FromRGB(120, 170, 255);
constexpr LGuiColor kText = LGuiColor::FromRGB(214, 216, 222);
constexpr LGuiColor kHighlight = LGuiColor::FromRGB(120, 210, 100);
constexpr LGuiColor kButtonNotInstalled = LGuiColor::FromRGB(83, 215, 92);
constexpr LGuiColor kButtonInstalled = LGuiColor::FromRGB(83, 215, 192);
constexpr LGuiColor kButtonFrame = LGuiColor::FromRGB(129, 130, 135);
constexpr LGuiColor kButtonFramePressed = LGuiColor::FromRGB(209, 209, 209);
} // namespace LSuiteColours
