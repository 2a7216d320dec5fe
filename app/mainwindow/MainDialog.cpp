#include "MainDialog.h"

#include <iterator>

namespace {

constexpr LMenuItem kMenu[] = {
    { -1, "&File" },
    { kCmdQuit, "&Quit" },
    { -1, nullptr },
};

constexpr LKeyToCommandMap kKeys[] = {
    { LKey::Char(u'Q', LKey::kModCommand), kCmdQuit },
};

} // namespace

void MainDialog::InitDialog()
{
    SetMenu(kMenu, std::size(kMenu), kKeys, std::size(kKeys));
}

void MainDialog::Command(int id, int)
{
    switch (id) {
    case kCmdStartBackgroundUpdate:
        CmStartBackgroundUpdate();
        break;
    case kCmdStopBackgroundUpdate:
        CmStopBackgroundUpdate();
        break;
    default:
        break;
    }
}
