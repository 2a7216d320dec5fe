#pragma once
// The main window's notes and questions in its info bar (a recovered library,
// a damaged settings file, a refused real-time priority, the start's
// questions): the bar holds one line, so they wait in turn and each comes up
// once the one before was put away. A note goes when it was put away; a
// question stays until it is answered, and one hidden without an answer comes
// back. One entry per cause: telling a cause again changes its text where it
// waits or shows. The bar, and when it is free again, are the host's, so the
// rules run without a window. Main thread only.

#include <deque>
#include <functional>
#include <string>

#include "MainTimers.h"

struct InfoBarNote {
    std::string cause; // one entry per cause
    std::string text;
    std::string button1; // "" for none
    int command1 = 0;
    std::string button2; // "" for none
    int command2 = 0;
    int closeCommand = -1; // -1 for none
    // A question's: whether it was answered. None for a note.
    std::function<bool()> answered;
};

class InfoBarNotesHost {
public:
    virtual ~InfoBarNotesHost() = default;
    virtual void NoteShow(const InfoBarNote& note) = 0;
    virtual void NoteHide() = 0;
    // The bar shows something (a note, or a row of the window's own).
    virtual bool NoteBarShown() const = 0;
    // The bar can show a note (the window is there and not closing).
    virtual bool NoteBarReady() const = 0;
    // Serve is to be called from the main loop soon.
    virtual void NoteServeSoon() = 0;
};

class InfoBarNotes {
public:
    explicit InfoBarNotes(InfoBarNotesHost& host) : m_host(host) { }

    // Shows the note when the bar is free, else keeps it in turn; a cause
    // already waiting or shown gets the new text in its place.
    void Post(InfoBarNote note);
    // Takes the cause's entry away, from the bar too (what it told is over).
    void Withdraw(const std::string& cause);
    // The entry of cause that waits or shows; null when none.
    const InfoBarNote* Find(const std::string& cause) const;
    // The bar was hidden (a click on its buttons or close box, a time-out).
    void BarHidden() { m_host.NoteServeSoon(); }
    // Settles the entry that was on the bar, then shows the next one when
    // the bar is free.
    void Serve();
    // Before something else takes the free bar: the entry that was on it is
    // settled (gone when put away or answered).
    void Settle();

    // The bar shows one of the entries.
    bool IsOnBar() const { return m_onBar; }
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    InfoBarNotesHost& m_host;
    std::deque<InfoBarNote> m_entries; // the front one is on the bar while m_onBar
    bool m_onBar = false;
};
