/*
 * Runs the tabbed command list that two preference pages share. A page installs a working copy
 * made by CopyOf, sets up the controls with InitTabsAndList and calls PopulateList for the deck of
 * the chosen tab. Each list row carries the position of its working row, which RowOfListRow and
 * ListRowOf use to go between the two. Edits to the copy leave the program's own list alone.
 * PopulateList and RowOfListRow need the working list to be set first.
 */
#include "VCommandListPage.h"

#include "LControlFlags.h"

#include <cstdio>

namespace {

// Indexed by tab position and parallel to kTabLabels: tab 2 is "General" and shows the
// kKeyDeckNone rows. Reorder both together.
constexpr int kTabDecks[VCommandListPage::kTabCount] = { kKeyDeckA, kKeyDeckB, kKeyDeckNone, kKeyDeckSampler };
// Null-ended, as the tab control takes its captions.
constexpr const char* kTabLabels[VCommandListPage::kTabCount + 1] = { "Deck A", "Deck B", "General", "Samples", nullptr };

char DeckLetter(int deck)
{
    // Anything but deck A gives 'B', so callers first check that the deck is one of the two.
    return deck == kKeyDeckA ? 'A' : 'B';
}

} // namespace

int VCommandListPage::DeckOfTab(int tab)
{
    // An out-of-range tab falls back to deck A, and LabelOfTab falls back to "Deck A", so the two
    // still agree.
    return tab >= 0 && tab < kTabCount ? kTabDecks[tab] : kKeyDeckA;
}

const char* VCommandListPage::LabelOfTab(int tab)
{
    return tab >= 0 && tab < kTabCount ? kTabLabels[tab] : kTabLabels[0];
}

int VCommandListPage::CurrentDeck() const
{
    return DeckOfTab(TABGetCurSel(m_tabId));
}

const char* VCommandListPage::CurrentTabLabel() const
{
    return LabelOfTab(TABGetCurSel(m_tabId));
}

void VCommandListPage::InitTabsAndList(const LVColDynamicGlobal* columns, bool sortable, int doubleClickCommand,
                                       int selectionCommand, int tabCommand)
{
    LVInit(m_listId, columns, nullptr);
    if (sortable)
        LVSorterInit(*this, m_listId);
    HandleControlEvent(uint32_t(LFourChar("LVdc")), m_listId, doubleClickCommand);
    if (selectionCommand >= 0)
        HandleControlEvent(uint32_t(LFourChar("LVsc")), m_listId, selectionCommand);
    TABInit(m_tabId, kTabLabels);
    HandleTABSelChange(m_tabId, tabCommand);
}

std::unique_ptr<VKeyCommands> VCommandListPage::CopyOf(const VKeyCommands& program)
{
    auto list = std::make_unique<VKeyCommands>();
    for (size_t i = 0; i < program.Count(); ++i) {
        const VKeyCommand& from = program.Row(i);
        auto row = std::make_unique<VKeyCommand>();
        row->defaultKey = from.defaultKey;
        row->command = from.command;
        row->deck = from.deck;
        row->SetKeyValues(from.name, from.text);
        list->Append(std::move(row));
    }
    // Built once all rows are in, so that the map covers each of them.
    list->BuildKeyToCommandMap();
    return list;
}

void VCommandListPage::PopulateList(int deck)
{
    LVSuspendRedraw(m_listId);
    LVClear(m_listId);
    for (size_t i = 0; i < m_working->Count(); ++i) {
        const VKeyCommand& row = m_working->Row(i);
        if (row.deck != deck)
            continue;
        // The position is stored plus one, so 0 can mean no row: working row 5 carries 6, and
        // RowOfListRow takes the one off again. Positions count across all decks, not just the
        // rows on show.
        const int at = LVAddString(m_listId, row.text, -1, static_cast<uint32_t>(i + 1));
        LVSetColumnString(m_listId, at, 1, SecondColumn(row).c_str());
    }
    LVResumeRedraw(m_listId);
}

VKeyCommand* VCommandListPage::RowOfListRow(int listRow)
{
    const uint32_t data = LVGetItemData(m_listId, listRow);
    if (data == 0 || data > m_working->Count())
        return nullptr;
    return &m_working->Row(data - 1);
}

int VCommandListPage::ListRowOf(const VKeyCommand& row) const
{
    // Compares addresses, not contents, so row must be a reference into the working list; a row of
    // the program's own list gives -1.
    for (size_t i = 0; i < m_working->Count(); ++i)
        if (&m_working->Row(i) == &row)
            return LVFindItemData(m_listId, static_cast<uint32_t>(i + 1));
    return -1;
}

std::vector<int> VCommandListPage::SelectedListRows() const
{
    std::vector<int> rows;
    const int count = LVGetCount(m_listId);
    for (int i = 0; i < count; ++i)
        if (LVGetSel(m_listId, i))
            rows.push_back(i);
    return rows;
}

std::vector<int> VCommandListPage::SelectedRowsOrTell()
{
    // Tested before the list is read, so a page that was never opened shows no alert.
    if (!m_working)
        return {};
    std::vector<int> rows = SelectedListRows();
    if (rows.empty())
        NoControlSelected();
    return rows;
}

void VCommandListPage::SetSecondColumn(int listRow, const std::string& text)
{
    // A row that is not on show has index -1, so the result of ListRowOf can be passed straight
    // in.
    if (listRow >= 0)
        LVSetColumnString(m_listId, listRow, 1, text.c_str());
}

std::string VCommandListPage::SecondColumnText(int listRow) const
{
    char text[LAlert::kTextBytes] = {};
    LVGetColumnString(m_listId, listRow, 1, text);
    return text;
}

short VCommandListPage::Ask(LAlert::Type type, const char* caption, const std::string& text, const char* first,
                            const char* second)
{
    LAlert alert(this, text.c_str(), caption);
    alert.type = type;
    std::snprintf(alert.buttonText[0], sizeof alert.buttonText[0], "%s", first);
    // A null second caption leaves the button text empty, as the one-button note in
    // NoControlSelected does.
    std::snprintf(alert.buttonText[1], sizeof alert.buttonText[1], "%s", second != nullptr ? second : "");
    return RunAlert(alert);
}

void VCommandListPage::NoControlSelected()
{
    Ask(LAlert::kNote, "No control selected", "Please select a control from the list", "OK", nullptr);
}

std::string VCommandListPage::AlreadyUsedQuestion(const char* noun, const char* noun2, const std::string& what,
                                                  const VKeyCommand& holder, const char* target) const
{
    // Row texts are the same for both decks, so the letter has to be added. The holder's deck
    // comes from its row, the target's from the selected tab; General and Samples add nothing. The
    // longer piece, " for Deck A", takes 12 bytes with its terminator.
    char by[16] = "";
    if (holder.deck == kKeyDeckA || holder.deck == kKeyDeckB)
        std::snprintf(by, sizeof by, " by Deck %c", DeckLetter(holder.deck));
    char forDeck[16] = "";
    if (const int deck = CurrentDeck(); deck == kKeyDeckA || deck == kKeyDeckB)
        std::snprintf(forDeck, sizeof forDeck, " for Deck %c", DeckLetter(deck));
    return std::string("The ") + noun + " '" + what + "' is already used for " + holder.text + by +
           ". Would you like to re-assign the " + noun2 + " '" + what + "' to " + target + forDeck +
           " and delete the previous assignment?";
}
