/*
 * Runs the life of a window that shows an undocked panel. Open creates it the first time and
 * afterwards only shows it; HideFloatingWindow keeps it alive, while CloseFloatingWindow tears it
 * down and so stores its geometry. The close box only sends iCloseCommand to the parent. A key
 * press is offered to pPaneKeys first, then MapKey looks it up among the menus' keys.
 */
#include "VFloatingWindow.h"

#include "LDragDropHandler.h"
#include "LMenu.h"
#include "LProduct.h"
#include "LTextCopy.h"


void (*VFloatingWindow::pOpenHelpPage)(const char* page) = nullptr;
std::function<bool(VFloatingWindow&, LKey)> VFloatingWindow::pPaneKeys;

VFloatingWindow::VFloatingWindow() = default;

VFloatingWindow::~VFloatingWindow()
{
    // Virtual calls made from here reach this class's DestroyDialog, not a derived one, so a kind
    // with its own teardown has to close in its own destructor, as VFloatingVideoDisplay does.
    CloseFloatingWindow();
}

const char* VFloatingWindow::ProductLine()
{
    return LProductLine();
}

void VFloatingWindow::Open(LWindow* parent, const char* section, int command)
{
    // Shown again where it was; the settings are read once.
    if (bOpened && HasWindow()) {
        ShowWindow(true);
        return;
    }
    // The close command stays that of the first call, while the section is taken again when the
    // window reopens after a close.
    if (!bOpened)
        iCloseCommand = command;
    CopyOnCharacterBoundary(szSection, sizeof szSection, section != nullptr ? section : "");
    OpenModeless(parent, szSection[0] != 0 ? szSection : nullptr, kWidthUnits, kHeightUnits, kWidthUnits,
                 kHeightUnits);
    // The toolkit would put the focus into the first text field (a search
    // box), where the shortcuts only type.
    _SetFocus(nullptr);
    bOpened = true;
}

void VFloatingWindow::HideFloatingWindow()
{
    ShowWindow(false);
}

void VFloatingWindow::CloseFloatingWindow()
{
    if (HasWindow())
        Close(kCmdCancel);
}

void VFloatingWindow::InitDialog()
{
    StatusBarInit(*this);
    StatusBarSetText(ProductLine(), 0);
    SetCaption(LProductName());
    // The frame window has set the key handler up already.
    MouseHandlerInit(*this);
    SetBackgroundSolidColor(pTheme->GetColour(kBackgroundColour));
    PaintBackgroundInit(*this);
}

void VFloatingWindow::DestroyDialog()
{
    MouseHandlerDestroy();
    FrameSizeSettingsStore(settingsName);
    PaintBackgroundDestroy();
}

bool VFloatingWindow::CmCancel()
{
    SendParentCommand(iCloseCommand);
    return false;
}

void VFloatingWindow::CmHelp()
{
    if (pOpenHelpPage != nullptr)
        pOpenHelpPage(GetHelpPage());
}

bool VFloatingWindow::EvKeyDown(LKey key)
{
    if (pPaneKeys && pPaneKeys(*this, key))
        return true;
    return MapKey(key);
}

// A held key skips pPaneKeys, so only the menus' commands repeat.
bool VFloatingWindow::EvKeyRepeat(LKey key)
{
    return MapKey(key);
}

bool VFloatingWindow::MapKey(LKey key)
{
    // Typing in a search box never runs a shortcut.
    if (IsEditControlFocus())
        return false;
    unsigned long count = 0;
    const LKeyToCommandMap* keys = LMainMenu::GetKeys(count);
    return MapKeyToCommand(*this, key, keys, count);
}

void VFloatingWindow::SendDroppedFiles(int message, const LDroppedFileData& files)
{
    LDroppedFileData local;
    local.drag = files.drag;
    local.x = files.x;
    local.y = files.y;
    // Each URI is tested in a list of its own. With three URIs of which one is a web address, the
    // message carries the other two.
    for (const std::string& uri : files.uris) {
        LDroppedFileData one;
        one.uris.push_back(uri);
        if (!LDroppedFilesIterator(one).Done())
            local.uris.push_back(uri);
    }
    if (!local.uris.empty())
        SendParentInterWinMessage(message, reinterpret_cast<long>(&local), 0);
}
