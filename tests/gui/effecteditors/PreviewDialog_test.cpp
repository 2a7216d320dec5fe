// The effect preview dialog's playback on the console's main player (null
// device): short sounds play once and longer ones loop, the stored position
// follows a new length, a click in the waveform moves or restarts, a
// processed source in error never reaches the player, and the two audio
// alerts. A pass-through effect whose result the test chooses.
#include "PreviewTestSupport.h"

namespace {

class PassDialog : public LEfAdvancedPreviewDialog {
public:
    PassDialog(LSoundSource& play, LSoundSource& display, Player& player)
        : LEfAdvancedPreviewDialog(play, display, player, "Preview", true)
    {
    }
    ~PassDialog() override { StopPreviewThreadAndWait(); }
    Processor MakeProcessor() override
    {
        const unsigned char failing = status;
        return [failing](LSoundSource& source) { return failing != 0 ? LSoundSource(failing) : source; };
    }
    int InitPreviewDialog() override { return 0; }
    unsigned char status = 0;
};

TEST(PreviewPosition, StoredPositionFollowsANewLengthOnceOneIsKnown)
{
    const struct {
        int position, oldLength, newLength, expected;
    } rows[] = {
        { 1000, 2000, 3000, 1500 },
        { 1000, 0, 3000, 1000 }, // nothing played yet: no length stored
        { 1000, 2000, 2000, 1000 },
        { 2000000000, 2100000000, 1000, 952 }, // no overflow on long tracks
    };
    for (const auto& row : rows)
        EXPECT_EQ(LEfAdvancedPreviewDialog::ScalePosition(row.position, row.oldLength, row.newLength), row.expected);
}

using PreviewDialog = PreviewTest;

TEST_F(PreviewDialog, SoundsShorterThan8192FramesPlayOnceLongerOnesLoop)
{
    for (int frames : { 8191, 8192 }) {
        LSoundSource play = Tone(frames), display = Tone(frames);
        PassDialog dialog(play, display, Player());
        LSoundSource looped = dialog.OpenSourceLooped(play);
        ASSERT_FALSE(looped.Error());
        std::vector<int> block(size_t(frames + 100) * 2);
        looped.Seek(0);
        looped.Read(block.data(), frames + 100);
        if (frames == 8191) {
            EXPECT_EQ(looped.GetEndSample(), 8191);
            EXPECT_EQ(block[size_t(frames + 10) * 2], 0) << "silence after the end";
        } else {
            EXPECT_GT(looped.GetEndSample(), frames);
            EXPECT_EQ(block[size_t(frames + 10) * 2], block[10 * 2]) << "the start again";
            EXPECT_NE(block[10 * 2], 0);
        }
    }
}

TEST_F(PreviewDialog, TooLongAndOutOfMemoryResultsAreToldAndNothingPlays)
{
    const struct {
        unsigned char status;
        const char* caption;
        const char* message;
    } rows[] = {
        { 8, LEfAdvancedPreviewDialog::kTooLongCaption, LEfAdvancedPreviewDialog::kTooLongText },
        { 9, LEfAdvancedPreviewDialog::kNoMemoryCaption, LEfAdvancedPreviewDialog::kNoMemoryText },
    };
    for (const auto& row : rows) {
        LSoundSource play = Tone(20000), display = Tone(20000);
        PassDialog dialog(play, display, Player());
        dialog.status = row.status;
        std::string caption, message;
        bool playedAfter = true;
        Run(dialog, [&] {
            WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
                GtkWidget* alert = OpenMessageDialog();
                gchar* headline = nullptr;
                g_object_get(alert, "text", &headline, nullptr);
                caption = headline != nullptr ? headline : "";
                g_free(headline);
                message = AlertMessage(alert);
                gtk_dialog_response(GTK_DIALOG(alert), 1);
            });
            dialog.Command(LEfAdvancedPreviewDialog::kIdPlay, 0);
            playedAfter = dialog.IsPlaying();
            dialog.Close(kIdCancel);
        });
        EXPECT_EQ(caption, row.caption);
        EXPECT_EQ(message, row.message);
        EXPECT_FALSE(playedAfter);
    }
}

TEST_F(PreviewDialog, ASourceInErrorStopsThePlayerDuringALiveChange)
{
    LSoundSource play = Tone(44100), display = Tone(44100);
    PassDialog dialog(play, display, Player());
    bool playing = false, stoppedByError = false;
    Run(dialog, [&] {
        dialog.CmPlayPause();
        playing = dialog.IsPlaying();
        Hear(2048);
        dialog.status = kSoundStatusBadFormat;
        dialog.EvParameterChanged();
        stoppedByError = !dialog.IsPlaying();
        dialog.Close(kIdCancel);
    });
    EXPECT_TRUE(playing);
    EXPECT_TRUE(stoppedByError);
    EXPECT_FALSE(Player().IsRunning());
    EXPECT_EQ(Player().notify, static_cast<LSoundPlayerNotify*>(console.get())) << "the console hears its player again";
    EXPECT_EQ(Player().notifyValue, DJConsole::kMainPlayerId) << "under its own tag";
}

TEST_F(PreviewDialog, AClickInTheWaveformMovesTheCursorWhileStoppedAndRestartsThereWhilePlaying)
{
    LSoundSource play = Tone(3 * kRate), display = Tone(3 * kRate);
    PassDialog dialog(play, display, Player());
    int cursorStopped = -1, positionStopped = -1, sourceAfterClick = -1;
    bool playingAfterStoppedClick = true, playingAfterClick = false;
    Run(dialog, [&] {
        dialog.EvInterWinMessage(LWaveControlPreview::kSeekMessage, 0, 5000);
        cursorStopped = dialog.GetWave().GetCursorPosition();
        positionStopped = dialog.GetPlaybackPosition();
        playingAfterStoppedClick = dialog.IsPlaying();

        dialog.CmPlayPause();
        Hear(4096);
        dialog.EvInterWinMessage(LWaveControlPreview::kSeekMessage, 0, 100000);
        playingAfterClick = dialog.IsPlaying();
        sourceAfterClick = Player().GetPlayer().GetAudiblePosition();
        dialog.Close(kIdCancel);
    });
    EXPECT_EQ(cursorStopped, 5000);
    EXPECT_EQ(positionStopped, 5000);
    EXPECT_FALSE(playingAfterStoppedClick);
    EXPECT_TRUE(playingAfterClick);
    EXPECT_GE(sourceAfterClick, 100000) << "heard from the clicked frame on";
    EXPECT_LT(sourceAfterClick, 100000 + kRate);
}

} // namespace
