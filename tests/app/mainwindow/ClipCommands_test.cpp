// The pad commands on the whole window with its real engine on the null
// output in virtual time: a clip heard over a deck, a looped clip repeating
// sample for sample, the pad volume in decibels, play on a playing clip,
// sync refused while the BPM is measured, Safe Live Mode keeping the clips,
// the deck a clip syncs to, the pads' key tips, and the sample items of the
// menu bar following the list through the samples feature's rows.
#include "CommandTable.h"
#include "FileConversion.h"
#include "LListView.h"
#include "MainAudioEditor.h"
#include "MainMenuTable.h"
#include "MainSampleList.h"
#include "Samples.h"
#include "SoundClip.h"
#include "VKeyCommands.h"
#include "VSoundClipGUI.h"
#include "VSoundClipItem.h"
#include "support/DeckWindowFixture.h"
#include "support/FileText.h"
#include "support/KeyTestSupport.h"
#include "support/MenuItemText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Each row runs the chooser once on the facts of deck A and deck B. The result is a deck index, 0
// or 1, or 9 when neither deck fits.
TEST(ClipSyncDeck, ChoosesAsTheDJWould)
{
    using F = samplelist::SyncDeckFacts;
    // The facts stand in the order that the row names bear out: whether the deck fits, whether it
    // plays, its sync role, and its level. In the third place 2 marks the slave and 1 the deck it
    // follows; 0 is neither.
    struct Case {
        const char* name;
        F a, b;
        int last, expected;
    };
    // The rows fix which fact outranks which. Role beats level: B at -20 is chosen over its slave
    // A at 0. Playing beats both level and load order: A at -30 wins over a stopped B at 0 that
    // was loaded last. The last-loaded deck decides only between equals.
    const Case cases[] = {
        { "neither fits", { false, true, 0, 0 }, { false, true, 0, 0 }, 0, 9 },
        { "only B fits", { false, true, 0, 0 }, { true, true, 0, 0 }, 0, 1 },
        { "A louder", { true, true, 0, -3 }, { true, true, 0, -6 }, 1, 0 },
        { "B louder", { true, true, 0, -9 }, { true, true, 0, -6 }, 0, 1 },
        { "equal: loaded last", { true, true, 0, -3 }, { true, true, 0, -3 }, 1, 1 },
        { "A slave of B", { true, true, 2, 0 }, { true, true, 1, -20 }, 0, 1 },
        { "B slave of A", { true, true, 1, -20 }, { true, true, 2, 0 }, 1, 0 },
        { "only A plays", { true, true, 0, -30 }, { true, false, 0, 0 }, 1, 0 },
        { "none plays", { true, false, 0, 0 }, { true, false, 0, 0 }, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(samplelist::ChooseSyncDeck(c.a, c.b, c.last), c.expected) << c.name;
}

class ClipCommands : public DeckWindowTest {
protected:
    // Clips are added through the window's sample list and then checked in the console's own list,
    // so a test sees whether a command really reached the engine.
    MainSampleList& Samples() { return main->GetSampleList(); }
    SoundClipList& Clips() { return Console().GetSoundClips(); }
    // The clip, added through the sample list; its id.
    int AddClip(const std::string& path)
    {
        EXPECT_TRUE(Samples().AddClip(path.c_str())) << path;
        // The id is the last index, which relies on a new clip landing at the end. A failed add is
        // recorded but does not stop the test, and the id returned then belongs to an older clip,
        // or is -1 when the list is empty.
        return Clips().Count() - 1;
    }
    // The caller must keep from + n within heardLeft and n above zero, as neither is checked here.
    // The result is in the capture's own sample units.
    double Rms(size_t from, size_t n) const
    {
        double sum = 0;
        for (size_t i = from; i < from + n; ++i)
            sum += double(heardLeft[i]) * double(heardLeft[i]);
        return std::sqrt(sum / double(n));
    }
};

TEST_F(ClipCommands, PadOneIsHeardOverAPlayingDeck)
{
    ASSERT_GE(Load(0, Tone("deck", 440, 4)), 0);
    main->CmPlayDeck(0);
    ASSERT_TRUE(Playing(0));
    AddClip(Tone("pad", 1500, 2));
    main->SendCommand(1665); // pad 1
    EXPECT_TRUE(Clips().IsActive(0));
    Hear(kRate / 2);
    const size_t n = 8192;
    // The yardstick is the power at a frequency nobody plays: 1500 x 1.37 = 2055 Hz here and 440 x
    // 1.37 = 602.8 Hz below. Neither is a multiple of either tone, so a hundredfold difference
    // shows that the tone itself is present.
    EXPECT_GT(Power(1500, n), Power(1500.0 * 1.37, n) * 100) << "the clip is heard";
    EXPECT_GT(Power(440, n), Power(440.0 * 1.37, n) * 100) << "over the deck";
}

TEST_F(ClipCommands, ALoopedClipRepeatsSampleForSample)
{
    // Noise does not resemble a shifted copy of itself, so a match one clip length later can only
    // come from the loop. A steady tone would also match at every whole period.
    const std::string noise = files.Sox("noise.wav", { "-r", "44100", "-c", "2", "-b", "16" },
                                        { "synth", "0.25", "whitenoise", "gain", "-12" });
    const int id = AddClip(noise);
    const int length = Clips().Get(unsigned(id))->fileSource.GetEndSample();
    // The minimum length keeps the comparison inside the capture: its last index is 3 x length +
    // 99, which stays below 4 x length only when length exceeds 99.
    ASSERT_GT(length, 1000);
    main->EvInterWinMessage(23, id, 1); // the pad's loop switch
    EXPECT_TRUE(Clips().Get(unsigned(id))->loop);
    main->GetSamples().Play(id);
    Hear(length * 4);
    ASSERT_GE(heardLeft.size(), size_t(length) * 4);
    // Past the first pass, every sample comes back one clip length later.
    const size_t from = size_t(length) + 100;
    size_t differ = 0;
    // The comparison is exact on purpose. A loop seam wrong by a single frame would shift the
    // noise and make nearly every sample differ.
    for (size_t i = from; i < from + size_t(length); ++i)
        differ += heardLeft[i] != heardLeft[i + size_t(length)];
    EXPECT_EQ(differ, 0u);
    // Pure silence would also repeat perfectly, so the level has to be checked as well.
    EXPECT_GT(Rms(from, size_t(length)), 1000.0) << "it was heard at all";
}

TEST_F(ClipCommands, PadVolumeIsDecibels)
{
    const int id = AddClip(Tone("steady", 1000, 3, "-12"));
    main->GetSamples().Play(id);
    Hear(kRate / 2);
    // At 44,100 frames a second this is 0.2 s, or 200 whole periods of the 1000 Hz tone, so the
    // RMS does not depend on the phase at which the window begins.
    const size_t n = 8820;
    const double full = Rms(heardLeft.size() - n, n);
    main->EvInterWinMessage(22, id, -6);
    Hear(kRate / 2);
    // Only the end of the new half second is measured, which leaves out the frames around the
    // volume change.
    const double lower = Rms(heardLeft.size() - n, n);
    ASSERT_GT(full, 0);
    // Amplitudes are compared, hence the factor 20: -6 dB is a ratio of about 0.501, and the
    // tolerance admits roughly 0.495 to 0.507.
    EXPECT_NEAR(20 * std::log10(lower / full), -6.0, 0.1);
    EXPECT_EQ(Clips().Get(unsigned(id))->volume.Get(), -6);
    // The list is written once the slider rests.
    const std::string list = Samples().GetSampleLibraryPath();
    EXPECT_TRUE(RunLoopUntil([&] { return ReadAll(list).find("<volume>-6</volume>") != std::string::npos; }, 10000));
}

TEST_F(ClipCommands, PlayCommandsAndClearing)
{
    const int id = AddClip(Tone("one", 660, 3));
    main->SendCommand(1666); // pad 2: there is none
    EXPECT_FALSE(Clips().IsActive(unsigned(id)));
    main->SendCommand(1665);
    ASSERT_TRUE(Clips().IsActive(unsigned(id)));
    Hear(kRate / 4);
    // A restart would put the position back to the beginning, below this value taken after a
    // quarter second of playing.
    const int before = Clips().Get(unsigned(id))->playSource.GetPositionSample();
    main->GetSamples().Play(id); // already playing: not started again
    EXPECT_TRUE(Clips().IsActive(unsigned(id)));
    EXPECT_GE(Clips().Get(unsigned(id))->playSource.GetPositionSample(), before);
    EXPECT_TRUE(main->GetSoundClipList().IsClipPlaying(unsigned(id)));

    SetSafeLive(true);
    // The clip must still be playing here, since that is what makes Safe Live Mode refuse the
    // clearing and show a tip.
    main->SendCommand(1399); // Clear all Samples
    EXPECT_EQ(Clips().Count(), 1) << "Safe Live Mode keeps a playing clip";
    EXPECT_STRNE(TipText(), "");
    HideTip();
    SetSafeLive(false);
    main->SendCommand(1854); // toggle pad 1: stops it
    EXPECT_FALSE(Clips().IsActive(unsigned(id)));
    // The answer is set before the command because the clearing asks its question while the
    // command runs.
    main->answer = 1; // "Remove"
    main->SendCommand(1399);
    EXPECT_EQ(Clips().Count(), 0);
}

TEST_F(ClipCommands, TheSampleItemsFollowTheListThroughTheSamplesRows)
{
    const CommandTable& table = main->GetCommandTable();
    for (int id : { MainCommand::kCmdAddSamples, MainCommand::kCmdClearSamples, MainCommand::kCmdExportSampleList,
                    MainCommand::kCmdRemoveSamples, MainCommand::kFirstPlaySample + 7,
                    MainCommand::kFirstTogglePlaySample }) {
        ASSERT_NE(table.Find(id), nullptr) << id;
        EXPECT_EQ(table.Find(id)->owner, Samples::kOwner) << id;
    }
    ASSERT_TRUE(ShowAndMap(*main));
    // Sensitivity is refreshed by EnableControls, so the test calls it again after each change to
    // the list or the selection before reading the menu items.
    main->EnableControls();
    GtkWidget* clear = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdClearSamples);
    GtkWidget* exportList = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdExportSampleList);
    GtkWidget* add = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdAddSamples);
    ASSERT_NE(clear, nullptr);
    ASSERT_NE(exportList, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(clear)) << "nothing to clear";
    EXPECT_FALSE(gtk_widget_get_sensitive(exportList)) << "nothing to export";
    EXPECT_TRUE(gtk_widget_get_sensitive(add));
    AddClip(Tone("one", 660, 1));
    main->EnableControls();
    EXPECT_TRUE(gtk_widget_get_sensitive(clear));
    EXPECT_TRUE(gtk_widget_get_sensitive(exportList));
    // Remove Sample(s) with a pad chosen.
    GtkWidget* remove = MenuItemOf(LMainMenu::GetMenuBar(), MainCommand::kCmdRemoveSamples);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(remove)) << "no pad chosen";
    Samples().VisiblePads().EvSingleSelection(0);
    main->EnableControls();
    EXPECT_TRUE(gtk_widget_get_sensitive(remove)) << "a pad chosen";
    // The keys' and the controllers' pad commands.
    main->Command(MainCommand::kFirstPlaySample, 0);
    EXPECT_TRUE(Clips().IsActive(0));
    main->Command(MainCommand::kFirstStopSample, 0);
    EXPECT_FALSE(Clips().IsActive(0));
}

