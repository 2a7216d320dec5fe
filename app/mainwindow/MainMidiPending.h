#pragma once
// Continuous MIDI controls wait here until the main window's timer of the
// control fires on the next pass of the event loop: a knob keeps only its
// last value, so two turns before the timer apply once. Values are stored
// inverted (127 minus the controller's), as the sliders count from the top.

#include <array>

#include "MainTimers.h"

struct MainMidiPending {
    enum Knob : int { kPitch, kLow, kLowMid, kMid, kHighMid, kHigh, kKnobs };
    static constexpr int kDecks = 2;
    static constexpr unsigned short kInitialValue = 65;
    // The timer of each knob, deck A then deck B.
    static constexpr int kTimers[kKnobs][kDecks] = {
        { MainTimers::kTimerMidiPitchA, MainTimers::kTimerMidiPitchB },
        { MainTimers::kTimerMidiLowA, MainTimers::kTimerMidiLowB },
        { MainTimers::kTimerMidiLowMidA, MainTimers::kTimerMidiLowMidB },
        { MainTimers::kTimerMidiMidA, MainTimers::kTimerMidiMidB },
        { MainTimers::kTimerMidiHighMidA, MainTimers::kTimerMidiHighMidB },
        { MainTimers::kTimerMidiHighA, MainTimers::kTimerMidiHighB },
    };

    std::array<std::array<unsigned short, kDecks>, kKnobs> pending = MakeInitial();
    int jog[kDecks] = { 0, 0 };

    // Stores the controller's value (0..127, held in range) and returns the
    // timer to arm at 0 ms; 0 for a bad deck.
    int SetKnob(Knob knob, int deck, int controllerValue)
    {
        if (knob < 0 || knob >= kKnobs || deck < 0 || deck >= kDecks)
            return 0;
        const int value = controllerValue < 0 ? 0 : (controllerValue > 127 ? 127 : controllerValue);
        pending[knob][deck] = static_cast<unsigned short>(127 - value);
        return kTimers[knob][deck];
    }
    int AddJog(int deck, int amount)
    {
        if (deck < 0 || deck >= kDecks)
            return 0;
        jog[deck] += amount;
        return MainTimers::kTimerMidiJog;
    }
    int TakeJog(int deck)
    {
        const int amount = jog[deck];
        jog[deck] = 0;
        return amount;
    }
    // The knob and deck a timer applies; false for other ids.
    static bool KnobOfTimer(int id, Knob& knob, int& deck)
    {
        for (int k = 0; k < kKnobs; ++k)
            for (int d = 0; d < kDecks; ++d)
                if (kTimers[k][d] == id) {
                    knob = static_cast<Knob>(k);
                    deck = d;
                    return true;
                }
        return false;
    }
    // An equaliser slider's position (0..100) for a pending value.
    static int SliderPosition(unsigned short value) { return value * 100 / 127; }

private:
    static std::array<std::array<unsigned short, kDecks>, kKnobs> MakeInitial()
    {
        std::array<std::array<unsigned short, kDecks>, kKnobs> values {};
        for (auto& knob : values)
            knob.fill(kInitialValue);
        return values;
    }
};
