// Alerts: the toolkit's message dialog with our buttons and icons, the
// alert with button texts and a check box, the default button of a
// caution, Escape, the quit counter on every path, and texts shown as given.
#include "support/DialogTestSupport.h"

#include "LAlert.h"
#include "LMainWindow.h"
#include "LProduct.h"
#include "LTextCopy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void SetButtons(LAlert& alert, const char* first, const char* second, const char* third)
{
    CopyOnCharacterBoundary(alert.buttonText[0], LAlert::kTextBytes, first);
    CopyOnCharacterBoundary(alert.buttonText[1], LAlert::kTextBytes, second);
    CopyOnCharacterBoundary(alert.buttonText[2], LAlert::kTextBytes, third);
}

// The response of the dialog's default button, or 0.
int DefaultResponse(GtkWidget* dialog)
{
    for (int response = 1; response <= 3; ++response)
        if (GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response))
            if (gtk_widget_has_default(b))
                return response;
    return 0;
}

// The texts of the message dialog's labels, in order, with their markup flags.
std::vector<std::string> LabelTexts(GtkWidget* dialog, bool& anyMarkup)
{
    std::vector<std::string> texts;
    anyMarkup = false;
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* l = children; l != nullptr; l = l->next)
        if (GTK_IS_LABEL(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
            texts.emplace_back(gtk_label_get_text(GTK_LABEL(l->data)));
            anyMarkup = anyMarkup || gtk_label_get_use_markup(GTK_LABEL(l->data));
        }
    g_list_free(children);
    return texts;
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        LMainWindow::iDontQuitCounter = 0;
    }
};

TEST_F(Alerts, CautionDefaultsToTheSecondButtonElseTheThird)
{
    struct Case {
        const char* name;
        short type;
        const char* texts[3];
        int expected;
    } cases[] = {
        { "caution, three", LAlert::kCaution, { "Save", "Cancel", "Discard" }, 2 },
        { "caution, first and third", LAlert::kCaution, { "Save", "", "Discard" }, 3 },
        { "caution, first only", LAlert::kCaution, { "OK", "", "" }, 1 },
        { "note, three", LAlert::kNote, { "Save", "Cancel", "Discard" }, 1 },
        { "stop, three", LAlert::kStop, { "Save", "Cancel", "Discard" }, 1 },
    };
    for (const Case& c : cases) {
        LAlert alert(nullptr, "Save the changes to the playlist?", "Playlist");
        alert.type = c.type;
        SetButtons(alert, c.texts[0], c.texts[1], c.texts[2]);
        int defaultResponse = -1;
        int buttons = 0;
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
            GtkWidget* dialog = OpenMessageDialog();
            defaultResponse = DefaultResponse(dialog);
            for (int r = 1; r <= 3; ++r)
                buttons += gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), r) != nullptr;
            PutKeyTo(dialog, GDK_KEY_Return);
        });
        // Return presses the default button.
        EXPECT_EQ(alert._Run(), c.expected) << c.name;
        EXPECT_EQ(defaultResponse, c.expected) << c.name;
        EXPECT_EQ(buttons, 1 + (c.texts[1][0] != 0) + (c.texts[2][0] != 0)) << c.name;
    }
}

TEST_F(Alerts, EscapeGivesTheSecondAnswerEvenWithOneButton)
{
    LAlert alert(nullptr, "The file could not be opened.", "Vorn");
    alert.type = LAlert::kStop;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [] { PutKeyTo(OpenMessageDialog(), GDK_KEY_Escape); });
    EXPECT_EQ(alert._Run(), 2);
    EXPECT_EQ(alert.result, 2);
}

