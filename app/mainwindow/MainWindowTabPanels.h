#pragma once
// The docked panels the window builds into its tab area itself.

#include "MainDialogServices.h"

class MainDialog;

// The Deck Effects tab.
class MainDeckEffectsTab : public MainDockedPanel {
public:
    explicit MainDeckEffectsTab(MainDialog& main) : m_main(main) { }
    bool InitPanel(LWindow& host) override;
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override;
    void ShowPanel(bool show) override;

private:
    MainDialog& m_main;
};

// The "Audio Library" tab.
class MainAudioLibraryTab : public MainDockedPanel {
public:
    explicit MainAudioLibraryTab(MainDialog& main) : m_main(main) { }
    bool InitPanel(LWindow& host) override;
    void DestroyPanel() override;
    void MovePanel(int x, int y, int width, int height) override;
    void ShowPanel(bool show) override;

private:
    MainDialog& m_main;
};
