#pragma once
// Holding the user's input back while a pump serves only part of the queue:
// the skip-mouse pump leaves mouse events for the application loop, the
// update-only pump redraws without acting on any input. Held events keep
// their order and go, before anything newer, to the first dispatch made
// without a hold. Main thread only.

#include <cstddef>

class LInputHold {
public:
    enum class Kind { Mouse, AllInput };
    explicit LInputHold(Kind kind);
    ~LInputHold();
    LInputHold(const LInputHold&) = delete;
    LInputHold& operator=(const LInputHold&) = delete;

    // Events held now, not yet given to the toolkit.
    static size_t HeldCount();

private:
    Kind m_kind;
};

// Routes the toolkit's events through the hold (LGuiInit installs it).
void LInputHoldInstall();
