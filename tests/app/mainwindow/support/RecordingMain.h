#pragma once
// The real main window recording each command it is handed, before its own
// dispatch runs it.

#include "MainDialog.h"

#include <algorithm>
#include <vector>

class RecordingMain : public MainDialog {
public:
    std::vector<int> commands;
    void Command(int id, int value) override
    {
        commands.push_back(id);
        MainDialog::Command(id, value);
    }
    bool Ran(int id) const { return std::find(commands.begin(), commands.end(), id) != commands.end(); }
};
