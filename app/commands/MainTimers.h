#pragma once
// Every timer the main window arms, by id. They share one id space: two
// users of one id would cancel each other's timer and run each other's
// handler, so each id has one name here and the list below is checked to
// hold no id twice.

struct MainTimers {
    enum Id : int {
        kTimerLibraryHint = 2, // the first-run hint at the library's add button
        kTimerMidiPitchA = 3,  // a MIDI knob's value, applied on the next pass
        kTimerMidiPitchB = 4,
        kTimerBeatAutoPlay = 5,
        kTimerBPMProgress = 6,
        kTimerMidiLowA = 7,
        kTimerMidiLowB = 8,
        kTimerMidiMidA = 9,
        kTimerMidiMidB = 10,
        kTimerMidiHighA = 11,
        kTimerMidiHighB = 12,
        kTimerRecording = 13,
        kTimerNoDevice = 34,
        kTimerInfoCDHint = 35, // the info-bar rows' time-outs, 35 to 48
        kTimerPostInit = 36,
        kTimerMidiLowMidA = 37,
        kTimerMidiLowMidB = 38,
        kTimerMidiHighMidA = 39,
        kTimerMidiHighMidB = 40,
        kTimerInfoUnsupported = 41,
        kTimerInfoDuplicates = 42,
        kTimerInfoBadVideos = 43,
        kTimerInfoDuplicateClips = 44,
        kTimerInfoQueue = 45, // the next waiting info-bar row
        kTimerInfoNoClip = 46,
        kTimerInfoConverting = 47,
        kTimerInfoNoVideos = 48,
        kTimerCaching = 49,
        kTimerMidiJog = 50,
        kTimerBadNumber = 51,
        kTimerPlayCountRefused = 52,
        kTimerInfoNotes = 53, // the next info-bar note
        kTimerAutoCrossFade = 1389,
        kTimerBPMResults = 1393,
    };
    static constexpr Id kAll[] = {
        kTimerLibraryHint, kTimerMidiPitchA, kTimerMidiPitchB, kTimerBeatAutoPlay, kTimerBPMProgress,
        kTimerMidiLowA, kTimerMidiLowB, kTimerMidiMidA, kTimerMidiMidB, kTimerMidiHighA, kTimerMidiHighB,
        kTimerRecording, kTimerNoDevice, kTimerInfoCDHint, kTimerPostInit, kTimerMidiLowMidA, kTimerMidiLowMidB,
        kTimerMidiHighMidA, kTimerMidiHighMidB, kTimerInfoUnsupported, kTimerInfoDuplicates, kTimerInfoBadVideos,
        kTimerInfoDuplicateClips, kTimerInfoQueue, kTimerInfoNoClip, kTimerInfoConverting, kTimerInfoNoVideos,
        kTimerCaching, kTimerMidiJog, kTimerBadNumber, kTimerPlayCountRefused, kTimerInfoNotes,
        kTimerAutoCrossFade, kTimerBPMResults,
    };
    static constexpr bool AllApart()
    {
        for (const Id a : kAll) {
            int seen = 0;
            for (const Id b : kAll)
                seen += a == b ? 1 : 0;
            if (seen != 1)
                return false;
        }
        return true;
    }
};
static_assert(MainTimers::AllApart(), "two of the main window's timers share an id");
