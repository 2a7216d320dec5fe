#pragma once
// Autoplay's decks over the mixing console itself: values read from the
// engine's decks (the position as heard now, taken under the player lock),
// tracks loaded from the audio library straight into the decks (with the
// stored BPM and first beat), transport and crossfader on the console. The
// deck panels, when given, follow what autoplay does. Main thread only.

#include <functional>

#include "MainAutoplay.h"

class DJConsole;
class DJDeckGUI;
class LPlayList;

class MainAutoplayConsoleDecks : public MainAutoplayDecks {
public:
    // loadedItems: the window's library item id per deck (-1 none), kept
    // current by LoadItem and Clear.
    MainAutoplayConsoleDecks(DJConsole& console, LPlayList& library, long (&loadedItems)[2]);

    // Optional: the deck panels that show the decks (null for none).
    void SetPanels(DJDeckGUI* a, DJDeckGUI* b) { m_panels[0] = a, m_panels[1] = b; }
    // Told after a track was loaded (deck, id), a deck was emptied (deck,
    // -1) and the crossfader moved.
    std::function<void(int deck, long id)> onDeckItem;
    std::function<void(int position)> onCrossfader;
    // Asked before a deck is emptied: stops a conversion into it.
    std::function<void(int deck)> stopConverting;
    // When set, loads a library item in place of the direct load (the
    // window's own loading path: conversion, cache, cue points); it must not
    // alert and returns whether the deck holds the item.
    std::function<bool(int deck, int id)> loadItem;

    MainAutoplayDeckValues Values(int deck) const override;
    long LoadedItem(int deck) const override;
    bool LoadItem(int deck, int id) override;
    void Play(int deck) override;
    void PlayFrom(int deck, int64_t outputFrame) override;
    // The console places the deck in the mix itself (CmPlayDeckAligned).
    void PlayAligned(int deck, int reference, int64_t referenceFrame, int64_t deckFrame) override;
    void Pause(int deck) override;
    void Seek(int deck, int64_t outputFrame) override;
    void Clear(int deck) override;
    int Crossfader() const override;
    void SetCrossfader(int position) override;
    void DropLoopsAndPause() override;

    // The samples per beat the library's BPM text gives (0 without one).
    static int SamplesPerBeatOfBPM(const char* text, double* bpm = nullptr);

private:
    DJConsole& m_console;
    LPlayList& m_library;
    long (&m_items)[2];
    DJDeckGUI* m_panels[2] = { nullptr, nullptr };
};