TEST_F(ClipCommands, SyncWaitsForTheBPM)
{
    const int id = AddClip(Tone("beat", 440, 2));
    SoundClip* clip = Clips().Get(unsigned(id));
    // A BPM of zero puts the clip back into the unmeasured state, and the progress is a fraction:
    // 0.425 must appear in the alert as 42.50%.
    clip->SetBPM(0, 0);
    clip->bpmProgress = 0.425;
    main->alerts.clear();
    main->EvInterWinMessage(28, id, 1);
    ASSERT_EQ(main->alerts.size(), 1u);
    EXPECT_EQ(main->alerts[0], "Sync/Pitch Unavailable");
    const std::string& text = main->alertTexts.back();
    // The expected ending is exactly 16 characters long; a changed wording needs a changed count.
    EXPECT_EQ(text.substr(text.size() - 16), "42.50% complete.");
    const VSoundClipItem* pad = main->GetSoundClipList().GetSoundClip(unsigned(id));
    ASSERT_NE(pad, nullptr);
    // A refused sync must also leave the pad's own switches off, not just raise the alert.
    EXPECT_FALSE(pad->bSync);
    EXPECT_FALSE(pad->bPitchLock);
}

TEST_F(ClipCommands, ATrackOnBothDecksIsAskedForOnceAndBothReload)
{
    const std::string track = Tone("both", 440, 2);
    const int id = Load(0, track);
    ASSERT_GE(id, 0);
    ASSERT_GE(Load(1, track), 0);
    main->RefreshAudioLibrary();
    main->GetVisibleLibraryGui().GetList()->SelectAll();
    LUserSettingSetString("Settings", audioeditor::kCommandSetting, "/bin/true %f");
    main->alerts.clear();
    main->answer = 1; // "Reset and Continue"
    main->GetAudioEditor().CmEditWithTovik();
    LUserSettingDeleteItem("Settings", audioeditor::kCommandSetting);
    EXPECT_EQ(std::count(main->alerts.begin(), main->alerts.end(), "Edit with tovik"), 1);
    char cached[kMaxPathBytes] = "";
    // The expected path comes from the same function that names cached copies, so the test does
    // not depend on the cache's layout.
    FileConversion::MakeCachedPath(cached, track.c_str());
    for (int deck = 0; deck < 2; ++deck)
        EXPECT_TRUE(RunLoopUntil([&] { return Deck(deck).IsLoaded() && std::string(Deck(deck).GetSourcePath()) == cached; },
                                 10000))
            << "deck " << deck << " plays the edited copy";
}

