#include "InfoBarQueue.h"

#include <algorithm>

namespace {
constexpr int kClose = InfoBarQueue::kCloseCommand;
constexpr unsigned kRowMs = 4000;
} // namespace

// Rows 0 to 3 are not shown by the main window.
const InfoBarMessage InfoBarQueue::kMessages[kRows] = {
    { 0, 0, "", "", 0, "", -1, kClose },
    { 0, 0, "", "", 0, "", -1, kClose },
    { 0, 0, "", "", 0, "", -1, kClose },
    { 0, 0, "", "", 0, "", -1, kClose },
    { MainTimers::kTimerInfoCDHint, kRowMs,
      "Importing the audio CD instead of drag and dropping the track(s) to have the audio tags loaded with each "
      "track.",
      "Import CD", CommandId::kCmdImportCD, "", -1, kClose },
    { MainTimers::kTimerInfoUnsupported, kRowMs, "Some files were not added because they are not supported by Vorn DJ.", "Close", kClose, "", -1,
      kClose },
    { MainTimers::kTimerInfoDuplicates, kRowMs, "Some files were not added because they were duplicates.", "Close", kClose, "", -1, kClose },
    { MainTimers::kTimerInfoBadVideos, kRowMs,
      "Some video files were not added because they did not contain a valid video stream or were not supported by "
      "Vorn DJ.",
      "Close", kClose, "", -1, kClose },
    { MainTimers::kTimerInfoDuplicateClips, kRowMs, "Some sample clips are not added because they are duplicate.", "Close", kClose, "", -1, kClose },
    { MainTimers::kTimerInfoNoClip, kRowMs, "Sample clip does not exist. You cannot edit BPM.", "Close", kClose, "", -1, kClose },
    { MainTimers::kTimerInfoConverting, kRowMs, "The Deck is currently converting and can not be unloaded at this time.", "Close", kClose, "", -1,
      kClose },
    { MainTimers::kTimerInfoNoVideos, kRowMs, "No valid videos were found in the playlist.", "Close", kClose, "", -1, kClose },
};

int InfoBarQueue::ShownRow() const
{
    for (int row = 0; row < kRows; ++row)
        if (shown[row])
            return row;
    return -1;
}

bool InfoBarQueue::IsQueued(int row) const
{
    return std::find(queue.begin(), queue.end(), row) != queue.end();
}

void InfoBarQueue::ShowRow(int row)
{
    const InfoBarMessage& message = kMessages[row];
    host.InfoBarShow(message);
    shown[row] = true;
    host.InfoBarTimerSet(message.timerId, message.timeoutMs);
}

void InfoBarQueue::Toggle(int row, bool show)
{
    if (!IsRow(row) || shown[row] == show)
        return;
    if (!show) {
        host.InfoBarHide();
        shown[row] = false;
        return;
    }
    if (host.InfoBarIsShown() || !queue.empty()) {
        if (IsQueued(row))
            return;
        queue.push_back(row);
        host.InfoBarTimerSet(MainTimers::kTimerInfoQueue, kQueueMs);
        return;
    }
    ShowRow(row);
}

void InfoBarQueue::ShowNext()
{
    if (queue.empty())
        return;
    if (!host.InfoBarIsShown()) {
        const int row = queue.front();
        queue.pop_front();
        ShowRow(row);
    }
    // Rows still waiting come up in turn: nothing else would call again.
    if (!queue.empty())
        host.InfoBarTimerSet(MainTimers::kTimerInfoQueue, kQueueMs);
}

void InfoBarQueue::HideCurrent()
{
    const int row = ShownRow();
    if (row < 0)
        return;
    Toggle(row, false);
    host.InfoBarTimerReset(kMessages[row].timerId);
}

bool InfoBarQueue::EvTimer(int id)
{
    if (id == MainTimers::kTimerInfoQueue) {
        ShowNext();
        return true;
    }
    for (int row = 0; row < kRows; ++row)
        if (kMessages[row].timerId == id && id != 0) {
            Toggle(row, false);
            return true;
        }
    return false;
}
