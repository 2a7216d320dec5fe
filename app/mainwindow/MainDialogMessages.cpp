// The main window's inter-window messages: one handler call per id. The
// values are pointer-sized: several carry the address of a record the
// sender owns for the duration of the call.
#include "MainDialog.h"

#include <algorithm>

#include "MainMenuTable.h"

#include "DJConsole.h"

#include "DJConsoleGUI.h"
#include "DJDeckGUI.h"

namespace {

bool IsDeck(long a)
{
    return a == 0 || a == 1;
}

// Messages whose values are addresses of records the sender owns for the
// duration of a send: posted, they could point at freed memory.
bool CarriesAddress(int id)
{
    switch (id) {
    case MainCommand::kMessageMidiEvent:
    case MainCommand::kMessageTrackComment:
    case MainCommand::kMessageSamplesRemoved:
    case MainCommand::kMessageTrackPlayCount:
    case MainCommand::kMessageFilesDroppedOnLibrary:
    case MainCommand::kMessageVideoComment:
    case MainCommand::kMessageFilesDroppedOnSamples:
    case MainCommand::kMessageVideoPlayCount:
    case MainCommand::kMessageVideosDropped:
        return true;
    default:
        return false;
    }
}

} // namespace

const std::vector<int>& MainDialog::InterWinMessageIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        const int ranges[][2] = { { 1, 6 },   { 8, 14 },  { 16, 30 }, { 32, 32 },   { 34, 59 },
                                  { 64, 71 }, { 73, 74 }, { 81, 81 }, { 83, 89 },   { 91, 97 },
                                  { 106, 113 }, { 115, 117 } };
        for (const auto& r : ranges)
            for (int id = r[0]; id <= r[1]; ++id)
                out.push_back(id);
        return out;
    }();
    return ids;
}

void MainDialog::RegisterInterWinMessages()
{
    for (int id : InterWinMessageIds())
        HandleInterWinMessage(*this, id);
}

void MainDialog::EvInterWinMessage(int id, long a, long b)
{
    if (CarriesAddress(id) && LWindow::IsDeliveringPostedMessage())
        return;
    if (m_commandTable.Deliver(id, a, b))
        return;
    MainDialogHandlers& h = Handlers();
    CommandState& state = m_commandState;
    const int deck = IsDeck(a) ? int(a) : 0;
    const long loadedItem = IsDeck(a) ? state.loadedItem[a] : -1;
    switch (id) {
    case kMessageDeckUnloaded:
        if (loadedItem >= 0 && m_libraryView != nullptr)
            m_libraryView->UpdateDeckColumn(loadedItem, deck, false);
        if (IsDeck(a)) {
            state.loadedItem[a] = -1;
            m_deckTrackLeft[a] = false;
        }
        EnableControls();
        break;
    case kMessageStopConverting:
        if (IsDeck(a))
            h.StopConverting(deck);
        break;
    case kMessageTrackDragStart:
        for (DJDeckGUI* p : m_cmdDecks)
            if (p != nullptr)
                p->EvDragging(true);
        break;
    case kMessageTrackDragMove: h.EvTrackDragging(a, b); break;
    case kMessageTrackDragEnd: h.EvTrackDragFinish(a, b); break;
    case kMessageAddTrackToDeck: h.CmAddTrackToDeck(deck, b); break;
    default: // 21, 73, 74, 83 and every other id: nothing
        break;
    }
}
