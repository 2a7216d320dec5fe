#include "MainComposition.h"

#include "MainDeckAutoplay.h"
#include "MainDeckCues.h"
#include "MainDeckPitch.h"
#include "MainDeckTransport.h"
#include "MainDialog.h"
#include "MainEffectsFeature.h"
#include "MainMixer.h"
#include "MainSafeLive.h"
#include "MainSamples.h"
#include "MainTrackLoadingFeature.h"
#include "MainVideoFeature.h"

#include "CommandTable.h"

#include "DeckAutoplay.h"
#include "DeckCues.h"
#include "DeckPitch.h"
#include "DeckTransport.h"
#include "Effects.h"
#include "Mixer.h"
#include "SafeLiveMode.h"
#include "Samples.h"
#include "TrackLoading.h"
#include "VideoFeature.h"

MainComposition::MainComposition(MainDialog& window, CommandTable& table)
{
    // A refused row is reported by the table itself, at start-up.
    deckTransport = std::make_unique<MainDeckTransport>(window);
    deckTransport->Transport().Register(table);
    mixer = std::make_unique<MainMixer>(window);
    mixer->Feature().Register(table);
    deckPitch = std::make_unique<MainDeckPitch>(window);
    deckPitch->Pitch().Register(table);
    safeLive = std::make_unique<MainSafeLive>(window);
    safeLive->Mode().Register(table);
    deckCues = std::make_unique<MainDeckCues>(window);
    deckCues->Cues().Register(table);
    samples = std::make_unique<MainSamples>(window);
    samples->Feature().Register(table);
    deckAutoplay = std::make_unique<MainDeckAutoplay>(window);
    deckAutoplay->Autoplay().Register(table);
    effectsFeature = std::make_unique<MainEffectsFeature>(window);
    effectsFeature->Feature().Register(table);
    trackLoading = std::make_unique<MainTrackLoadingFeature>(window, window, window, window, window.State());
    trackLoading->Feature().Register(table);
}

MainComposition::~MainComposition() = default;

void MainComposition::AddVideo(MainDialog& window, CommandTable& table)
{
    videoFeature = std::make_unique<MainVideoFeature>(window);
    videoFeature->Feature().Register(table);
}