// Once the system has asked the program to quit, an alert (a job the quit
// cancelled telling what it did not finish) does not wait for an answer
// that would never come: it is written to standard error and answers as
// cancelled, with nothing shown.
TEST_F(Alerts, InAQuitTheSystemAskedForAnAlertIsWrittenOutAndAnswersCancel)
{
    struct Quitting : LMainWindow {
        void CmSettings() override { }
    } main;
    main.bSystemQuit = true;
    // Both kinds of alert: the plain one, and the one with a check box (a
    // duplicate in a list being added when the quit came).
    struct Case {
        const char* name;
        std::function<int()> run;
        const char* written;
    };
    const Case cases[] = {
        { "plain",
          [] {
              LAlert alert(nullptr, "The file was either empty or was not a valid playlist file.",
                           "No Tracks were Found");
              SetButtons(alert, "OK", "Cancel", "");
              return int(alert._Run());
          },
          "No Tracks were Found: The file was either empty or was not a valid playlist file.\n" },
        { "check box",
          [] {
              LAlertWithButtonTextAndCheckBox alert;
              alert.headline = "File is a duplicate";
              alert.text = "The file \"/music/a.wav\" is already in the playlist.";
              alert.checkText = "Do not warn me in the future.";
              alert.okText = "OK";
              return alert.Run(nullptr) && !alert.bChecked ? int(alert.result) : -1;
          },
          "File is a duplicate: The file \"/music/a.wav\" is already in the playlist.\n" },
    };
    for (const Case& c : cases) {
        // An alert that waits anyway is answered after a while, so that the
        // case fails instead of hanging.
        bool shown = false;
        const guint rescue = g_timeout_add(3000, [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            LAlert::CancelAll();
            if (LWindow* front = LWindow::FrontmostModalWindow())
                front->Close(kCmdCancel);
            return G_SOURCE_CONTINUE;
        }, &shown);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(c.run(), 2) << c.name;
        const std::string written = ::testing::internal::GetCapturedStderr();
        g_source_remove(rescue);
        EXPECT_FALSE(shown) << c.name << ": the alert waited for an answer";
        EXPECT_NE(written.find(c.written), std::string::npos) << c.name << ": " << written;
        EXPECT_EQ(LMainWindow::iDontQuitCounter, 0) << c.name;
    }
    main.bSystemQuit = false;
    EXPECT_FALSE(LMainWindow::IsQuittingForTheSystem());
}

TEST_F(Alerts, QuitCounterAndMenusAreRestoredOnEveryPath)
{
    // Every way an alert ends: a button, Escape, the dialog taken away, the
    // system's quit ending all alerts; and an alert over another.
    const std::vector<std::pair<const char*, std::function<void(GtkWidget*)>>> endings = {
        { "button", [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), 1); } },
        { "escape", [](GtkWidget* d) { PutKeyTo(d, GDK_KEY_Escape); } },
        { "destroyed", [](GtkWidget* d) { gtk_widget_destroy(d); } },
        { "system quit", [](GtkWidget*) { LAlert::CancelAll(); } },
    };
    for (const auto& [name, end] : endings) {
        int counterMeanwhile = -1;
        LAlert alert(nullptr, "Message", "Caption");
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&, end = end] {
            counterMeanwhile = LMainWindow::iDontQuitCounter;
            end(OpenMessageDialog());
        });
        const short result = alert._Run();
        EXPECT_EQ(counterMeanwhile, 1) << name;
        EXPECT_EQ(LMainWindow::iDontQuitCounter, 0) << name;
        EXPECT_TRUE(result == 1 || result == 2) << name;
    }

    int innerCounter = -1, outerCounter = -1;
    LAlert outer(nullptr, "Outer", "Outer");
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        outerCounter = LMainWindow::iDontQuitCounter;
        LAlertWithButtonTextAndCheckBox inner;
        inner.headline = "Inner";
        WhenShown(inner, [&] {
            innerCounter = LMainWindow::iDontQuitCounter;
            inner.SendCommand(kCmdOk);
        });
        EXPECT_TRUE(inner.Run(nullptr));
        EXPECT_EQ(LMainWindow::iDontQuitCounter, 1);
        LAlert::CancelAll();
    });
    EXPECT_EQ(outer._Run(), 2);
    EXPECT_EQ(outerCounter, 1);
    EXPECT_EQ(innerCounter, 2);
    EXPECT_EQ(LMainWindow::iDontQuitCounter, 0);
}

TEST_F(Alerts, MarkupAndMnemonicCharactersAreShownAsTheyAre)
{
    const char* message = "Track \"<b>Rock & Roll</b>_1.mp3\" could not be read.\r\nTry & again";
    const char* caption = "Open <i>failed</i> & _stopped";
    LAlert alert(nullptr, message, caption);
    alert.type = LAlert::kCaution;
    SetButtons(alert, "_Retry", "Cancel & Close", "");
    std::vector<std::string> texts;
    bool markup = true;
    std::string retryLabel, title;
    bool retryUnderline = true;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        GtkWidget* dialog = OpenMessageDialog();
        texts = LabelTexts(dialog, markup);
        title = gtk_window_get_title(GTK_WINDOW(dialog)) != nullptr ? gtk_window_get_title(GTK_WINDOW(dialog)) : "";
        GtkWidget* retry = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1);
        retryLabel = gtk_button_get_label(GTK_BUTTON(retry));
        retryUnderline = gtk_button_get_use_underline(GTK_BUTTON(retry));
        ScreenshotOf(dialog, "Alerts-caution");
        gtk_dialog_response(GTK_DIALOG(dialog), 2);
    });
    EXPECT_EQ(alert._Run(), 2);
    EXPECT_FALSE(markup);
    // Carriage returns are dropped; everything else is kept.
    EXPECT_EQ(texts, (std::vector<std::string> { caption,
                                                 "Track \"<b>Rock & Roll</b>_1.mp3\" could not be read.\nTry & again" }));
    EXPECT_EQ(retryLabel, "_Retry");
    EXPECT_FALSE(retryUnderline);
    EXPECT_EQ(title, LProductName()) << "no empty title bar";
}

