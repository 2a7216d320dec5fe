/*
 * Runs a strip of six buttons from parallel tables. The rows here, the class's kIds and kCommands,
 * the flags from Usable and bPressed share one index, the Button enum, and the VBottomPanel
 * helpers are handed them together to create, enable, draw and dispatch. The public flags
 * bHasSelection and bHasRows decide which buttons can be used.
 */
#include "VVideoBottomPanel.h"

#include "VBottomPanelButtons.h"

namespace {

// Rows follow the Button enum, not the ids: row kImport is 1358 and row kExport is 1347, as in
// kIds. A row moved alone would pair a button with another one's flags and command.
constexpr VBottomButton kButtons[VVideoBottomPanel::kButtonCount] = {
    { 1344, "+ Add", 1348, 1349 },
    { 1345, "- Remove", 1350, 1351 },
    { 1346, "Clear", 1352, 1353 },
    { 1755, "Show Video", 1757, 1756 },
    { 1358, "Import Video Playlist", 1360, 1359 },
    { 1347, "Export Video Playlist", 1355, 1354 },
};

constexpr ToolListItem kVideoToolList[] = {
    { 1344, "Add Video(s)" },
    { 1345, "Remove Selected Video(s)" },
    { 1346, "Delete All Videos" },
    { 1755, "Open Video Display and Show Selected Video" },
    { 1358, "Import Video Playlist to Video Library" },
    { 1347, "Export Video Library to a Video playlist" },
};

// Left edges for kAdd to kShow only. Import and Export hang from the right edge: at width 800 they
// start at 545 and 670.
constexpr int kLeftX[] = { 10, 90, 170, 250 };
constexpr int kImportFromRight = 255;
constexpr int kExportFromRight = 130;

} // namespace

VVideoBottomPanel::VVideoBottomPanel() : LEmbeddedWindow(false, false) { }

VVideoBottomPanel::~VVideoBottomPanel() = default;

void VVideoBottomPanel::InitDialog()
{
    VBottomPanel::AddButtons(*this, *this, kButtons, kButtonCount);
    AddTools(kVideoToolList, int(std::size(kVideoToolList)), nullptr, 0);
    VBottomPanel::InitBackground(*this, *this, *pTheme);
}

void VVideoBottomPanel::DestroyDialog()
{
    PaintBackgroundDestroy();
}

// Writes all kButtonCount entries, so callers may pass an uninitialised array of that size.
void VVideoBottomPanel::Usable(bool* usable) const
{
    usable[kAdd] = true;
    usable[kRemove] = bHasSelection;
    usable[kClear] = bHasRows;
    usable[kShow] = bHasSelection;
    usable[kImport] = true;
    usable[kExport] = bHasRows;
}

void VVideoBottomPanel::EnableControls()
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::EnableAll(*this, *this, kButtons, usable, bPressed, kButtonCount);
}

void VVideoBottomPanel::Command(int id, int value)
{
    if (!VBottomPanel::CommandStep(*this, id, kButtons, bPressed, kCommands, kButtonCount))
        LEmbeddedWindow::Command(id, value);
}

void VVideoBottomPanel::LayoutControls(int, int, int width, int height)
{
    for (int b = kAdd; b <= kShow; ++b)
        VBottomPanel::Place(*this, kIds[b], kLeftX[b], height, VBottomPanel::kLeftWidth);
    VBottomPanel::Place(*this, kIds[kImport], width - kImportFromRight, height, VBottomPanel::kRightWidth);
    VBottomPanel::Place(*this, kIds[kExport], width - kExportFromRight, height, VBottomPanel::kRightWidth);
    LPaintBackground::UpdateIfResized();
}

void VVideoBottomPanel::CoolButtonCustomDraw(LPaintContext& context, int id)
{
    bool usable[kButtonCount];
    Usable(usable);
    VBottomPanel::DrawById(*pTheme, *this, context, id, kButtons, usable, bPressed, kButtonCount);
}
