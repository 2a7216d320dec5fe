#pragma once
// The main window's commands, one row per id: the feature that owns it, what
// it does, when its menu item is enabled and checked, and its default key;
// and the panels' messages a feature has taken. Features register their own
// rows; the window runs every command and message through the table (an id
// without a row does nothing).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct MenuSnapshot;

struct CommandRow {
    int id = 0;
    std::string owner;
    std::function<void(int value)> handler;
    // Empty: the item is always enabled; it carries no check mark.
    std::function<bool(const MenuSnapshot&)> enabled;
    std::function<bool(const MenuSnapshot&)> checked;
    uint32_t defaultKey = 0; // as the key lists code it; 0: none
};

// What a deck A/B pair of rows shares; each deck's row gets its deck.
struct DeckPairRows {
    int idA = 0, idB = 0;
    std::string owner;
    std::function<void(int deck, int value)> handler;
    std::function<bool(const MenuSnapshot&, int deck)> enabled;
    std::function<bool(const MenuSnapshot&, int deck)> checked;
    uint32_t defaultKeys[2] = { 0, 0 };
};

class CommandTable {
public:
    // False when the row has no handler, an id below 1 or an id another row
    // has; the row is then left out and the refusal kept and written to
    // stderr, so a feature that loses its command shows at start-up.
    bool Register(CommandRow row);
    // Both rows or neither.
    bool Register(const DeckPairRows& pair);
    // A panel message (a, b as sent), refused like a command's row.
    bool RegisterMessage(int message, const std::string& owner, std::function<void(long a, long b)> handler);

    const CommandRow* Find(int id) const;
    // False when no row has id (nothing is done).
    bool Perform(int id, int value) const;
    bool Deliver(int message, long a, long b) const;
    // -1 when no row has id, else the row's state (1 with no predicate).
    int Enabled(int id, const MenuSnapshot& s) const;
    // -1 when no row has id or the row carries no mark.
    int Checked(int id, const MenuSnapshot& s) const;
    std::vector<int> Ids() const;
    std::vector<int> MessageIds() const;
    const std::vector<std::string>& Refusals() const { return m_refusals; }

private:
    struct MessageRow {
        std::string owner;
        std::function<void(long a, long b)> handler;
    };
    bool Refuse(const std::string& why);

    std::map<int, CommandRow> m_rows;
    std::map<int, MessageRow> m_messages;
    std::vector<std::string> m_refusals;
};
