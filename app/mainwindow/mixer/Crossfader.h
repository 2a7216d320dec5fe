#pragma once
// The crossfader: a hand's move (refused by autoplay, and in Safe Live Mode
// when it would fade out the only playing deck), the keys' steps, its ends
// and centre, and the timed automatic fade towards a deck, stepped by the
// window's timer on a monotonic clock.

#include <cstdint>
#include <string>

// The console's crossfader and the strip's control of it.
class CrossfaderConsole {
public:
    virtual ~CrossfaderConsole() = default;
    // The window has a console to mix on.
    virtual bool HasConsole() const = 0;
    virtual bool IsPlaying(int deck) const = 0;
    // Where the mix is, as the window keeps it for its menus and loading.
    virtual int Position() const = 0;
    // The console's crossfader, the kept position and the strip's control.
    virtual void Apply(int position) = 0;
    // The strip's control alone, put back to where the mix is.
    virtual void ShowControlAt(int position) = 0;
    // The strip's automatic-fade buttons: the one towards deck lit (-1:
    // neither), the strip's other controls enabled to match.
    virtual void ShowAutoFade(int deck) = 0;
};

// The window's rules around the mix.
class CrossfaderWindow {
public:
    virtual ~CrossfaderWindow() = default;
    // Autoplay's refusal of a hand on the mix, telling the user why.
    virtual bool RefusesMove() = 0;
    virtual bool SafeLiveMode() const = 0;
    // Safe Live Mode's tip on the strip.
    virtual void ShowSafeLiveRefusal() = 0;
    // The crossfader reached an end with both decks playing.
    virtual void BothDecksFaded() = 0;
    // The crossfader keys' step, in percent.
    virtual int Shift() const = 0;
};

// Time for the automatic fade.
class CrossfaderClock {
public:
    virtual ~CrossfaderClock() = default;
    // Monotonic milliseconds.
    virtual int64_t NowMs() = 0;
    // The stored fade time ("CrossFadeTime"); empty when none.
    virtual std::string StoredFadeTime() const = 0;
    // The window's timer that calls Tick after ms.
    virtual void StartTimer(unsigned ms) = 0;
    virtual void StopTimer() = 0;
};

// The automatic fade: its target deck (0, 1, or kNoFade), the fade time
// covered and the clock when it was last stepped.
struct AutoCrossfade {
    static constexpr int kNoFade = 9;
    int targetDeck = kNoFade;
    int64_t accumulatedMs = 0;
    int64_t lastStepMs = 0;
};

class Crossfader {
public:
    // Deck A alone at kLeft, deck B alone at kRight.
    static constexpr int kLeft = 0, kRight = 100, kCentre = 50;
    static constexpr unsigned kStepMs = 50;
    static constexpr int kDefaultFadeSeconds = 8;
    static constexpr int kShortestFadeSeconds = 2, kLongestFadeSeconds = 300;

    Crossfader(CrossfaderConsole& console, CrossfaderWindow& window, CrossfaderClock& clock)
        : m_console(console), m_window(window), m_clock(clock)
    {
    }

    // Puts the mix at position (clamped) with no guard and no cancelling:
    // autoplay's and the panel's own moves.
    void SetPosition(int position);
    // A hand's move to position: refused by autoplay and, in Safe Live Mode,
    // away from the only playing deck; it ends an automatic fade.
    void Move(int position);
    // The keys' step of Shift() percent to the left (-1) or right (+1);
    // nothing at that end.
    void Step(int direction);
    // The timed fade towards deck (0 or 1) from where the mix is.
    void AutoFade(int deck);
    void CancelAutoFade();
    // The timer's step of a running fade.
    void Tick();

    const AutoCrossfade& AutoFadeState() const { return m_fade; }
    // The fade time stored as text in seconds: kDefaultFadeSeconds when
    // empty, not a number or outside the shortest..longest range.
    static int FadeSeconds(const std::string& stored);

private:
    bool Fading() const { return m_fade.targetDeck == 0 || m_fade.targetDeck == 1; }
    // Safe Live Mode: fading in a silent deck while the other plays alone.
    bool RefusedFadingIn(int deck);

    CrossfaderConsole& m_console;
    CrossfaderWindow& m_window;
    CrossfaderClock& m_clock;
    AutoCrossfade m_fade;
};
