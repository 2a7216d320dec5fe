#pragma once
// The main window's info-bar messages: a fixed table of rows, one shown at a
// time, the others waiting in a queue (each row at most once) that timer 45
// serves every 5 s while rows wait. A shown row hides itself when its own
// timer ends. The bar and the timers are the host's, so the rules run without
// a window. Main thread only.

#include <deque>

#include "CommandIds.h"

#include "MainTimers.h"

struct InfoBarMessage {
    int timerId;        // the main-window timer that ends the row; 0: row not used
    unsigned timeoutMs; // how long the row stays
    const char* text;
    const char* button1; // "" for none
    int button1Command;
    const char* button2; // "" for none
    int button2Command;  // -1 for none
    int closeCommand;
};

class InfoBarQueueHost {
public:
    virtual ~InfoBarQueueHost() = default;
    virtual void InfoBarShow(const InfoBarMessage& message) = 0;
    virtual void InfoBarHide() = 0;
    // The bar shows something (a row, or another message of the window).
    virtual bool InfoBarIsShown() const = 0;
    virtual void InfoBarTimerSet(int id, unsigned ms) = 0;
    virtual void InfoBarTimerReset(int id) = 0;
};

class InfoBarQueue {
public:
    static constexpr int kRows = 12;
    static constexpr unsigned kQueueMs = 5000;
    static constexpr int kCloseCommand = CommandId::kCmdHideInfoBarMessage;
    // The rows the main window shows.
    enum Row : int {
        kImportCDHint = 4,
        kUnsupportedFiles = 5,
        kDuplicateFiles = 6,
        kInvalidVideos = 7,
        kDuplicateClips = 8,
        kMissingClip = 9,
        kDeckConverting = 10,
        kNoValidVideos = 11,
    };
    static const InfoBarMessage kMessages[kRows];

    explicit InfoBarQueue(InfoBarQueueHost& host) : host(host) { }

    // Shows or hides a row; a request while the bar is busy queues it.
    void Toggle(int row, bool show);
    // Timer 45: the head of the queue once the bar is free.
    void ShowNext();
    // The close command: hides the shown row and cancels its time-out.
    void HideCurrent();
    // Timer 45 and the rows' time-outs; false for any other id.
    bool EvTimer(int id);

    bool IsRowShown(int row) const { return IsRow(row) && shown[row]; }
    int ShownRow() const;
    int QueueLength() const { return static_cast<int>(queue.size()); }
    bool IsQueued(int row) const;

private:
    static bool IsRow(int row) { return row >= 0 && row < kRows && kMessages[row].timerId != 0; }
    void ShowRow(int row);

    InfoBarQueueHost& host;
    bool shown[kRows] = {};
    std::deque<int> queue;
};
