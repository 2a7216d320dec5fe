#pragma once
// The undo history of one text view (GTK 3's text view keeps none). Each
// user action (a typed key, a cut, a paste) is one step; typed characters
// that follow each other join one step until a blank or a line break. Text
// that is taken out is kept with its styles, so undoing a deletion in a rich
// edit brings the styled text back. Main thread only.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

class LEditUndo {
public:
    static constexpr size_t kMaxSteps = 500;

    explicit LEditUndo(GtkTextBuffer* buffer);
    ~LEditUndo();
    LEditUndo(const LEditUndo&) = delete;
    LEditUndo& operator=(const LEditUndo&) = delete;

    // What the buffer's user-action and change signals report, before the
    // change is made.
    void BeginAction();
    void EndAction();
    void RecordInsert(int offset, const char* text, int bytes);
    void RecordDelete(const GtkTextIter* start, const GtkTextIter* end);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    bool Undo();
    bool Redo();
    void Clear();
    // True while Undo or Redo changes the buffer: those changes are not
    // recorded, filtered or styled.
    bool IsReplaying() const { return m_replaying; }

private:
    struct Saved {
        void operator()(GtkTextBuffer* b) const { g_object_unref(b); }
    };
    struct Change {
        bool insert = false;
        int offset = 0;  // characters
        int length = 0;  // characters
        bool typed = false; // one character that may join the step before
        std::unique_ptr<GtkTextBuffer, Saved> text; // what the range held, once taken out
    };
    using Step = std::vector<Change>;

    void Push(Change change);
    void TakeOut(Change& change);
    void PutBack(Change& change);
    GtkTextBuffer* SaveRange(const GtkTextIter* start, const GtkTextIter* end) const;

    GtkTextBuffer* m_buffer;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    Step m_open;
    int m_depth = 0;
    bool m_replaying = false;
    bool m_lastStepTyped = false; // the newest step may take more typing
};
