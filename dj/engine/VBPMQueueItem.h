#pragma once
// One track waiting for, or going through, tempo detection: a node of the
// BPM queue.

#include "LFile.h"
#include "LProcessBPMDetectionData.h"

#include <atomic>
#include <memory>
#include <string>

class LQueuedNotifyDataHandler;

// Priorities of a job; a higher value runs first.
constexpr int kBPMPriorityBackground = 1; // library, playlists, cached files
constexpr int kBPMPriorityDeck = 2;       // a track being loaded into a deck
constexpr int kBPMPriorityUser = 3;       // scans the user asked for
constexpr int kBPMPrioritySoundClip = 4;  // sampler pads

struct VBPMQueueItem {
    VBPMQueueItem* next = nullptr;
    VBPMQueueItem* previous = nullptr; // managed by the queue
    int priority = kBPMPriorityBackground;
    // Queued in bulk (a library's tracks): the worker, not the main thread,
    // looks for a stored result and checks the file before any detection.
    bool checkFirst = false;
    LQueuedNotifyDataHandler* handler = nullptr; // receives the result; may be null
    // The detection's working state (an open source, the beats found), made
    // when a worker first takes the job: a waiting job holds its path only,
    // so a library of unscanned tracks costs a few dozen bytes each.
    std::unique_ptr<LProcessBPMDetectionData> record;
    unsigned char started = 0; // set by the worker when it begins the job
    // Set by the worker when it ran the job to its end (not stopped), read by
    // the main thread when it reaps the worker.
    std::atomic<bool> finished{false};
    std::string path;
};

// One track being scanned, for the list the library shows.
struct VBPMActiveTrack {
    VBPMActiveTrack* next = nullptr;
    char path[kMaxPathBytes] = {};
    double progress = 0; // 0..1
};
