/*
 * Collects buffer changes into steps and replays them in either direction. RecordInsert and
 * RecordDelete hand each change to Push, which gathers them in m_open until the outermost
 * EndAction moves them to m_undo as one step. Undo and Redo carry a step between the two stacks,
 * with m_replaying set so that the edits they make are not recorded again. Offsets count
 * characters in the buffer as it stood just before each change, so recording has to happen before
 * the buffer changes.
 */
#include "LEditUndo.h"

#include <utility>

LEditUndo::LEditUndo(GtkTextBuffer* buffer) : m_buffer(buffer) { }

LEditUndo::~LEditUndo() = default;

void LEditUndo::BeginAction()
{
    ++m_depth;
}

void LEditUndo::EndAction()
{
    // Only the outermost end closes the step; an action that changed nothing leaves the redo steps
    // alone.
    if (m_depth == 0 || --m_depth > 0 || m_open.empty())
        return;
    Step step = std::move(m_open);
    m_open.clear();
    m_redo.clear();
    // A typed character right after the typing of the newest step joins it.
    const bool typed = step.size() == 1 && step.front().typed;
    if (typed && m_lastStepTyped && !m_undo.empty()) {
        const Change& last = m_undo.back().back();
        const Change& now = step.front();
        // With "a" typed at offset 4, a "b" at 5 joins its step since 4 + 1 = 5; typed anywhere
        // else, it starts a new one.
        if (last.insert && last.offset + last.length == now.offset) {
            m_undo.back().push_back(std::move(step.front()));
            return;
        }
    }
    m_undo.push_back(std::move(step));
    m_lastStepTyped = typed;
    if (m_undo.size() > kMaxSteps)
        m_undo.erase(m_undo.begin());
}

void LEditUndo::Push(Change change)
{
    m_open.push_back(std::move(change));
    if (m_depth == 0) { // a change outside any user action is a step alone
        m_depth = 1;
        EndAction();
    }
}

void LEditUndo::RecordInsert(int offset, const char* text, int bytes)
{
    if (m_replaying || text == nullptr)
        return;
    Change change;
    change.insert = true;
    change.offset = offset;
    change.length = int(g_utf8_strlen(text, bytes));
    if (change.length == 0)
        return;
    const gunichar c = g_utf8_get_char(text);
    // A blank does not count as typed, so it is a step of its own and ends the run: "ab c" entered
    // key by key gives "ab", " " and "c".
    change.typed = change.length == 1 && !g_unichar_isspace(c);
    Push(std::move(change));
}

void LEditUndo::RecordDelete(const GtkTextIter* start, const GtkTextIter* end)
{
    if (m_replaying)
        return;
    Change change;
    change.offset = gtk_text_iter_get_offset(start);
    change.length = gtk_text_iter_get_offset(end) - change.offset;
    if (change.length <= 0)
        return;
    change.text.reset(SaveRange(start, end));
    Push(std::move(change));
    m_lastStepTyped = false;
}

GtkTextBuffer* LEditUndo::SaveRange(const GtkTextIter* start, const GtkTextIter* end) const
{
    // The same tag table lets the copy keep the styles.
    GtkTextBuffer* saved = gtk_text_buffer_new(gtk_text_buffer_get_tag_table(m_buffer));
    GtkTextIter at;
    gtk_text_buffer_get_start_iter(saved, &at);
    gtk_text_buffer_insert_range(saved, &at, start, end);
    return saved;
}

void LEditUndo::TakeOut(Change& change)
{
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(m_buffer, &start, change.offset);
    gtk_text_buffer_get_iter_at_offset(m_buffer, &end, change.offset + change.length);
    // An undone insert gets its text here, which is what Redo later puts back.
    change.text.reset(SaveRange(&start, &end));
    gtk_text_buffer_delete(m_buffer, &start, &end);
    gtk_text_buffer_place_cursor(m_buffer, &start);
}

void LEditUndo::PutBack(Change& change)
{
    if (!change.text)
        return;
    GtkTextIter at, from, to;
    gtk_text_buffer_get_iter_at_offset(m_buffer, &at, change.offset);
    gtk_text_buffer_get_bounds(change.text.get(), &from, &to);
    gtk_text_buffer_insert_range(m_buffer, &at, &from, &to);
    gtk_text_buffer_place_cursor(m_buffer, &at);
}

bool LEditUndo::Undo()
{
    if (m_undo.empty() || m_depth > 0)
        return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    m_replaying = true;
    // Backwards, since each offset counts on the changes before it: where "x" replaced a selection
    // from 3 to 6, the "x" at 3 goes first, then the three characters return.
    for (auto it = step.rbegin(); it != step.rend(); ++it) {
        if (it->insert)
            TakeOut(*it);
        else
            PutBack(*it);
    }
    m_replaying = false;
    m_redo.push_back(std::move(step));
    m_lastStepTyped = false;
    return true;
}

bool LEditUndo::Redo()
{
    if (m_redo.empty() || m_depth > 0)
        return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    m_replaying = true;
    for (Change& change : step) {
        if (change.insert)
            PutBack(change);
        else
            TakeOut(change);
    }
    m_replaying = false;
    m_undo.push_back(std::move(step));
    m_lastStepTyped = false;
    return true;
}

void LEditUndo::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    m_lastStepTyped = false;
}
