// The info bar's notes and questions take turns on its one line: each comes
// up once the one before was put away, a question stays until it is
// answered, and a cause told again changes its entry instead of adding one.
// The bar is a fake here; the main loop's "soon" is a flag served by hand.
#include "InfoBarNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class FakeBar : public InfoBarNotesHost {
public:
    void NoteShow(const InfoBarNote& note) override
    {
        text = note.text;
        shown = true;
        told.push_back(note.text);
    }
    void NoteHide() override { shown = false; }
    bool NoteBarShown() const override { return shown; }
    bool NoteBarReady() const override { return ready; }
    void NoteServeSoon() override { serveSoon = true; }

    // A click on the bar: it hides itself, tells its owner, then sends the
    // element's command (answer runs as that command would).
    void Click(InfoBarNotes& notes, const std::function<void()>& answer = {})
    {
        shown = false;
        notes.BarHidden();
        if (answer)
            answer();
        RunLoop(notes);
    }
    void RunLoop(InfoBarNotes& notes)
    {
        while (serveSoon) {
            serveSoon = false;
            notes.Serve();
        }
    }

    bool shown = false;
    bool ready = true;
    bool serveSoon = false;
    std::string text;
    std::vector<std::string> told;
};

InfoBarNote Note(const std::string& cause, const std::string& text)
{
    return { cause, text, "", 0, "", 0, -1, {} };
}

TEST(InfoBarNoteQueue, NotesComeUpInTurnEachOnceAfterTheOneBeforeIsPutAway)
{
    FakeBar bar;
    InfoBarNotes notes(bar);
    notes.Post(Note("library", "library restored"));
    notes.Post(Note("settings", "settings damaged"));
    notes.Post(Note("realtime", "real-time refused"));
    EXPECT_EQ(bar.told, std::vector<std::string>({ "library restored" })) << "one line: the others wait";
    EXPECT_EQ(notes.Count(), 3);
    bar.Click(notes);
    EXPECT_EQ(bar.text, "settings damaged");
    bar.Click(notes);
    EXPECT_EQ(bar.text, "real-time refused");
    bar.Click(notes);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(notes.Count(), 0);
    EXPECT_EQ(bar.told.size(), 3u) << "each told once";
}

TEST(InfoBarNoteQueue, ACauseToldAgainChangesItsEntryWhereverItIs)
{
    struct Case {
        const char* name;
        bool onBar; // the cause is the one shown
    };
    for (const Case c : { Case { "shown", true }, Case { "waiting", false } }) {
        SCOPED_TRACE(c.name);
        FakeBar bar;
        InfoBarNotes notes(bar);
        if (!c.onBar)
            notes.Post(Note("first", "first"));
        notes.Post(Note("library", "library restored."));
        notes.Post(Note("library", "library restored; chains too."));
        EXPECT_EQ(notes.Count(), c.onBar ? 1 : 2) << "no second entry for one cause";
        ASSERT_NE(notes.Find("library"), nullptr);
        EXPECT_EQ(notes.Find("library")->text, "library restored; chains too.");
        if (!c.onBar)
            bar.Click(notes);
        EXPECT_EQ(bar.text, "library restored; chains too.");
        bar.Click(notes);
        EXPECT_FALSE(bar.shown);
    }
}

TEST(InfoBarNoteQueue, AQuestionIsNeverLostBeforeItIsAnswered)
{
    FakeBar bar;
    InfoBarNotes notes(bar);
    bool answered = false;
    InfoBarNote question = Note("question", "Allow?");
    question.answered = [&] { return answered; };
    notes.Post(Note("settings", "settings damaged"));
    notes.Post(question);
    notes.Post(Note("library", "library restored"));
    bar.Click(notes);
    ASSERT_EQ(bar.text, "Allow?");
    // Notes told while it is asked wait behind it.
    notes.Post(Note("realtime", "real-time refused"));
    EXPECT_EQ(bar.text, "Allow?");
    // Hidden without an answer (the window hid the bar): it comes back.
    bar.Click(notes);
    EXPECT_EQ(bar.text, "Allow?");
    bar.Click(notes, [&] { answered = true; });
    EXPECT_EQ(bar.text, "library restored");
    bar.Click(notes);
    EXPECT_EQ(bar.text, "real-time refused");
    EXPECT_EQ(std::count(bar.told.begin(), bar.told.end(), "Allow?"), 2);
}

TEST(InfoBarNoteQueue, TheNextQuestionTakesTheAnsweredOnesPlace)
{
    FakeBar bar;
    InfoBarNotes notes(bar);
    int waiting = 1; // 1: the crash question, 2: the consent question, 0: none
    auto ask = [&] {
        if (waiting == 1) {
            InfoBarNote q = Note("question", "Crashed?");
            q.answered = [&] { return waiting != 1; };
            notes.Post(q);
        } else if (waiting == 2) {
            InfoBarNote q = Note("question", "Allow?");
            q.answered = [&] { return waiting != 2; };
            notes.Post(q);
        } else {
            notes.Withdraw("question");
        }
    };
    ask();
    notes.Post(Note("library", "library restored"));
    bar.Click(notes, [&] { waiting = 2; ask(); });
    EXPECT_EQ(bar.text, "Allow?") << "asked before the notes that waited";
    bar.Click(notes, [&] { waiting = 0; ask(); });
    EXPECT_EQ(bar.text, "library restored");
    EXPECT_EQ(notes.Count(), 1);
}

TEST(InfoBarNoteQueue, TheBarTakenByAnotherLineOrNotThereYetKeepsNotesWaiting)
{
    FakeBar bar;
    InfoBarNotes notes(bar);
    bar.ready = false; // no window yet
    notes.Post(Note("settings", "settings damaged"));
    EXPECT_FALSE(bar.shown);
    bar.ready = true;
    // A line of the window's own holds the bar.
    bar.shown = true;
    bar.text = "row";
    notes.Serve();
    EXPECT_EQ(bar.text, "row");
    bar.Click(notes);
    EXPECT_EQ(bar.text, "settings damaged");
    // Withdrawn while shown: the bar goes and the next comes.
    notes.Post(Note("failure", "cannot be saved"));
    notes.Withdraw("settings");
    bar.RunLoop(notes);
    EXPECT_EQ(bar.text, "cannot be saved");
    notes.Withdraw("failure");
    bar.RunLoop(notes);
    EXPECT_FALSE(bar.shown);
    EXPECT_EQ(notes.Count(), 0);
}

} // namespace
