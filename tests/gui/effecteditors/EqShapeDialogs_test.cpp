// The EQ shape dialogs: defaults on empty settings, each shape's own keys,
// field ranges holding stored values, "Update Graph" and "Reset Defaults"
// stored at once and announced with message 69, Cancel keeping an update.
#include "EqDisplayTestSupport.h"
#include "EqShapeDialogs.h"
#include "LUserSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Stored(const char* section, const char* key)
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString(section, key, "", text);
    return text;
}

class EqShapeDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        ForgetShapeDialogValues();
        ASSERT_TRUE(owner.Open(200, 100));
        owner.Listen(69);
    }
    // The values the dialog's fields show.
    template <class T>
    static std::vector<int> Shown(T& dialog, std::initializer_list<int> ids)
    {
        std::vector<int> out;
        for (int id : ids)
            out.push_back(dialog.UDGetInt(id));
        return out;
    }
    EffectOwner owner;
};

TEST_F(EqShapeDialogs, FirstOpeningsShowTheDefaults)
{
    LEQShapeDialogs dialogs;
    std::vector<int> band, notch, pass, shelf;
    std::string label, caption;
    AnswerDialog<LEQBandPassDlg>([&](LEQBandPassDlg& d) {
        band = Shown(d, { 102, 105, 109, 112 });
        char text[LWindow::kControlTextBytes] = "";
        d.GetText(LEQBandPassDlg::kAmplitudeLabelId, text, sizeof text);
        label = text;
        SaveWindowPicture(d, "EqShapeDialogBandPass");
    }, kCmdCancel, &caption);
    dialogs.Open(kEqPresetBandPass, "Band Pass Options", owner);
    AnswerDialog<LEQNotchDlg>([&](LEQNotchDlg& d) { notch = Shown(d, { 101, 104 }); }, kCmdCancel);
    dialogs.Open(kEqPresetNotch, "Notch Options", owner);
    AnswerDialog<LEQHighPassDlg>([&](LEQHighPassDlg& d) { pass = Shown(d, { 102, 105 }); }, kCmdCancel);
    dialogs.Open(kEqPresetLowPass, "Low Pass Options", owner);
    AnswerDialog<LEQHighShelfDlg>([&](LEQHighShelfDlg& d) {
        shelf = Shown(d, { 101, 104, 107 });
        SaveWindowPicture(d, "EqShapeDialogHighShelf");
    }, kCmdCancel);
    dialogs.Open(kEqPresetHighShelf, "High Pass Shelf Options", owner);

    EXPECT_EQ(band, (std::vector<int> { 8000, 12000, 1000, 20 }));
    EXPECT_EQ(label, "Amplitude (dB):");
    EXPECT_EQ(caption, "Band Pass Options");
    EXPECT_EQ(notch, (std::vector<int> { 9750, 10250 }));
    EXPECT_EQ(pass, (std::vector<int> { 4000, 1000 }));
    EXPECT_EQ(shelf, (std::vector<int> { 4000, 1000, 20 }));
    EXPECT_EQ(CountMessages(owner, 69), 0) << "Cancel without an update tells nothing";
    EXPECT_EQ(Stored("LEQBandPassDlg", "BandPassAmp"), "");
}

TEST_F(EqShapeDialogs, EachBandShapeKeepsItsOwnKeysAndBoostIsHeldTo20)
{
    LUserSettingSetString("LEQBandPassDlg", "BoostAmp", "60");
    LUserSettingSetString("LEQBandPassDlg", "BandStopFrequencyStart", "25000x");
    struct Case {
        int shape;
        const char* prefix;
        std::vector<int> shown;
    } cases[] = {
        { kEqPresetBandPass, "BandPass", { 8000, 12000, 1000, 20 } },
        { kEqPresetBandStop, "BandStop", { 20000, 12000, 1000, 20 } },  // 25000 held to the range
        { kEqPresetBoost, "Boost", { 8000, 12000, 1000, 20 } },         // 60 held to 20
    };
    LEQBandPassDlg dialog;
    for (const Case& c : cases) {
        std::vector<int> shown;
        AnswerDialog<LEQBandPassDlg>([&](LEQBandPassDlg& d) {
            shown = Shown(d, { 102, 105, 109, 112 });
            d.UDSetInt(LEQBandPassDlg::kSlopeId, 500 + c.shape);
        }, kCmdOk);
        dialog.Init(c.shape, "Options");
        EXPECT_TRUE(dialog.Open(owner));
        EXPECT_EQ(shown, c.shown) << c.prefix;
        EXPECT_EQ(Stored("LEQBandPassDlg", (std::string(c.prefix) + "Slope").c_str()), std::to_string(500 + c.shape));
        EXPECT_EQ(Stored("LEQBandPassDlg", (std::string(c.prefix) + "Amp").c_str()), "20") << "the held value is stored";
    }
    EXPECT_EQ(CountMessages(owner, 69), 3);
    EXPECT_EQ(Stored("LEQBandPassDlg", "BandStopFrequencyStart"), "20000");
    EXPECT_EQ(Stored("LEQBandPassDlg", "BandPassFrequencyStart"), "8000");
}

TEST_F(EqShapeDialogs, ResetDefaultsIsStoredAtOnceAndCancelKeepsAnUpdate)
{
    LUserSettingSetString("LEQHighShelfDlg", "Frequency", "300");
    LUserSettingSetString("LEQHighShelfDlg", "Amplitude", "45");
    LEQHighShelfDlg shelf;
    std::string atReset;
    int messagesAtReset = -1;
    AnswerDialog<LEQHighShelfDlg>([&](LEQHighShelfDlg& d) {
        d.Command(LEQHighShelfDlg::kResetId, 0);
        atReset = Stored("LEQHighShelfDlg", "Frequency") + "/" + Stored("LEQHighShelfDlg", "Slope") + "/" +
                  Stored("LEQHighShelfDlg", "Amplitude");
        messagesAtReset = CountMessages(owner, 69);
    }, kCmdCancel);
    shelf.Init("High Pass Shelf Options");
    EXPECT_FALSE(shelf.Open(owner));
    EXPECT_EQ(atReset, "4000/1000/20");
    EXPECT_EQ(messagesAtReset, 1);
    EXPECT_EQ(shelf.frequency, 4000);

    LEQNotchDlg notch;
    AnswerDialog<LEQNotchDlg>([&](LEQNotchDlg& d) {
        d.UDSetInt(LEQNotchDlg::kStartId, 5000);
        d.Command(LEQNotchDlg::kUpdateId, 0);
        d.UDSetInt(LEQNotchDlg::kStartId, 7000);  // typed, never applied
    }, kCmdCancel);
    notch.Init("Notch Options");
    EXPECT_FALSE(notch.Open(owner));
    EXPECT_EQ(notch.start, 5000);
    EXPECT_EQ(Stored("LEQNotchDlg", "FrequencyStart"), "5000");
    EXPECT_EQ(CountMessages(owner, 69), 2);
}

} // namespace
