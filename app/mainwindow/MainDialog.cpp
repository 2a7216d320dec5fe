#include "MainDialog.h"

#include <iterator>

namespace {

constexpr LMenuItem kMenu[] = {
    { -1, "&File" },
    { kCmdQuit, "&Quit" },
    { -1, nullptr },
    { -1, "&View" },
    { MainDialog::kCmdShowWelcome, "&Welcome Message" },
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
    case kCmdShowWelcome:
        m_infoBar.Show(kWelcomeMessage, "Help", kCmdHelpIndex, nullptr, 0, -1);
        break;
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
