// The main window's crossfader with its timed automatic fade.
#include "MainDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "LUserSetting.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

namespace {

// Position 0 is the end that belongs to deck 0 and 100 the end that belongs to deck 1.
constexpr int kCrossFadeMin = 0, kCrossFadeMax = 100;
constexpr int kShortestCrossFadeSeconds = 2, kLongestCrossFadeSeconds = 300;
constexpr int kTutorialBothDecksFaded = 4;

bool IsDeck(int deck)
{
    return deck == 0 || deck == 1;
}

} // namespace

int64_t MainDialog::DeckNowMs()
{
    // A clock set on the window replaces the system one, and the whole fade then runs on its time.
    if (m_deck.clock != nullptr)
        return m_deck.clock->NowMs();
    // Monotonic: a change of the wall clock does not make the fade jump.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int MainDialog::CrossFadeSeconds()
{
    char text[kSettingValueBytes] = "";
    _LUserSettingGetString("Settings", "CrossFadeTime", "", text);
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    // Empty text, text without a leading number and values outside 2 to 300 give the default.
    // Trailing text is not looked at, so "12abc" counts as 12. A number too large for long is held
    // at the limit by strtol and so fails the range check.
    if (text[0] == 0 || end == text || seconds < kShortestCrossFadeSeconds || seconds > kLongestCrossFadeSeconds)
        return kDefaultCrossFadeSeconds;
    return int(seconds);
}

// ---- crossfader

void MainDialog::SetCrossfadePosition(int position)
{
    if (m_cmdConsole == nullptr)
        return;
    position = std::clamp(position, kCrossFadeMin, kCrossFadeMax);
    m_cmdConsole->SetCrossFadePosition(position);
    // CmSetCrossfadePosition and the automatic fade take this stored value as the current
    // position, so it must change together with the console. No fade is cancelled here, which lets
    // the timer step use this method too.
    m_commandState.crossfaderPosition = position;
    if (m_cmdStrip != nullptr)
        m_cmdStrip->GetCrossFader().SetPosition(position);
    if ((position == kCrossFadeMin || position == kCrossFadeMax) && m_cmdConsole->IsDeckPlaying(0) &&
        m_cmdConsole->IsDeckPlaying(1))
        Handlers().EvTutorialEvents(kTutorialBothDecksFaded);
}

void MainDialog::CancelAutoCrossFade()
{
    // 9 stands for no fade. The timer step acts on targets 0 and 1 alone, so a tick that still
    // arrives after this does nothing.
    m_deck.autoFade.targetDeck = 9;
    m_deck.autoFade.accumulatedMs = 0;
    if (m_cmdStrip != nullptr) {
        m_cmdStrip->SetAutoFadeLit(false, false);
        m_cmdStrip->EnableControls();
    }
    TimerReset(kTimerAutoCrossFade);
}

// The manual path: unlike SetCrossfadePosition it can be refused by autoplay or Safe Live Mode,
// and a real move ends a running automatic fade.
void MainDialog::CmSetCrossfadePosition(int position)
{
    if (m_cmdConsole == nullptr)
        return;
    position = std::clamp(position, kCrossFadeMin, kCrossFadeMax);
    if (RefusedByAutoplay(false))
        return;
    const int current = m_commandState.crossfaderPosition;
    // A move from 50 to 70 fades deck 1 in. It is refused if deck 1 is stopped while deck 0 plays;
    // with both playing, or both stopped, it goes through.
    if (m_commandState.safeLiveMode) {
        // Moving away from the only playing deck would silence it.
        const int fadingIn = position >= current ? 1 : 0;
        if (!m_cmdConsole->IsDeckPlaying(fadingIn) && m_cmdConsole->IsDeckPlaying(1 - fadingIn)) {
            if (m_cmdStrip != nullptr)
                m_cmdStrip->CmShowSafeModeBubbleTip();
            // The control goes back to where the mix is.
            if (m_cmdStrip != nullptr)
                m_cmdStrip->GetCrossFader().SetPosition(current);
            return;
        }
    }
    // Leaves before the cancel below, so a repeat of the current position does not end a running
    // fade.
    if (position == current)
        return;
    if (m_deck.autoFade.targetDeck != 9)
        CancelAutoCrossFade();
    SetCrossfadePosition(position);
}

// Starts a fade towards the given deck, or turns a running one round, since target, start time and
// covered time are all set anew. Nothing happens when the fader is already at that end.
void MainDialog::CmAutoCrossFade(DJDeckPosition position)
{
    const int deck = int(position);
    if (!IsDeck(deck) || m_cmdConsole == nullptr)
        return;
    const int end = deck == 0 ? kCrossFadeMin : kCrossFadeMax;
    const int current = m_commandState.crossfaderPosition;
    if (current == end)
        return;
    if (RefusedByAutoplay(false))
        return;
    if (m_commandState.safeLiveMode && !m_cmdConsole->IsDeckPlaying(deck) && m_cmdConsole->IsDeckPlaying(1 - deck)) {
        if (m_cmdStrip != nullptr)
            m_cmdStrip->CmShowSafeModeBubbleTip();
        return;
    }
    m_deck.autoFade.targetDeck = deck;
    if (m_cmdStrip != nullptr) {
        m_cmdStrip->SetAutoFadeLit(deck == 0, deck == 1);
        m_cmdStrip->EnableControls();
    }
    m_deck.autoFade.lastStepMs = DeckNowMs();
    // The fade starts from the current position as if it had run that long.
    const int64_t seconds = CrossFadeSeconds();
    // Position / 100 times the duration in milliseconds shortens to position * seconds * 10. At
    // position 30 with 10 seconds this is 3000 ms. Towards deck 1 the fade has 3000 ms behind it;
    // towards deck 0 it has 7000, which the timer step turns back into 100 - 70 = 30.
    const int64_t covered = int64_t(current) * seconds * 10;
    m_deck.autoFade.accumulatedMs = deck == 1 ? covered : seconds * 1000 - covered;
    TimerSet(kTimerAutoCrossFade, kAutoCrossFadeStepMs);
}

// One step of the fade. Each step sets the timer again for the next one.
void MainDialog::TmAutoCrossFadeUpdate()
{
    const int target = m_deck.autoFade.targetDeck;
    if (target != 0 && target != 1)
        return;
    const int current = m_commandState.crossfaderPosition;
    // The step that reaches the end still sets the timer. The following one finds the fader there
    // and switches the fade off.
    if ((target == 0 && current == kCrossFadeMin) || (target == 1 && current == kCrossFadeMax)) {
        CancelAutoCrossFade();
        return;
    }
    const int64_t now = DeckNowMs();
    // A clock that went back (it never should) counts as no time.
    m_deck.autoFade.accumulatedMs += std::max<int64_t>(now - m_deck.autoFade.lastStepMs, 0);
    m_deck.autoFade.lastStepMs = now;
    // The setting is read again on each step, so a change during a fade rescales the time already
    // covered.
    const int64_t duration = int64_t(CrossFadeSeconds()) * 1000;
    // With 10 seconds and 3050 ms covered, f is 30 after integer division, giving position 30
    // towards deck 1 and 70 towards deck 0. The clamp catches a late tick that runs past the
    // duration.
    const int64_t f = std::clamp<int64_t>(m_deck.autoFade.accumulatedMs * 100 / duration, kCrossFadeMin, kCrossFadeMax);
    SetCrossfadePosition(target == 1 ? int(f) : kCrossFadeMax - int(f));
    TimerSet(kTimerAutoCrossFade, kAutoCrossFadeStepMs);
}
