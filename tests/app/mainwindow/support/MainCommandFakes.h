#pragma once
// Stand-ins around the main window's dispatch: a library list of a given
// size and selection; a main window that counts its control refreshes,
// records the loads and drags it is handed as "Name(arguments)" and can
// stand without the owners of the commands.

#include "DJConsoleGUI.h"
#include "LAlert.h"
#include "MainDialog.h"
#include "MenuState.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FakeLibraryView : public MainLibraryView {
public:
    long ItemCount() const override { return long(items); }
    long SelectedCount() const override { return long(selectedRows.size()); }
    long FirstSelectedRow() const override { return selectedRows.empty() ? -1 : selectedRows.front(); }
    long ItemIdOfRow(long row) const override { return row == negativeRow ? -1 : row; }
    bool ItemFileExists(long) const override { return fileExists; }
    void UpdateDeckColumn(long item, int deck, bool on) override
    {
        columnUpdates.push_back(std::to_string(item) + "," + std::to_string(deck) + "," + (on ? "on" : "off"));
    }

    long items = 0;
    std::vector<long> selectedRows;
    long negativeRow = -2;
    bool fileExists = true;
    std::vector<std::string> columnUpdates;
};

class CountingMainDialog : public MainDialog {
public:
    void EnableControls() override
    {
        ++refreshes;
        MainDialog::EnableControls();
    }
    // Alerts are answered here and recorded, never waited on.
    short RunAlert(LAlert& alert) override
    {
        alertTexts.push_back(alert.message);
        return 1;
    }
    // The loads, conversions, drops and caching the dispatch hands the
    // shell, recorded as "Name(arguments)" and not run: nothing is loaded.
    void CmAddTrackToDeck(int deck, int id) override { Record("CmAddTrackToDeck", deck, id); }
    int FindFreestDeck() override
    {
        shellCalls.push_back("FindFreestDeck()");
        return freestDeck;
    }
    void StopConverting(int deck) override { shellCalls.push_back("StopConverting(" + std::to_string(deck) + ")"); }
    void CmCacheSelectedFiles() override { shellCalls.push_back("CmCacheSelectedFiles()"); }
    void EvTrackDragging(int x, int y) override { Record("EvTrackDragging", x, y); }
    void EvTrackDragFinish(int x, int y) override { Record("EvTrackDragFinish", x, y); }
    bool Provides(MainRole role) const override { return ownersThere && MainDialog::Provides(role); }
    int refreshes = 0;
    bool ownersThere = true;
    std::vector<std::string> alertTexts;
    std::vector<std::string> shellCalls;
    int freestDeck = 9;

protected:
    void Record(const char* name, int a, int b)
    {
        shellCalls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    // The dispatch tests run without sound hardware; the start-up's
    // "No Device Connected" alert would stand in front of theirs.
    int CountUsableOutputDevices() const override { return 1; }
};

// The console strip's questions, answered from the main window's state.
class MainStripHost : public DJConsoleGUIHost {
public:
    explicit MainStripHost(MainDialog& window) : main(window) { }
    bool IsShuffleMode() const override { return main.IsShuffleMode(); }
    bool IsSmallMode() const override { return false; }
    void CmAutoPlay() override { }
    void CmToggleShuffleMode() override { }
    bool GetKeyCommand(int, const char*&, LKey&) const override { return false; }
    MainDialog& main;
};

// The main window on screen with the fake library, closed after each test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LMainWindow::iDontQuitCounter = 0;
        main.SetLibraryView(&library);
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));
        main.shellCalls.clear();
        main.refreshes = 0;
    }
    void TearDown() override
    {
        main.AttachCommandTargets(nullptr, nullptr, nullptr, nullptr);
        if (main.HasWindow()) {
            main.bSystemQuit = true;
            main.MainWindowDestroyCommon();
        }
    }

    FakeLibraryView library;
    CountingMainDialog main;
};
