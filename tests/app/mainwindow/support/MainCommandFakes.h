#pragma once
// Stand-ins for what the main window's dispatch hands on: every owner there,
// each action recorded as "Name(arguments)"; a library list of a given size
// and selection; a main window that counts its control refreshes.

#include "DJConsoleGUI.h"
#include "LAlert.h"
#include "MainDialog.h"
#include "MenuState.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RecordingHandlers : public MainDialogHandlers {
public:
    bool Provides(MainRole) const override { return true; }
    void FillMenuSnapshot(MenuSnapshot& s) override { s.clipCount = clipCount; }
    bool IsVideoDisplayVisible() override { return videoDisplayVisible; }
    bool IsVideoControlsVisible() override { return false; }
    bool SelectTabWithDataTag(int tag) override
    {
        Record("SelectTabWithDataTag", { tag });
        return true;
    }

    std::vector<std::string> calls;
    bool videoDisplayVisible = false;
    int clipCount = 0;

protected:
    void NotBuilt(const char* name, std::initializer_list<intptr_t> arguments) override { Record(name, arguments); }

private:
    void Record(const char* name, std::initializer_list<intptr_t> arguments)
    {
        std::string call = std::string(name) + "(";
        bool first = true;
        for (intptr_t a : arguments) {
            call += (first ? "" : ",") + std::to_string(a);
            first = false;
        }
        calls.push_back(call + ")");
    }
};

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
    int refreshes = 0;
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

// The main window on screen with the recording owners and the fake library,
// closed after each test.
template <class Handlers>
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        LMainWindow::iDontQuitCounter = 0;
        main.SetCommandHandlers(&handlers);
        main.SetLibraryView(&library);
        ASSERT_TRUE(main.MainWindowInitWindow());
        main.MainWindowInitCommon();
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(main.GetGtkWindow()); }));
        handlers.calls.clear();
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

    Handlers handlers;
    FakeLibraryView library;
    CountingMainDialog main;
};
