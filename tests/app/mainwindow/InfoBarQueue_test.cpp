// The info-bar rows: one shown at a time, the others queued once each and
// brought up by timer 45, each shown row ending by its own timer or the
// close command. The bar and the timers are a fake clock here.
#include "InfoBarQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A bar and a one-shot timer set in virtual time.
class FakeBar : public InfoBarQueueHost {
public:
    void InfoBarShow(const InfoBarMessage& message) override
    {
        text = message.text;
        shownTexts.push_back(text);
        shown = true;
    }
    void InfoBarHide() override { shown = false; }
    bool InfoBarIsShown() const override { return shown; }
    void InfoBarTimerSet(int id, unsigned ms) override { timers[id] = now + ms; }
    void InfoBarTimerReset(int id) override { timers.erase(id); }

    // Moves the clock on, firing due timers in time order.
    void Advance(InfoBarQueue& queue, unsigned ms)
    {
        const unsigned end = now + ms;
        for (;;) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second <= end && (next == timers.end() || it->second < next->second))
                    next = it;
            if (next == timers.end())
                break;
            now = next->second;
            const int id = next->first;
            timers.erase(next);
            queue.EvTimer(id);
        }
        now = end;
    }

    bool shown = false;
    std::string text;
    std::vector<std::string> shownTexts;
    std::map<int, unsigned> timers;
    unsigned now = 0;
};

const char* Text(int row)
{
    return InfoBarQueue::kMessages[row].text;
}

TEST(InfoBarQueue, ARowShowsWithItsButtonAndEndsByItsTimer)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kUnsupportedFiles, true);
    EXPECT_EQ(bar.text, Text(InfoBarQueue::kUnsupportedFiles));
    EXPECT_EQ(queue.ShownRow(), InfoBarQueue::kUnsupportedFiles);
    EXPECT_EQ(bar.timers.at(41), 4000u);
    bar.Advance(queue, 3999);
    EXPECT_TRUE(bar.shown);
    bar.Advance(queue, 1);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(queue.ShownRow(), -1);
}

TEST(InfoBarQueue, ARequestWhileOneIsShownIsQueuedOnceAndShownAfterTheFirstEnds)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kUnsupportedFiles, true);
    queue.Toggle(InfoBarQueue::kDuplicateClips, true);
    queue.Toggle(InfoBarQueue::kDuplicateClips, true);
    EXPECT_EQ(queue.QueueLength(), 1);
    EXPECT_EQ(bar.text, Text(InfoBarQueue::kUnsupportedFiles));
    // The first ends at 4 s; timer 45 brings the second up at 5 s.
    bar.Advance(queue, 4500);
    EXPECT_FALSE(bar.shown);
    bar.Advance(queue, 500);
    EXPECT_EQ(bar.text, Text(InfoBarQueue::kDuplicateClips));
    EXPECT_EQ(queue.QueueLength(), 0);
}

TEST(InfoBarQueue, TwoQueuedRowsBothComeUpInTurn)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kUnsupportedFiles, true);
    queue.Toggle(InfoBarQueue::kDuplicateClips, true);
    queue.Toggle(InfoBarQueue::kMissingClip, true);
    // Nothing else asks for the bar: the queue must keep serving itself.
    bar.Advance(queue, 60000);
    const std::vector<std::string> expected = { Text(InfoBarQueue::kUnsupportedFiles),
                                                Text(InfoBarQueue::kDuplicateClips),
                                                Text(InfoBarQueue::kMissingClip) };
    EXPECT_EQ(bar.shownTexts, expected);
    EXPECT_FALSE(bar.shown);
    EXPECT_TRUE(bar.timers.empty()) << "no timer left armed once the queue is empty";
}

TEST(InfoBarQueue, TheCloseButtonHidesAndCancelsTheTimeOut)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kDeckConverting, true);
    bar.Advance(queue, 1000);
    queue.HideCurrent();
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(bar.timers.count(47), 0u);
    // Another message shown later is not cut short by the old time-out.
    queue.Toggle(InfoBarQueue::kNoValidVideos, true);
    bar.Advance(queue, 3500);
    EXPECT_TRUE(bar.shown);
    EXPECT_EQ(bar.text, Text(InfoBarQueue::kNoValidVideos));
    // With nothing shown the close command does nothing.
    queue.HideCurrent();
    queue.HideCurrent();
    EXPECT_FALSE(bar.shown);
}

TEST(InfoBarQueue, RequestingTheShownRowDoesNothingAndItsTimeOutRunsOn)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kDuplicateFiles, true);
    bar.Advance(queue, 3000);
    queue.Toggle(InfoBarQueue::kDuplicateFiles, true);
    EXPECT_EQ(queue.QueueLength(), 0);
    EXPECT_EQ(bar.timers.at(42), 4000u);
    EXPECT_EQ(bar.shownTexts.size(), 1u);
    bar.Advance(queue, 1000);
    EXPECT_FALSE(bar.shown);
}

TEST(InfoBarQueue, UnusedAndOutOfRangeRowsAreIgnored)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    for (int row : { -1, 0, 3, InfoBarQueue::kRows, 1000 }) {
        SCOPED_TRACE(row);
        queue.Toggle(row, true);
        EXPECT_FALSE(bar.shown);
        EXPECT_EQ(queue.QueueLength(), 0);
    }
    EXPECT_FALSE(queue.EvTimer(13));
}

TEST(InfoBarQueue, ATimeOutOfARowNoLongerShownLeavesTheBarAlone)
{
    FakeBar bar;
    InfoBarQueue queue(bar);
    queue.Toggle(InfoBarQueue::kImportCDHint, true);
    queue.Toggle(InfoBarQueue::kImportCDHint, false);
    // Another window message takes the bar; the old row's timer must not hide it.
    bar.shown = true;
    EXPECT_TRUE(queue.EvTimer(35));
    EXPECT_TRUE(bar.shown);
}

} // namespace
