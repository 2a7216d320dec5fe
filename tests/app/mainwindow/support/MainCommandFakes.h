#pragma once
// Stand-ins for what the main window's dispatch hands on: every owner there,
// each action recorded as "Name(arguments)"; a library list of a given size
// and selection; a main window that counts its control refreshes.

#include "MainDialog.h"
#include "MenuState.h"

#include <string>
#include <vector>

class RecordingHandlers : public MainDialogHandlers {
public:
    bool Provides(MainRole) const override { return true; }
    void FillMenuSnapshot(MenuSnapshot& s) override { s.clipCount = clipCount; }
    int FindFreestDeck() override
    {
        Record("FindFreestDeck", {});
        return freestDeck;
    }
    bool RemoveSelectedClips() override
    {
        Record("RemoveSelectedClips", {});
        return clipsSelected;
    }
    bool IsMasterEffectsVisible() override { return masterEffectsVisible; }
    bool IsVideoDisplayVisible() override { return videoDisplayVisible; }
    bool IsVideoControlsVisible() override { return false; }
    bool SelectTabWithDataTag(int tag) override
    {
        Record("SelectTabWithDataTag", { tag });
        return true;
    }

    std::vector<std::string> calls;
    int freestDeck = 9;
    bool clipsSelected = false;
    bool masterEffectsVisible = false;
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
    int refreshes = 0;
};
