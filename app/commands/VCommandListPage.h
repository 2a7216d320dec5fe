#pragma once
// What the Hotkey and Controller pages of the preferences share: a private
// copy of one of the program's command lists, its rows listed by the deck of
// the selected tab ("Deck A", "Deck B", "General", "Samples"), the list's rows
// tied to the copy's rows by position, and the questions both pages ask.
// Alerts go through RunAlert, which tests answer instead of a person.

#include "LAlert.h"
#include "LListViewHandlers.h"
#include "LPropertySheet.h"
#include "VKeyCommands.h"

#include <memory>
#include <string>
#include <vector>

class VCommandListPage : public LPropertyPage, public LListViewSorter {
public:
    static constexpr int kTabCount = 4;

    // The button pressed: 1 first, 2 second.
    virtual short RunAlert(LAlert& alert) { return alert._Run(); }

    VKeyCommands& WorkingList() { return *m_working; }
    bool HasWorkingList() const { return m_working != nullptr; }

    // The deck of tab position (0-3) and the tab's label.
    static int DeckOfTab(int tab);
    static const char* LabelOfTab(int tab);
    int CurrentDeck() const;
    const char* CurrentTabLabel() const;

protected:
    VCommandListPage(int tabId, int listId) : m_tabId(tabId), m_listId(listId) { }

    // The tabs, the list's columns and its double click, selection and tab
    // commands.
    void InitTabsAndList(const LVColDynamicGlobal* columns, bool sortable, int doubleClickCommand,
                         int selectionCommand, int tabCommand);
    // A new list holding a copy of each row of program (stored choices read
    // again from the settings), its map built.
    static std::unique_ptr<VKeyCommands> CopyOf(const VKeyCommands& program);
    void SetWorkingList(std::unique_ptr<VKeyCommands> list) { m_working = std::move(list); }

    // Fills the list with the working rows of deck: their text and second
    // column; each list row's data is its working row's position + 1.
    void PopulateList(int deck);
    virtual std::string SecondColumn(const VKeyCommand& row) const = 0;
    // The working row of list row, or null.
    VKeyCommand* RowOfListRow(int listRow);
    // The list row showing working row, or -1 when it is not on show.
    int ListRowOf(const VKeyCommand& row) const;
    std::vector<int> SelectedListRows() const;
    // The selected list rows; empty when there are none (the user is told)
    // or the page was never opened.
    std::vector<int> SelectedRowsOrTell();
    void SetSecondColumn(int listRow, const std::string& text);
    std::string SecondColumnText(int listRow) const;

    short Ask(LAlert::Type type, const char* caption, const std::string& text, const char* first,
              const char* second);
    void NoControlSelected();
    // "The <noun> '<what>' is already used for <holder>[ by Deck X]. Would you
    // like to re-assign the <noun2> '<what>' to <target>[ for Deck Y] and
    // delete the previous assignment?"
    std::string AlreadyUsedQuestion(const char* noun, const char* noun2, const std::string& what,
                                    const VKeyCommand& holder, const char* target) const;

    int m_tabId;
    int m_listId;

private:
    std::unique_ptr<VKeyCommands> m_working;
};
