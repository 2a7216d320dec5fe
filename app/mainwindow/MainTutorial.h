#pragma once
// The first-run tutorial: a step counter that only grows (except back to 0
// for an empty library), stored in "Settings"/"iCurrentTutorialMessage", and
// the hint each step shows once. What the hints point at is the host's.

class MainTutorialHost {
public:
    virtual ~MainTutorialHost() = default;
    virtual bool IsAudioLibraryEmpty() const = 0;
    // Hides the bubble tips of the library view in use and the console strip.
    virtual void HideTutorialBubbles() = 0;
    virtual void TutorialTimerSet(int id, unsigned ms) = 0;
    virtual void ShowAutoplayPopup() = 0;
    virtual void ShowCrossfadePopup() = 0;
    virtual void ShowBeatStatePopup() = 0;
};

class MainTutorial {
public:
    enum Step : int { kNone = 0, kLibraryHint = 1, kAutoplay = 2, kCrossfade = 3, kBeatState = 4, kEnd = 5 };
    static constexpr unsigned kLibraryHintMs = 200;
    static constexpr const char* kSection = "Settings";
    static constexpr const char* kName = "iCurrentTutorialMessage";

    MainTutorial(MainTutorialHost& host, int storedStep) : host(host), step(storedStep) { }

    int GetStep() const { return step; }
    // The user reached `reached`: nothing unless it is beyond the stored step.
    void EvTutorialEvents(int reached);
    // Start-up once the libraries are in: a stored step 4 shows its hint and
    // moves on to 5.
    void EvStartUp();
    // An empty library was loaded: the hint that shows how to add music.
    void EvLibraryEmpty();

private:
    void Store(int value);

    MainTutorialHost& host;
    int step;
};
