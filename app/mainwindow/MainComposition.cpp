/*
 * Builds the main window's features one after another and enters each one's rows in the command
 * table right after or soon after it is made. The order matters in two ways: some constructors
 * take a feature made earlier, and the rows go into the table in the order of the Register calls.
 * The window is passed as the port for most roles, so the features share it and its command state.
 * Video is added by a separate call.
 */
#include "MainComposition.h"

#include "MainBpmFeature.h"
#include "MainDeckAutoplay.h"
#include "MainDeckCues.h"
#include "MainDeckDisplay.h"
#include "MainDeckPitch.h"
#include "MainDeckTransport.h"
#include "MainDialog.h"
#include "MainDialogMidiHost.h"
#include "MainEffectsFeature.h"
#include "MainLibraryFeature.h"
#include "MainMixer.h"
#include "MainPreferencesFeature.h"
#include "MainSafeLive.h"
#include "MainSamples.h"
#include "MainTrackLoadingFeature.h"
#include "MainVideoFeature.h"

#include "CommandTable.h"

#include "BpmFrontEnd.h"
#include "DeckAutoplay.h"
#include "DeckCues.h"
#include "DeckDisplay.h"
#include "DeckPitch.h"
#include "DeckTransport.h"
#include "Effects.h"
#include "KeyInput.h"
#include "LibraryCommands.h"
#include "Mixer.h"
#include "PreferencesApplier.h"
#include "SafeLiveMode.h"
#include "Samples.h"
#include "TrackLoading.h"
#include "VideoFeature.h"

MainComposition::MainComposition(MainDialog& window, CommandTable& table)
{
    // A refused row is reported by the table itself, at start-up.
    MainCommandState& state = window.State();
    // The transport unsyncs through pitch: pitch is made first, its rows
    // still follow the transport's.
    deckPitch = std::make_unique<MainDeckPitch>(window, window, window, window, state);
    // Takes the pitch feature by reference, so deckPitch must already be set; moving this line up
    // would dereference a null pointer.
    deckTransport = std::make_unique<MainDeckTransport>(window, window, window, window, window, state,
                                                        deckPitch->Pitch());
    deckTransport->Transport().Register(table);
    // The window stands in for several ports at once: each argument converts to the type its
    // position asks for, so reordering parameters can still compile and needs care.
    mixer = std::make_unique<MainMixer>(window, window, window, window, window, window, window.State(),
                                        window.GetDeckControls(), window);
    mixer->Feature().Register(table);
    deckPitch->Pitch().Register(table);
    safeLive = std::make_unique<MainSafeLive>(window, window, state);
    safeLive->Mode().Register(table);
    // Needs the transport made above.
    deckCues = std::make_unique<MainDeckCues>(window, window, window, window, window, state,
                                              deckTransport->Transport());
    deckCues->Cues().Register(table);
    samples = std::make_unique<MainSamples>(window, window, window.GetConsole(), window.GetConsoleStrip());
    samples->Feature().Register(table);
    deckAutoplay = std::make_unique<MainDeckAutoplay>(window, window, window, window, state);
    deckAutoplay->Autoplay().Register(table);
    effectsFeature = std::make_unique<MainEffectsFeature>(window, window, window, window.GetEffectsState(),
                                                          window.GetFloatingEffects(), window.GetInfoBarNotes(),
                                                          window.GetConsoleStrip(), window,
                                                          MainDialog::kLibraryRestoredText);
    effectsFeature->Feature().Register(table);
    keyInput = std::make_unique<KeyInput>(window.State(), window);
    keyInput->Register(table);
    // Uses both the pitch feature and the mixer's crossfade, so it can't move above either of
    // them.
    midiInput =
        std::make_unique<MainDialogMidiHost>(window, window, window, window, deckPitch->Pitch(),
                                             mixer->Feature().Crossfade());
    midiInput->Feature().Register(table);
    deckDisplay = std::make_unique<MainDeckDisplay>(window, window, window.GetTutorial());
    deckDisplay->Display().Register(table);
    // The window's own rows are entered here, between those of the deck display and the BPM
    // feature.
    window.RegisterShellRows(table);
    // The six window arguments become, in order, the library, the BPM queue, the decks, the
    // guards, the status and the timers.
    bpm = std::make_unique<MainBpmFeature>(window, window, window, window, window, window, window.State());
    bpm->Feature().Register(table);
    // Shares the one safe live mode made above instead of keeping its own.
    library = std::make_unique<MainLibraryFeature>(window, window, safeLive->Mode());
    library->Feature().Register(table);
    // After autoplay: its "Feed To" column follows the setting.
    preferences = std::make_unique<MainPreferencesFeature>(window, window, window.State(), window.GetConsole(),
                                                           window.GetConsoleStrip(), window.GetAudioLibrary(),
                                                           deckAutoplay->Autoplay());
    preferences->Feature().Register(table);
    trackLoading = std::make_unique<MainTrackLoadingFeature>(window, window, window, window, window.State());
    trackLoading->Feature().Register(table);
}

// Defined here because the header only forward-declares the features, and unique_ptr needs the
// complete types to delete them.
MainComposition::~MainComposition() = default;

// Runs after the constructor, so the video rows come after those entered there. Meant to be called
// once: a second call would destroy the first feature although its rows were already registered.
void MainComposition::AddVideo(MainDialog& window, CommandTable& table)
{
    videoFeature = std::make_unique<MainVideoFeature>(window.GetVideo(), window);
    videoFeature->Feature().Register(table);
}
