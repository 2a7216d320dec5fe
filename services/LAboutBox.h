#pragma once
// The About box: a modeless window with the tabs "About" (icon, name,
// version, distributor and a link to its page), "License Terms" (the
// program's licence agreement, then every registered component text) and
// "Credits"; a tab without text is removed, and so is a lone tab. A Close
// button under the tabs and Escape close it, as any dialog. The
// distributor comes from the shared settings "Distributor"/"Name" and "URL".
// Main thread only.

#include "LModeless.h"
#include "LStringLongTemplate.h"
#include "LWindowGeometry.h"

#include <string>

class LAboutBox : public LModelessDialog {
public:
    static constexpr int kIdIcon = 101;
    static constexpr int kIdName = 102;
    static constexpr int kIdVersion = 103;
    static constexpr int kIdDistributor = 104;
    static constexpr int kIdLink = 107;
    static constexpr int kIdTabs = 108;
    static constexpr int kIdText = 110;

    static constexpr int kAboutWidth = 340;
    static constexpr int kAboutHeight = 280;
    static constexpr int kTextWidth = 500;
    static constexpr int kTextHeight = 600;
    // The row under the tabs that holds the Close button.
    static constexpr int kButtonRowHeight = 44;

    LAboutBox() = default;
    ~LAboutBox() override = default;

    // Opens the window over parent, or brings an open one forward; the texts
    // are read afresh at each opening.
    bool Open(LWindow* parent);

    void InitDialog() override;
    void Command(int id, int value) override;
    void EvActivate() override;

    void TabViewUpdate();
    void SwitchToAboutPage();
    void SwitchToTextPage();
    void ShowOrHideAboutPage();

    const LStringLongTemplate<char>& GetTermsText() const { return terms; }
    const LStringLongTemplate<char>& GetCreditsText() const { return credits; }
    bool IsAboutPageShown() const { return aboutPageShown; }
    int GetTop() const { return top; }

    // Where a window of the text page's height sits on area: its top
    // (centred, never above the area) and the area's horizontal centre.
    static void ComputePlacement(const LWorkArea& area, int& top, int& centre);
    // The distributor's page; "http://" is put in front of an address
    // without a scheme.
    static std::string GetDistributorURL();
    static std::string GetDistributorName();

private:
    void ShowText(const LStringLongTemplate<char>& text);
    void PlaceWindow(int width, int height);
    // The tabs above the button row, the Close button at its right end.
    void PlaceTabsAndClose(int width, int height);

    LStringLongTemplate<char> terms;
    LStringLongTemplate<char> credits;
    bool aboutPageShown = true;
    LWorkArea area;
    int top = 0;
    int centre = 0;
};
