/*
 * Builds the About window, whose tabs show the product page, the licence terms and the credits;
 * one read-only edit control serves both text pages. InitDialog creates the controls, fixes the
 * window's placement, gathers the texts and removes tabs that have nothing to show. From then on
 * TabViewUpdate picks the page from the selected tab's caption and resizes the window around a
 * fixed top and centre line. The aboutPageShown flag records which kind of page is up, so that
 * activation can reapply it.
 */
#include "LAboutBox.h"

#include "LAppIcon.h"
#include "LLicenseTermsAndCredits.h"
#include "LMakerServices.h"
#include "LProduct.h"
#include "LThirdPartyComponents.h"
#include "LXMLSetting.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The components without terms of their own, registered at start-up as the
// other modules register theirs.
const bool kComponentsRegistered = (LInstallLicenseTermsAndCredits(LThirdPartyComponentsTerms(), nullptr), true);

constexpr const char* kLinkText = "Vorn Web Page";
// The three captions also act as keys: TabViewUpdate compares the selected tab's text with them,
// because positions shift when tabs are removed.
constexpr const char* kTabAbout = "About";
constexpr const char* kTabTerms = "License Terms";
constexpr const char* kTabCredits = "Credits";
constexpr const char* kDistributorSection = "Distributor";
constexpr const char* kDefaultDistributor = "ORV Software";
constexpr const char* kProductPage = "dj/index.html";
constexpr int kIconSize = 64;
constexpr int kLinkCentre = 182;
constexpr int kTabTop = 0;
constexpr int kTabLeft = 10;
constexpr int kCloseWidthPixels = 100;
constexpr int kCloseHeightPixels = 34;

// The program's own licence, as COPYING states it.
constexpr const char* kLicenseAgreement =
    "Vorn DJ - GNU General Public License, version 3 or later (GPL-3.0-or-later)\r\n\r\n"
    "Vorn DJ is free software: you can redistribute it and/or modify it under the terms of the "
    "GNU General Public License as published by the Free Software Foundation, either version 3 "
    "of the License, or (at your option) any later version.\r\n\r\n"
    "Vorn DJ is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without "
    "even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the "
    "GNU General Public License for more details.\r\n\r\n"
    "The licence's full text is in /usr/share/common-licenses/GPL-3 on Debian systems, and at "
    "https://www.gnu.org/licenses/gpl-3.0.html.\r\n\r\n"
    "The components listed below are distributed under their own licences, whose terms follow.";

} // namespace

bool LAboutBox::Open(LWindow* parent)
{
    return OpenModeless(parent, kAboutWidth, kAboutHeight);
}

std::string LAboutBox::GetDistributorName()
{
    char name[260];
    _LSharedSettingGetString(kDistributorSection, "Name", kDefaultDistributor, name);
    return name;
}

std::string LAboutBox::GetDistributorURL()
{
    std::string fallback;
    char host[260];
    if (LMakerServiceGetHost(LMakerService::WebSite, host)) {
        // Joined as they are, with no slash added between host and page.
        fallback = std::string(host) + kProductPage;
        // Stored without its scheme, as the distributors give theirs.
        const size_t scheme = fallback.find("://");
        // For an "http" scheme the find gives 4, so 4 + 3 = 7 characters go and the host and path
        // remain.
        if (scheme != std::string::npos)
            fallback.erase(0, scheme + 3);
    }
    char url[260];
    _LSharedSettingGetString(kDistributorSection, "URL", fallback.c_str(), url);
    std::string address = url;
    // Neither a setting nor a host was found: an empty result is returned rather than a bare
    // scheme.
    if (address.empty())
        return address;
    if (!LMakerIsWebAddress(address.c_str()))
        address = "http://" + address;
    return address;
}

// Gives a centre line instead of a left edge because the two page sizes differ in width. With a
// text page 500 high, a work area 900 high at y 30 puts the top at 30 + 200 = 230; one only 400
// high puts it at 30.
void LAboutBox::ComputePlacement(const LWorkArea& workArea, int& windowTop, int& windowCentre)
{
    // Centred for the tall text page; a work area lower than the window keeps
    // the title bar on it rather than above the screen.
    windowTop = workArea.y + std::max(0, (workArea.height - kTextHeight) / 2);
    windowCentre = workArea.x + workArea.width / 2;
}

