// The main window's keyboard and wheel: the command lists, key presses and
// repeats through the keyboard list's map, Escape, Ctrl+A and Ctrl+F on the
// pane in front, and the wheel over the selected tab's list.

#include "MainDialog.h"
#include "MainSampleList.h"

#include "MainComposition.h"
#include "MainDialogKeysAndMidi.h"
#include "MainDialogVideo.h"

#include "VAudioLibraryGui.h"
#include "VKeyCommands.h"

#include "VFloatingWindow.h"

#include "LMenu.h"

namespace {

// The window whose parts answer the floating windows' keys.
const MainKeysAndMidi* gPaneKeysOwner = nullptr;

} // namespace

MainKeysAndMidi::MainKeysAndMidi(MainKeyShell& shell, ShellMenus& menus, ShellCommands& commands, KeyInput& keys,
                                 LWindow& window, const MainKeyPanes& panes, MainDialogMidiHost& midi)
    : keyHost(shell, menus, commands, keys, window, panes),
      keyInput(VKeyCommandsSingleton::Instance(), keyHost),
      wheel(keyInput),
      midiHost(midi),
      monitor(VKeyCommandsMIDISingleton::Instance(), midi.Processor())
{
    // Escape, select all and find in a floating window act on its pane.
    gPaneKeysOwner = this;
    VFloatingWindow::pPaneKeys = [this](VFloatingWindow& floating, LKey key) {
        if (key.code != VKeyInput::kKeyEscape && key.code != VKeyInput::kKeySelectAll &&
            key.code != VKeyInput::kKeySearch)
            return false;
        const VKeyInputHost::Window kind = keyHost.KindOf(floating);
        if (kind == VKeyInputHost::kOtherWindow || !keyHost.IsFloatingShown(kind))
            return false;
        return keyHost.InFloating(kind, [&] {
            if (key.code == VKeyInput::kKeyEscape)
                return keyInput.ClearSearchInFront();
            return keyInput.EvKeyDown(key);
        });
    };
}

MainKeysAndMidi::~MainKeysAndMidi()
{
    if (gPaneKeysOwner != this)
        return;
    gPaneKeysOwner = nullptr;
    VFloatingWindow::pPaneKeys = nullptr;
}

void MainDialog::DefineKeyCommands() const
{
    VKeyCommands& keys = VKeyCommandsSingleton::Instance();
    ::DefineKeyCommands(keys, VKeyCommandsMIDISingleton::Instance());
    size_t count = 0;
    const LKeyToCommandMap* map = keys.Map(count);
    static constexpr LMenuItem kNoMenus[1] = {};
    LMainMenu::AppendMenus(kNoMenus, 0, map, count);
}

void MainDialog::InitKeysAndMidi()
{
    if (m_keysAndMidi)
        return;
    DefineKeyCommands();
    // The empty library's hint names the key that adds music, as the user
    // has it bound.
    VAudioLibraryGui::SetKeyTextLookup(
        [](int command) { return KeyShortcutTextForCommand(VKeyCommandsSingleton::Instance(), command); });
    const MainKeyPanes panes { GetTabBar(),           GetAudioLibraryGui(),  GetSoundClipList(), GetSoundClipStrip(),
                               GetFloatingPlaylist(), GetFloatingSamples(), GetFloatingEffects() };
    m_keysAndMidi =
        std::make_unique<MainKeysAndMidi>(*this, *this, *this, *m_features->keyInput, *this, panes, *m_features->midiInput);
    m_keysAndMidi->wheel.MouseHandlerInit(*this);
    StartMidiMonitor();
}

bool MainDialog::EvKeyDown(LKey key)
{
    if (m_keysAndMidi && m_keysAndMidi->keyInput.EvKeyDown(key))
        return true;
    // Keys of no row go to the menus' own (Quit, Undo, ...); a row's key the
    // input declined (typing, shortcuts off) must not run through them.
    if (VKeyCommandsSingleton::Instance().FindByKey(key) != nullptr)
        return false;
    return LMainWindow::EvKeyDown(key);
}

bool MainDialog::EvKeyRepeat(LKey key)
{
    return m_keysAndMidi && m_keysAndMidi->keyInput.EvKeyRepeat(key);
}

bool MainDialog::EvKeySelectAll()
{
    return m_keysAndMidi && m_keysAndMidi->keyInput.EvKeySelectAll();
}

bool MainDialog::EvKeySearch()
{
    return m_keysAndMidi && m_keysAndMidi->keyInput.EvKeySearch();
}

void MainDialog::EvMouseWheel(int x, int y, int delta)
{
    if (m_keysAndMidi)
        m_keysAndMidi->keyInput.EvMouseWheel(x, y, delta);
}

void MainDialog::PadSelectionChanged()
{
    GetSampleList().EvClipBottomPanelGUIUpdate();
}

bool MainDialog::IsVideoFullScreen()
{
    return GetVideo().Display().IsFullscreen();
}

void MainDialog::LeaveVideoFullScreen()
{
    if (IsVideoFullScreen())
        GetVideo().Display().CmStopFullscreen();
}

VVideoGUI& MainDialog::VisibleVideoList()
{
    return GetVideo().Visible();
}
