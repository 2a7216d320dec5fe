#pragma once
// What the main window is made of besides its shell: its features, each
// built over the window adapter that gives it its ports, in order, each
// registering its rows in the window's command table. The window makes one
// at construction; the video feature follows the window's video library.

#include <memory>

class CommandTable;
class KeyInput;
class MainBpmFeature;
class MainDeckAutoplay;
class MainDeckCues;
class MainDeckDisplay;
class MainDeckPitch;
class MainDeckTransport;
class MainDialog;
class MainDialogMidiHost;
class MainEffectsFeature;
class MainLibraryFeature;
class MainMixer;
class MainPreferencesFeature;
class MainSafeLive;
class MainSamples;
class MainTrackLoadingFeature;
class MainVideoFeature;

struct MainComposition {
    MainComposition(MainDialog& window, CommandTable& table);
    ~MainComposition();
    MainComposition(const MainComposition&) = delete;
    MainComposition& operator=(const MainComposition&) = delete;

    // Once the window's video library is there.
    void AddVideo(MainDialog& window, CommandTable& table);

    std::unique_ptr<MainDeckTransport> deckTransport;
    std::unique_ptr<MainMixer> mixer;
    std::unique_ptr<MainDeckPitch> deckPitch;
    std::unique_ptr<MainSafeLive> safeLive;
    std::unique_ptr<MainDeckCues> deckCues;
    std::unique_ptr<MainSamples> samples;
    std::unique_ptr<MainDeckAutoplay> deckAutoplay;
    std::unique_ptr<MainEffectsFeature> effectsFeature;
    std::unique_ptr<KeyInput> keyInput;
    std::unique_ptr<MainDialogMidiHost> midiInput; // with the MIDI input feature
    std::unique_ptr<MainDeckDisplay> deckDisplay;
    std::unique_ptr<MainBpmFeature> bpm;
    std::unique_ptr<MainLibraryFeature> library;
    std::unique_ptr<MainPreferencesFeature> preferences;
    std::unique_ptr<MainTrackLoadingFeature> trackLoading;
    std::unique_ptr<MainVideoFeature> videoFeature; // null until AddVideo
};
