#include "InfoBarNotes.h"

#include <algorithm>
#include <utility>

void InfoBarNotes::Post(InfoBarNote note)
{
    auto same = std::find_if(m_entries.begin(), m_entries.end(),
                             [&](const InfoBarNote& entry) { return entry.cause == note.cause; });
    if (same == m_entries.end()) {
        m_entries.push_back(std::move(note));
    } else {
        *same = std::move(note);
        if (m_onBar && same == m_entries.begin()) {
            if (m_host.NoteBarShown()) {
                // The bar shows the cause: it shows the new text at once.
                if (m_host.NoteBarReady())
                    m_host.NoteShow(*same);
            } else {
                // Put away before the new text came: the new text is told
                // in its place.
                m_onBar = false;
            }
        }
    }
    Serve();
}

void InfoBarNotes::Withdraw(const std::string& cause)
{
    Settle();
    auto same = std::find_if(m_entries.begin(), m_entries.end(),
                             [&](const InfoBarNote& entry) { return entry.cause == cause; });
    if (same == m_entries.end())
        return;
    const bool shown = m_onBar && same == m_entries.begin();
    m_entries.erase(same);
    if (!shown)
        return;
    m_onBar = false;
    m_host.NoteHide();
    Serve();
}

const InfoBarNote* InfoBarNotes::Find(const std::string& cause) const
{
    for (const InfoBarNote& entry : m_entries)
        if (entry.cause == cause)
            return &entry;
    return nullptr;
}

void InfoBarNotes::Settle()
{
    if (!m_onBar || m_host.NoteBarShown())
        return;
    m_onBar = false;
    if (m_entries.empty())
        return;
    const InfoBarNote& head = m_entries.front();
    // Put away; a question hidden before it was answered stays first.
    if (!head.answered || head.answered())
        m_entries.pop_front();
}

void InfoBarNotes::Serve()
{
    Settle();
    // A question answered elsewhere while it waited is not asked again.
    while (!m_onBar && !m_entries.empty() && m_entries.front().answered && m_entries.front().answered())
        m_entries.pop_front();
    if (m_onBar || m_entries.empty() || m_host.NoteBarShown() || !m_host.NoteBarReady())
        return;
    m_onBar = true;
    m_host.NoteShow(m_entries.front());
}
