/*
 * One object plays all four roles that TrackLoading works through, which is why the constructor
 * passes itself four times. Control enters through Feature() and comes back through the overrides,
 * which act on the references held here. Those referenced objects belong to others and must
 * outlive this one.
 */
#pragma once
// The track loading feature over the window: the shell's loads, library
// list and drops, the command state's loaded items, the deck panels, the
// menus and the window's background updates.

#include "TrackLoading.h"

class LMainWindow;
class MainTrackLoadingShell;
class ShellDecks;
class ShellMenus;
struct MainCommandState;

class MainTrackLoadingFeature final : public LoadingLibrary, public LoadingDecks, public LoadingDrag, public LoadingWindow {
public:
    MainTrackLoadingFeature(LMainWindow& window, MainTrackLoadingShell& shell, ShellDecks& decks, ShellMenus& menus,
                            MainCommandState& state)
        : m_window(window), m_shell(shell), m_decks(decks), m_menus(menus), m_state(state),
          m_feature(*this, *this, *this, *this)
    {
    }
    // m_feature is built on this very object; a copied one could go on calling the object it was
    // copied from.
    MainTrackLoadingFeature(const MainTrackLoadingFeature&) = delete;
    MainTrackLoadingFeature& operator=(const MainTrackLoadingFeature&) = delete;

    TrackLoading& Feature() { return m_feature; }

    long SelectedItem() const override;
    void UnmarkDeck(long item, int deck) override;
    void CacheSelected() override;

    void Load(int deck, long item) override;
    int FreestDeck() override;
    void StopConverting(int deck) override;
    long LoadedItem(int deck) const override;
    void ForgetTrack(int deck) override;

    void ShowDropTargets() override;
    void Dragging(long x, long y) override;
    void Dropped(long x, long y) override;

    void Alert(const char* text, const char* caption) override;
    void RefreshControls() override;
    void StartBackgroundUpdate() override;
    void StopBackgroundUpdate() override;

private:
    LMainWindow& m_window;
    MainTrackLoadingShell& m_shell;
    ShellDecks& m_decks;
    ShellMenus& m_menus;
    MainCommandState& m_state;
    // Declared last, so the references above are bound before it is built and are still there
    // while it is destroyed.
    TrackLoading m_feature;
};
