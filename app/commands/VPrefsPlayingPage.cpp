/*
 * Lays out the Playing page and moves its settings between the stored preferences and the
 * controls. DlgGendlgPLAYINGSETUP creates the controls that InitDialog then fills, Command calls
 * EnableControls when the flash box changes, and CmOk checks the flash time and stores the
 * settings. The check comes before the first store, so a refused page leaves the stored
 * preferences as they were.
 */
#include "VPrefsPlayingPage.h"

#include "VPreferences.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kFlashKey = "FlashWaveform";
constexpr const char* kFlashTimeKey = "FlashWaveformTime";
constexpr const char* kBeatGridKey = "ShowBeatGrid";
// Stored in the opposite sense to the box on the page: a ticked "Warn when..." box writes false
// here. InitDialog and CmOk each apply the negation, so a change to one needs the same change to
// the other.
constexpr const char* kNotWarnLoadingKey = "NotWarnWhilePlaying";
constexpr const char* kNotWarnDeletingKey = "NotWarnWhileDeleting";
constexpr const char* kFeedToKey = "FeedTo";
constexpr const char* kTooShortFormat = "The flash time can not be less than %d second.";
constexpr const char* kTooLongFormat = "The flash time can not be more than %d seconds.";

} // namespace

void DlgGendlgPLAYINGSETUP(LDialog& d, int x, int y, bool)
{
    const LGroupBoxFlags group;
    const LStaticFlags plain;
    const int left = x + 18, inner = x + 34;
    d.AddGroup(LPlayingPage::kIdDisplayGroup, "Display Settings", group, left, y + 8, 702, 110);
    d.AddCheckBox(LPlayingPage::kIdFlash, "Flash waveform when nearing end of track", inner, y + 32, 500, 20);
    d.AddStatic(LPlayingPage::kIdFlashLabel, "Time remaining on deck when flashing begins:", plain, inner + 20,
                y + 62, 330);
    d.AddInputUpDown(LPlayingPage::kIdFlashTime, LInputFlags {}, inner + 360, y + 58, 80);
    d.AddStatic(LPlayingPage::kIdFlashUnit, "Seconds", plain, inner + 450, y + 62, 80);
    d.AddCheckBox(LPlayingPage::kIdBeatGrid, "Show beat grid", inner, y + 90, 500, 20);
    d.AddGroup(LPlayingPage::kIdWarningGroup, "Deck Warning", group, left, y + 128, 702, 82);
    d.AddCheckBox(LPlayingPage::kIdWarnLoading,
                  "Warn when loading a new track into a deck in which a track is currently playing.", inner, y + 152,
                  670, 20);
    d.AddCheckBox(LPlayingPage::kIdWarnDeleting, "Warn when deleting a track which is currently playing.", inner,
                  y + 180, 670, 20);
    d.AddGroup(LPlayingPage::kIdAutoPlayGroup, "Auto Play", group, left, y + 220, 702, 60);
    d.AddCheckBox(LPlayingPage::kIdFeedTo, "Show Feed To column to specify which deck a track is loaded to.", inner,
                  y + 246, 670, 20);
}

void LPlayingPage::InitDialog()
{
    SetCheck(kIdFlash, VPrefs::OnUnlessZero(kFlashKey));
    UDInit(kIdFlashTime, kFlashMin, kFlashMax, 1);
    UDSetInt(kIdFlashTime, int(VPrefs::GetInt(kFlashTimeKey, kFlashDefault)));
    SetCheck(kIdBeatGrid, VPrefs::OnUnlessZero(kBeatGridKey));
    SetCheck(kIdWarnLoading, !VPrefs::OnWhenSet(kNotWarnLoadingKey));
    SetCheck(kIdWarnDeleting, !VPrefs::OnWhenSet(kNotWarnDeletingKey));
    SetCheck(kIdFeedTo, VPrefs::OnWhenSet(kFeedToKey));
}

void LPlayingPage::EnableControls()
{
    const bool flashing = GetCheck(kIdFlash);
    // The flash time takes two ids, 21605 and 21606, which are switched together. The header names
    // no control with the second one, and a new control must not take it.
    for (int id : { kIdFlashTime, kIdFlashTime + 1 })
        EnableControl(id, flashing);
}

void LPlayingPage::Command(int id, int)
{
    if (id == kIdFlash)
        EnableControls();
}

bool LPlayingPage::CmOk()
{
    // Checked with flashing off too.
    const long seconds = std::lround(UDGetDoubleUnclamped(kIdFlashTime));
    // The typed number is rounded before the test, so 0.5 becomes 1 and passes, 0.4 becomes 0 and
    // is refused, and 120.4 is kept as 120. The value is read unclamped so that one out of range
    // is reported instead of quietly altered.
    if (seconds < kFlashMin || seconds > kFlashMax) {
        char text[128];
        std::snprintf(text, sizeof text, seconds < kFlashMin ? kTooShortFormat : kTooLongFormat,
                      seconds < kFlashMin ? kFlashMin : kFlashMax);
        PopupControlDataInvalid(kIdFlashTime + 1, text);
        return false;
    }
    VPrefs::SetBool(kFlashKey, GetCheck(kIdFlash));
    VPrefs::SetBool(kBeatGridKey, GetCheck(kIdBeatGrid));
    VPrefs::SetInt(kFlashTimeKey, seconds);
    VPrefs::SetBool(kNotWarnLoadingKey, !GetCheck(kIdWarnLoading));
    VPrefs::SetBool(kNotWarnDeletingKey, !GetCheck(kIdWarnDeleting));
    VPrefs::SetBool(kFeedToKey, GetCheck(kIdFeedTo));
    return true;
}