// An address in a box can be selected and copied, while Return still
// answers the default button; other alerts keep plain labels.
TEST_F(Alerts, ASelectableExplanationCanBeCopiedAndTheButtonKeepsTheFocus)
{
    for (bool selectable : { true, false }) {
        SCOPED_TRACE(selectable ? "selectable" : "plain");
        bool captionSelectable = true, explanationSelectable = !selectable, buttonFocused = false;
        std::string selected;
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
            GtkWidget* dialog = OpenMessageDialog();
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
            GList* children = gtk_container_get_children(GTK_CONTAINER(area));
            std::vector<GtkLabel*> labels;
            for (GList* l = children; l != nullptr; l = l->next)
                if (GTK_IS_LABEL(l->data))
                    labels.push_back(GTK_LABEL(l->data));
            g_list_free(children);
            if (labels.size() == 2) {
                captionSelectable = gtk_label_get_selectable(labels[0]);
                explanationSelectable = gtk_label_get_selectable(labels[1]);
                if (explanationSelectable) {
                    // What a drag over the address selects is the address.
                    const std::string text = gtk_label_get_text(labels[1]);
                    const int at = int(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + text.find("https://")));
                    gtk_label_select_region(labels[1], at, -1);
                    int start = 0, end = 0;
                    if (gtk_label_get_selection_bounds(labels[1], &start, &end)) {
                        const char* from = g_utf8_offset_to_pointer(text.c_str(), start);
                        const char* to = g_utf8_offset_to_pointer(text.c_str(), end);
                        selected.assign(from, size_t(to - from));
                    }
                }
            }
            buttonFocused = gtk_window_get_focus(GTK_WINDOW(dialog)) ==
                            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1);
            gtk_dialog_response(GTK_DIALOG(dialog), 1);
        });
        PopupBoxError(nullptr, "Open this address in a web browser:\n\nhttps://example.org/help", selectable);
        EXPECT_FALSE(captionSelectable);
        EXPECT_EQ(explanationSelectable, selectable);
        EXPECT_EQ(selected, selectable ? "https://example.org/help" : "");
        EXPECT_TRUE(buttonFocused);
    }
}

TEST_F(Alerts, WindowMessageBoxesUseTheirWindowAsParent)
{
    LDialog owner;
    GtkWindow* transientFor = nullptr;
    std::vector<std::string> texts;
    bool markup = false;
    WhenShown(owner, [&] {
        WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
            GtkWidget* dialog = OpenMessageDialog();
            transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            texts = LabelTexts(dialog, markup);
            gtk_dialog_response(GTK_DIALOG(dialog), 1);
        });
        owner.PopupBoxError("Disk full");
        owner.Close(kCmdCancel);
    });
    const LDialog::OpenGenData data { 300, 120, "Owner", true, DlgGendlgBLANK };
    owner.Open(nullptr, data);
    EXPECT_NE(transientFor, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string> { LProductName(), "Disk full" }));

    // A parent gone by the time the alert runs gives an alert without one.
    auto* gone = new LDialog;
    LAlert orphan(gone, "Parent gone", "Vorn");
    delete gone;
    transientFor = reinterpret_cast<GtkWindow*>(1);
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        transientFor = gtk_window_get_transient_for(GTK_WINDOW(OpenMessageDialog()));
        gtk_dialog_response(GTK_DIALOG(OpenMessageDialog()), 1);
    });
    EXPECT_EQ(orphan._Run(), 1);
    EXPECT_EQ(transientFor, nullptr);
}

// The check-box alert -------------------------------------------------------------

int ButtonSpace(LAlertWithButtonTextAndCheckBox& a)
{
    int sum = 0;
    if (a.cancelText != nullptr)
        sum += a.MeasureCancelButtonWidthPixels() + 10;
    if (a.thirdText != nullptr)
        sum += LWindow::ButtonWidthForTextPixels(a.MeasureTextWidth(3), true) + 10;
    if (a.okText != nullptr)
        sum += a.MeasureOkButtonWidthPixels() + 10;
    return sum;
}

