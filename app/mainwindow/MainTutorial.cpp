/*
 * Moves the tutorial on when a later step is reached, storing it and showing its hint. The step in
 * memory can fall back to kNone while the stored one stays, so the library hint can come again
 * within a session.
 */
#include "MainTutorial.h"

#include "MainTimers.h"
#include "VGlobalSettings.h"

void MainTutorial::Store(int value)
{
    VGlobalSettings::WriteNumber(kSection, kName, value);
}

void MainTutorial::EvTutorialEvents(int reached)
{
    if (reached <= step)
        return;
    step = reached;
    Store(step);
    host.HideTutorialBubbles();
    switch (reached) {
    case kLibraryHint:
        // Only an empty library needs the hint; the step is reached again
        // once music is there (the stored value stays).
        if (host.IsAudioLibraryEmpty()) {
            // With 1 stored but 0 in memory, a later call with 1 passes the test at the top again.
            step = kNone;
            host.TutorialTimerSet(MainTimers::kTimerLibraryHint, kLibraryHintMs);
        }
        break;
    case kAutoplay:
        host.ShowAutoplayPopup();
        break;
    case kCrossfade:
        host.ShowCrossfadePopup();
        break;
    case kBeatState:
        host.ShowBeatStatePopup();
        break;
    default:
        break;
    }
}

void MainTutorial::EvStartUp()
{
    if (step != kBeatState)
        return;
    host.ShowBeatStatePopup();
    // Storing 5 keeps the next start from showing this hint again.
    step = kEnd;
    Store(step);
}

void MainTutorial::EvLibraryEmpty()
{
    step = kNone;
    host.TutorialTimerSet(MainTimers::kTimerLibraryHint, kLibraryHintMs);
}
