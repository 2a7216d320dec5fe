// The main window's inter-window messages: each id is a message row of the
// command table. The values are pointer-sized: several carry the address of
// a record the sender owns for the duration of the call.
#include "MainDialog.h"

namespace {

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
    // 21, 73, 74, 83 and every id without a row: nothing.
    m_commandTable.Deliver(id, a, b);
}