void LAboutBox::InitDialog()
{
    // The tab view first: the page's controls are drawn over it.
    AddTabControl(kIdTabs, kTabLeft, kTabTop, kAboutWidth - 2 * kTabLeft, kAboutHeight - kButtonRowHeight);
    // The null entry marks the end of the list for TABInit.
    const char* captions[] = {kTabAbout, kTabTerms, kTabCredits, nullptr};
    TABInit(kIdTabs, captions);
    HandleTABSelChange(kIdTabs, kIdTabs);
    AddBitmap(kIdIcon, (kAboutWidth - kIconSize) / 2, 36, kIconSize, kIconSize);
    LAppIconSetImage(FindControl(kIdIcon), kIconSize);

    // y starts at 36 + 64 + 10 = 110; the steps below then put the version at 138, the distributor
    // at 156 and the link at 184 - 3 = 181.
    int y = 36 + kIconSize + 10;
    const LStaticFlags centred{0, 1};
    AddStatic(kIdName, LProductName(), centred, 0, y, kAboutWidth, 24);
    SetControlFontStyle(kIdName, nullptr, 19, true, false, false, false, 0, 0, 0);
    y += 28;
    std::string version = std::string("Version ") + LProductVersion();
    AddStatic(kIdVersion, version.c_str(), centred, 0, y, kAboutWidth, 18);
    y += 18;
    std::string distributor = "Distributed by " + GetDistributorName();
    AddStatic(kIdDistributor, distributor.c_str(), centred, 0, y, kAboutWidth, 18);
    y += 28;
    const std::string url = GetDistributorURL();
    AddHyperLinkWithStyle(kIdLink, kLinkText, url.c_str(), 1, 0, y - 3, kAboutWidth, kLinkHeightPixels);
    // The link is created at full width because its text can be measured only once the control
    // exists, then narrowed to fit. A text 96 pixels wide gives 104, so its left edge is 182 - 52
    // = 130.
    const int linkWidth = std::min(kAboutWidth, MeasureTextWidth(kIdLink) + 8);
    MoveControlPixels(kIdLink, kLinkCentre - linkWidth / 2, y - 3, linkWidth, kLinkHeightPixels);

    // Position and size are provisional; SwitchToTextPage sets the real ones before the control is
    // shown.
    AddEditReadOnly(kIdText, 20, 40, kTextWidth - 40, 30);
    ShowControl(kIdText, false);
    AddCancelButton("Close", 0, 0, kCloseWidthPixels);
    PlaceTabsAndClose(kAboutWidth, kAboutHeight);

    // Has to come before TabViewUpdate, which moves the window by top and centre.
    ComputePlacement(area = LWindowPrimaryWorkArea(), top, centre);

    terms = kLicenseAgreement;
    credits = "";
    LGetLicenseTermsAndCredits(terms, credits);
    // Position 2 is "Credits", 1 "License Terms" while both are there.
    if (credits.c_str()[0] == '\0')
        TABRemoveTab(kIdTabs, 2);
    // Tabs are removed from the highest position down: taking out 2 leaves 1 in place, whereas the
    // other order would move "Credits" to 1.
    if (terms.c_str()[0] == '\0')
        TABRemoveTab(kIdTabs, 1);
    if (TABGetCount(kIdTabs) == 1)
        TABRemoveTab(kIdTabs, 0);

    SetText(kIdText, terms.c_str());
    SetCaption((std::string("About ") + LProductName()).c_str());
    // Comes last, as it relies on the final set of tabs, both texts and the placement.
    TabViewUpdate();
}

void LAboutBox::Command(int id, int)
{
    if (id == kIdTabs)
        TabViewUpdate();
}

void LAboutBox::EvActivate()
{
    // Only reapplies the visibility that belongs to the current page; the page and the window's
    // size stay as they are.
    ShowOrHideAboutPage();
}

void LAboutBox::TabViewUpdate()
{
    char caption[kControlTextBytes];
    const int selected = TABGetCurSel(kIdTabs);
    TABGetText(kIdTabs, selected, caption);
    if (std::strcmp(caption, kTabTerms) == 0) {
        ShowText(terms);
    } else if (std::strcmp(caption, kTabCredits) == 0) {
        ShowText(credits);
    } else {
        SwitchToAboutPage();
    }
}

void LAboutBox::ShowText(const LStringLongTemplate<char>& text)
{
    // The edit control is shared by both text pages, so its content is replaced before the page is
    // shown.
    SetText(kIdText, text.c_str());
    SwitchToTextPage();
}

void LAboutBox::PlaceWindow(int width, int height)
{
    // The top stays put and the width spreads evenly about the centre: with centre 960, a width of
    // 400 starts at 760 and one of 600 at 660.
    MoveWindowPixels(centre - width / 2, top, width, height);
}

void LAboutBox::PlaceTabsAndClose(int width, int height)
{
    MoveControlPixels(kIdTabs, kTabLeft, kTabTop, width - 2 * kTabLeft, height - kButtonRowHeight);
    // The button keeps the tab view's right margin, so in a window 500 wide it starts at 500 - 10
    // - 100 = 390, and it is centred vertically in the button row.
    MoveControlPixels(kIdCancel, width - kTabLeft - kCloseWidthPixels,
                      height - kButtonRowHeight + (kButtonRowHeight - kCloseHeightPixels) / 2,
                      kCloseWidthPixels, kCloseHeightPixels);
}

void LAboutBox::SwitchToAboutPage()
{
    ShowControl(kIdText, false);
    PlaceTabsAndClose(kAboutWidth, kAboutHeight);
    // Set before ShowOrHideAboutPage, which reads it.
    aboutPageShown = true;
    ShowOrHideAboutPage();
    PlaceWindow(kAboutWidth, kAboutHeight);
}

void LAboutBox::SwitchToTextPage()
{
    PlaceWindow(kTextWidth, kTextHeight);
    PlaceTabsAndClose(kTextWidth, kTextHeight);
    // Leaves 20 pixels on either side. From a top of 40, subtracting 50 from the height ends the
    // text 10 pixels above the button row.
    MoveControlPixels(kIdText, 20, 40, kTextWidth - 40, kTextHeight - kButtonRowHeight - 50);
    aboutPageShown = false;
    ShowOrHideAboutPage();
    ShowControl(kIdText, true);
}

void LAboutBox::ShowOrHideAboutPage()
{
    // The tab view and the close button are not in the list because they belong to every page; the
    // text control is switched by the callers, since it shows when these are hidden.
    for (int id : {kIdIcon, kIdName, kIdVersion, kIdDistributor, kIdLink})
        ShowControl(id, aboutPageShown);
}