TEST_F(ClipCommands, PadTipsShowTheToggleKeys)
{
    // Nine pads are made but only the first eight are checked, against toggle commands 1854 to
    // 1861. Each tone has its own name and pitch, from 300 to 700 Hz.
    for (int i = 0; i < 9; ++i)
        AddClip(Tone("pad" + std::to_string(i), 300 + 50 * i, 1));
    ASSERT_EQ(Clips().Count(), 9);
    Samples().UpdateSoundClipTooltips();
    VKeyCommands& keys = VKeyCommandsSingleton::Instance();
    for (int i = 0; i < 8; ++i) {
        const VKeyCommand* bound = keys.FindByCommand(1854 + i);
        const VSoundClipItem* pad = main->GetSoundClipList().GetSoundClip(unsigned(i));
        ASSERT_NE(pad, nullptr);
        const std::string tip = LWindow::GetToolText(pad->FindControl(VSoundClipItem::kIdPlay));
        // A command may have no binding, or one whose key code is 0; both must give the plain tip.
        // For a bound key only the text up to the bracket is compared, so the key's spelling is
        // left open.
        if (bound != nullptr && bound->key.code != 0)
            EXPECT_EQ(tip.rfind("Play the sample. (", 0), 0u) << i;
        else
            EXPECT_EQ(tip, "Play the sample.") << i;
    }
}

} // namespace