TEST_F(Alerts, CheckBoxAlertGrowsForButtonsNeeding378PixelsOrMore)
{
    struct Case {
        const char* name;
        const char* cancel;
        const char* third;
        const char* ok;
        bool grows;
    } cases[] = {
        { "three standard buttons", "Cancel", "No", "Load", false },     // 3 x 110 = 330
        { "default OK not counted", "Cancel", "No", nullptr, false },    // 220
        { "wide texts", "Cancel the whole conversion now", "Keep the track in its folder",
          "Continue with the copy anyway", true },
    };
    for (const Case& c : cases) {
        LAlertWithButtonTextAndCheckBox alert;
        alert.headline = "Add File To Deck";
        alert.text = "A track is currently playing. Do you want to stop the deck and load a new track?";
        alert.checkText = "Do not warn me in the future.";
        alert.cancelText = c.cancel;
        alert.thirdText = c.third;
        alert.okText = c.ok;
        int space = 0, clientW = 0, clientH = 0;
        Rect ok {}, check {};
        WhenShown(alert, [&] {
            space = ButtonSpace(alert);
            ClientSize(alert, clientW, clientH);
            ok = Pixels(alert, kIdOk);
            check = Pixels(alert, 104);
            alert.SendCommand(kCmdCancel);
        });
        ASSERT_TRUE(alert.Run(nullptr)) << c.name;
        EXPECT_EQ(alert.result, 2) << c.name;
        if (c.grows) {
            EXPECT_GE(space, 378) << c.name;
            EXPECT_EQ(alert.width, space + 96) << c.name;
        } else {
            EXPECT_LT(space, 378) << c.name;
            EXPECT_EQ(alert.width, 474) << c.name;
        }
        EXPECT_EQ(clientW, alert.width) << c.name;
        EXPECT_EQ(clientH, alert.height) << c.name;
        // OK ends 16 from the right on the row 36 above the bottom, under the check box.
        EXPECT_EQ(ok.x + ok.width, alert.width - 16) << c.name;
        EXPECT_EQ(ok.y, alert.height - 36) << c.name;
        EXPECT_EQ(check.x, 90);
        EXPECT_LE(check.y + check.height, ok.y);
    }
}

TEST_F(Alerts, CheckBoxAlertReportsItsButtonAndCheckBox)
{
    struct Case {
        const char* name;
        int press; // a command id
        short expected;
    } cases[] = { { "OK", kCmdOk, 1 }, { "Cancel", kCmdCancel, 2 }, { "third", 3, 3 } };
    for (const Case& c : cases) {
        LAlertWithButtonTextAndCheckBox alert;
        alert.headline = "Low <Disk> & Space";
        alert.text = "Cache_space is low.\r\nContinue?";
        alert.checkText = "Do not warn me again";
        alert.cancelText = "Cancel";
        alert.thirdText = "Later";
        alert.okText = "Continue";
        char headline[LWindow::kControlTextBytes] = {}, text[LWindow::kControlTextBytes] = {};
        std::string title;
        WhenShown(alert, [&] {
            const char* shown = gtk_window_get_title(GTK_WINDOW(alert.GetGtkWindow()));
            title = shown != nullptr ? shown : "";
            alert.GetText(102, headline, sizeof headline);
            alert.GetText(103, text, sizeof text);
            if (c.expected == 1)
                ScreenshotOf(alert.GetGtkWindow(), "Alerts-check-box");
            ClickButton(alert.FindControl(104));
            ClickButton(alert.FindControl(c.press));
        });
        ASSERT_TRUE(alert.Run(nullptr)) << c.name;
        EXPECT_EQ(alert.result, c.expected) << c.name;
        EXPECT_TRUE(alert.bChecked) << c.name;
        EXPECT_FALSE(alert.HasWindow());
        EXPECT_STREQ(headline, "Low <Disk> & Space");
        EXPECT_STREQ(text, "Cache_space is low.\nContinue?");
        EXPECT_EQ(title, LProductName()) << "no empty title bar";
    }
    // Escape is Cancel; without a Cancel button it does nothing, Return is OK.
    LAlertWithButtonTextAndCheckBox plain;
    plain.headline = "Only OK";
    WhenShown(plain, [&] {
        PutKeyTo(plain.GetGtkWindow(), GDK_KEY_Escape);
        PutKeyTo(plain.GetGtkWindow(), GDK_KEY_Return);
    });
    ASSERT_TRUE(plain.Run(nullptr));
    EXPECT_EQ(plain.result, 1);
    EXPECT_FALSE(plain.bChecked);
}

} // namespace
