#pragma once
// What applying the preferences needs of the window's deck, transport and
// autoplay parts. Its window adapter gives plain ways for each (stopping the
// console, clearing a deck in the engine and its panel, autoplay's "Feed To"
// column); the owners of those parts may set theirs to be used instead
// (PreferencesApplier::SetOwners). Main thread only.

class MainPrefsHooks {
public:
    virtual ~MainPrefsHooks() = default;
    // Stops every deck, clip and the microphone before the devices reopen.
    virtual void StopAllAudio() = 0;
    // Empties deck (0 A, 1 B) in the engine and in its panel.
    virtual void ClearDeck(int deck) = 0;
    // The library's "Feed To" column follows the setting "FeedTo".
    virtual void FeedToChanged() = 0;
};
