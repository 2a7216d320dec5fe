/*
 * Holds the crossfader between 0 and 100 and moves it by hand, by key step or by a timed fade.
 * Move applies the window's refusals and ends a running fade before it changes the position.
 * AutoFade fills m_fade and starts the timer; Tick then turns elapsed time into a position and
 * calls SetPosition directly, so a fade does not cancel itself.
 */
#include "Crossfader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

void Crossfader::SetPosition(int position)
{
    if (!m_console.HasConsole())
        return;
    position = std::clamp(position, kLeft, kRight);
    m_console.Apply(position);
    if ((position == kLeft || position == kRight) && m_console.IsPlaying(0) && m_console.IsPlaying(1))
        m_window.BothDecksFaded();
}

bool Crossfader::RefusedFadingIn(int deck)
{
    // Refuses only when deck is silent and the other one plays; with both stopped, or towards a
    // playing deck, the move goes through.
    if (!m_window.SafeLiveMode() || m_console.IsPlaying(deck) || !m_console.IsPlaying(1 - deck))
        return false;
    m_window.ShowSafeLiveRefusal();
    return true;
}

void Crossfader::Move(int position)
{
    if (!m_console.HasConsole())
        return;
    position = std::clamp(position, kLeft, kRight);
    if (m_window.RefusesMove())
        return;
    const int current = m_console.Position();
    // Moving away from the only playing deck would silence it; the control
    // goes back to where the mix is.
    if (RefusedFadingIn(position >= current ? 1 : 0)) {
        m_console.ShowControlAt(current);
        return;
    }
    if (position == current)
        return;
    if (m_fade.targetDeck != AutoCrossfade::kNoFade)
        CancelAutoFade();
    SetPosition(position);
}

void Crossfader::Step(int direction)
{
    const int at = m_console.Position();
    if (direction < 0 && at != kLeft)
        Move(std::max(kLeft, at - m_window.Shift()));
    else if (direction > 0 && at != kRight)
        Move(std::min(kRight, at + m_window.Shift()));
}

void Crossfader::AutoFade(int deck)
{
    if ((deck != 0 && deck != 1) || !m_console.HasConsole())
        return;
    const int current = m_console.Position();
    if (current == (deck == 0 ? kLeft : kRight))
        return;
    if (m_window.RefusesMove() || RefusedFadingIn(deck))
        return;
    m_fade.targetDeck = deck;
    m_console.ShowAutoFade(deck);
    m_fade.lastStepMs = m_clock.NowMs();
    // The fade starts from the current position as if it had run that long.
    const int64_t seconds = FadeSeconds(m_clock.StoredFadeTime());
    // At position 25 with an 8 second fade, 25 * 8 * 10 = 2000 ms are covered towards deck 1, or
    // 8000 - 2000 = 6000 ms towards deck 0.
    const int64_t covered = int64_t(current) * seconds * 10;
    m_fade.accumulatedMs = deck == 1 ? covered : seconds * 1000 - covered;
    m_clock.StartTimer(kStepMs);
}

void Crossfader::CancelAutoFade()
{
    m_fade.targetDeck = AutoCrossfade::kNoFade;
    m_fade.accumulatedMs = 0;
    m_console.ShowAutoFade(-1);
    m_clock.StopTimer();
}

void Crossfader::Tick()
{
    if (!Fading())
        return;
    const int target = m_fade.targetDeck;
    const int current = m_console.Position();
    // The tick after the one that reached the end comes here and stops the timer.
    if (current == (target == 0 ? kLeft : kRight)) {
        CancelAutoFade();
        return;
    }
    const int64_t now = m_clock.NowMs();
    // A clock that went back (it never should) counts as no time.
    m_fade.accumulatedMs += std::max<int64_t>(now - m_fade.lastStepMs, 0);
    m_fade.lastStepMs = now;
    // The stored time is read again at every step; FadeSeconds gives at least 2, so the division
    // below is never by zero.
    const int64_t duration = int64_t(FadeSeconds(m_clock.StoredFadeTime())) * 1000;
    const int f = int(std::clamp<int64_t>(m_fade.accumulatedMs * 100 / duration, kLeft, kRight));
    // At 6000 of 8000 ms f is 75, which towards deck 0 is position 25.
    SetPosition(target == 1 ? f : kRight - f);
    m_clock.StartTimer(kStepMs);
}

int Crossfader::FadeSeconds(const std::string& stored)
{
    const char* text = stored.c_str();
    char* end = nullptr;
    errno = 0;
    const long seconds = std::strtol(text, &end, 10);
    // Text after the digits is ignored, so "12s" gives 12, while "1" and "301" are out of range
    // and give 8.
    if (text[0] == 0 || end == text || errno != 0 || seconds < kShortestFadeSeconds || seconds > kLongestFadeSeconds)
        return kDefaultFadeSeconds;
    return int(seconds);
}
