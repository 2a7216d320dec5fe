/*
 * Keeps command rows and message handlers under their numbers, in two separate maps, so a message
 * may share its number with a command. Registration turns down unusable or already taken entries
 * and records why; the first owner keeps the number. Perform and Deliver look up a handler and run
 * it, while Enabled and Checked answer for a menu from a snapshot.
 */
#include "CommandTable.h"

#include <cstdio>
#include <utility>

// Returns false in every case, so a caller can refuse and leave in one statement.
bool CommandTable::Refuse(const std::string& why)
{
    m_refusals.push_back(why);
    std::fprintf(stderr, "command table: %s\n", why.c_str());
    return false;
}

bool CommandTable::Register(CommandRow row)
{
    const std::string id = std::to_string(row.id);
    if (row.id < 1)
        return Refuse("command " + id + " of " + row.owner + " is not a command id");
    if (!row.handler)
        return Refuse("command " + id + " of " + row.owner + " has no handler");
    if (const auto taken = m_rows.find(row.id); taken != m_rows.end())
        return Refuse("command " + id + " of " + row.owner + " is " + taken->second.owner + "'s already");
    const int key = row.id;
    m_rows.emplace(key, std::move(row));
    return true;
}

// Expands the pair into two ordinary rows with the deck number bound into each function.
bool CommandTable::Register(const DeckPairRows& pair)
{
    CommandRow rows[2];
    for (int deck = 0; deck < 2; ++deck) {
        CommandRow& row = rows[deck];
        row.id = deck == 0 ? pair.idA : pair.idB;
        row.owner = pair.owner;
        // An empty function must stay empty: wrapped in a lambda it would pass the handler check
        // and throw only when called.
        if (pair.handler)
            row.handler = [handler = pair.handler, deck](int value) { handler(deck, value); };
        if (pair.enabled)
            row.enabled = [enabled = pair.enabled, deck](const MenuSnapshot& s) { return enabled(s, deck); };
        if (pair.checked)
            row.checked = [checked = pair.checked, deck](const MenuSnapshot& s) { return checked(s, deck); };
        row.defaultKey = pair.defaultKeys[deck];
    }
    // The loop below can't catch this, as neither row is in the table yet; the first would go in
    // and the second be refused.
    if (pair.idA == pair.idB)
        return Refuse("commands " + std::to_string(pair.idA) + " of " + pair.owner + " name one deck twice");
    // Checked before either goes in, so a refused pair leaves no half behind.
    for (const CommandRow& row : rows) {
        // The same conditions as in the single-row Register, which is called with a copy just to
        // word the refusal.
        if (row.id < 1 || !row.handler || m_rows.count(row.id) != 0) {
            CommandRow refused = row;
            return Register(std::move(refused));
        }
    }
    return Register(std::move(rows[0])) && Register(std::move(rows[1]));
}

bool CommandTable::RegisterMessage(int message, const std::string& owner, std::function<void(long a, long b)> handler)
{
    const std::string id = std::to_string(message);
    if (!handler)
        return Refuse("message " + id + " of " + owner + " has no handler");
    if (const auto row = m_messages.find(message); row != m_messages.end())
        return Refuse("message " + id + " of " + owner + " is " + row->second.owner + "'s already");
    m_messages.emplace(message, MessageRow{ owner, std::move(handler) });
    return true;
}

const CommandRow* CommandTable::Find(int id) const
{
    const auto row = m_rows.find(id);
    return row == m_rows.end() ? nullptr : &row->second;
}

// True means a handler was found and run, not that the action succeeded. The enabled test isn't
// consulted here.
bool CommandTable::Perform(int id, int value) const
{
    const CommandRow* row = Find(id);
    if (row == nullptr)
        return false;
    // A copy: the action may change the table.
    const std::function<void(int)> handler = row->handler;
    handler(value);
    return true;
}

bool CommandTable::Deliver(int message, long a, long b) const
{
    const auto row = m_messages.find(message);
    if (row == m_messages.end())
        return false;
    // Copied for the same reason as in Perform.
    const std::function<void(long, long)> handler = row->second.handler;
    handler(a, b);
    return true;
}

// Gives -1 for an unknown id, else 0 or 1; a row without a test counts as enabled.
int CommandTable::Enabled(int id, const MenuSnapshot& s) const
{
    const CommandRow* row = Find(id);
    if (row == nullptr)
        return -1;
    return !row->enabled || row->enabled(s) ? 1 : 0;
}

// Here -1 also stands for a known row that has no check mark, as distinct from 0, unchecked.
int CommandTable::Checked(int id, const MenuSnapshot& s) const
{
    const CommandRow* row = Find(id);
    if (row == nullptr || !row->checked)
        return -1;
    return row->checked(s) ? 1 : 0;
}

// The ids are a copy, so a caller may change the table while walking them.
std::vector<int> CommandTable::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_rows.size());
    for (const auto& row : m_rows)
        ids.push_back(row.first);
    return ids;
}

std::vector<int> CommandTable::MessageIds() const
{
    std::vector<int> ids;
    ids.reserve(m_messages.size());
    for (const auto& row : m_messages)
        ids.push_back(row.first);
    return ids;
}
