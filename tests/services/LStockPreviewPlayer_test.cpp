// The preview player over a self-running player: what it opens and starts,
// and the notices it lends to the stock window and gives back.
#include "LStockPreviewPlayer.h"

#include "LSilenceSourceBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands for the console's player: records starts and stops.
struct FakePlayer : LSoundPlayerNotify {
    bool Start(LSoundSource& source, unsigned short mode)
    {
        starts.push_back(mode);
        running = !source.Error();
        return running;
    }
    void Stop()
    {
        ++stops;
        running = false;
    }
    bool IsRunning() const { return running; }

    LSoundPlayerNotify* notify = this;
    long notifyValue = 7;
    std::vector<int> starts;
    int stops = 0;
    bool running = false;
};

std::vector<std::string>& Opened()
{
    static std::vector<std::string> paths;
    return paths;
}

// A file named "bad..." does not decode.
LSoundSource Open(const char* path)
{
    Opened().push_back(path);
    if (std::string(path).rfind("bad", 0) == 0)
        return LSoundSource(kSoundStatusBadFormat);
    return LSoundSource(new LSilenceSourceBase(44100, 2, 44100));
}

TEST(StockPreviewPlayerOn, PlaysWhatDecodesAndStopsWhatPlayedBefore)
{
    Opened().clear();
    FakePlayer player;
    LStockPreviewPlayerOn<FakePlayer> preview(player, Open);
    EXPECT_TRUE(preview.StockPlay("a.mp3"));
    EXPECT_TRUE(preview.StockIsPlaying());
    EXPECT_EQ(player.starts, (std::vector<int>{0}));

    // A preview that does not decode stops the one playing and starts nothing.
    EXPECT_FALSE(preview.StockPlay("bad.mp3"));
    EXPECT_FALSE(preview.StockIsPlaying());
    EXPECT_EQ(player.starts.size(), 1U);
    EXPECT_EQ(player.stops, 2);
    EXPECT_EQ(Opened(), (std::vector<std::string>{"a.mp3", "bad.mp3"}));

    LStockPreviewPlayerOn<FakePlayer> noDecoder(player, nullptr);
    EXPECT_FALSE(noDecoder.StockPlay("a.mp3"));
}

TEST(StockPreviewPlayerOn, NoticesAreLentUnderTagZeroAndGivenBackWithTheOwnersTag)
{
    FakePlayer player;
    LSoundPlayerNotify window, other;
    {
        LStockPreviewPlayerOn<FakePlayer> preview(player, Open);
        preview.StockReleaseNotify(); // nothing taken: nothing changes
        EXPECT_EQ(player.notify, &player);
        preview.StockTakeNotify(&window);
        EXPECT_EQ(player.notify, &window);
        EXPECT_EQ(player.notifyValue, 0);
        // Taken again: the owner is still the one given back.
        preview.StockTakeNotify(&other);
        EXPECT_EQ(player.notify, &other);
        preview.StockReleaseNotify();
        EXPECT_EQ(player.notify, &player);
        EXPECT_EQ(player.notifyValue, 7);
        preview.StockTakeNotify(&window);
    }
    EXPECT_EQ(player.notify, &player) << "an adapter that goes gives the notices back";
    EXPECT_EQ(player.notifyValue, 7);
}

} // namespace
