// The open, save and folder choosers on GTK's own chooser: a typed name comes
// back exactly, Cancel changes nothing, a picked filter renames the save
// name, a path too long is refused with a notice and the chooser shown again,
// and nested choosers keep the menus disabled and quitting refused.
#include "LFile.h"
#include "LBubbleTip.h"
#include "LFileDialogs.h"
#include "LMainWindow.h"
#include "LMenu.h"
#include "TempPath.h"
#include "support/KeyTestSupport.h"

#include <gtest/gtest.h>

#include <ftw.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char kSoundFilter[] = "MP3 (*.mp3)\0*.mp3\0WAV (*.wav)\0*.wav\0All Files (*.*)\0*.*\0";

// A private home for the whole run, set before the toolkit starts (GLib
// keeps the first answers): the chooser's bookmarks and recent files stay
// in it, and GTK's own chooser is used even where a portal runs.
class ChooserEnvironment : public ::testing::Environment {
public:
    std::string root;
    std::string documents;

    void SetUp() override
    {
        std::string pattern = testsupport::TempPattern("vorn-choosers");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        const std::string home = root + "/home";
        documents = home + "/Documents";
        for (const std::string& folder : { home, home + "/.config", home + "/.local", home + "/.local/share",
                                           home + "/.cache", documents, root + "/run" })
            mkdir(folder.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("GTK_USE_PORTAL", "0", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    void TearDown() override
    {
        nftw(root.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
};
ChooserEnvironment* const gEnvironment =
    static_cast<ChooserEnvironment*>(::testing::AddGlobalTestEnvironment(new ChooserEnvironment));

bool IsShown(GtkWidget* widget)
{
    return gtk_widget_get_mapped(widget) && gtk_widget_get_window(widget) != nullptr;
}

GtkWidget* FindToplevel(const std::function<bool(GtkWidget*)>& match)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
        if (IsShown(GTK_WIDGET(w->data)) && match(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

GtkWidget* FindChooser(const std::string& title)
{
    return FindToplevel([&](GtkWidget* w) {
        const char* shown = gtk_window_get_title(GTK_WINDOW(w));
        return GTK_IS_FILE_CHOOSER_DIALOG(w) && shown != nullptr && title == shown;
    });
}

GtkWidget* FindNotice()
{
    return FindToplevel([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w) != FALSE; });
}

// After a failure: every chooser and question answered with Cancel, so that
// the Browse call returns and the test fails instead of hanging.
void CancelEverything()
{
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    g_list_free(windows);
}

// Runs act on the window find() returns once it is on screen, from inside
// the loop the chooser runs (the Browse call does not return before). It
// looks every few milliseconds without holding the loop up meanwhile.
void WhenShown(std::function<GtkWidget*()> find, std::function<void(GtkWidget*)> act, int64_t deadlineMs = 0)
{
    constexpr uint32_t kLookEveryMs = 10;
    constexpr int64_t kLimitMs = 5000;
    if (deadlineMs == 0)
        deadlineMs = MonotonicMs() + kLimitMs;
    platform::EventLoop::Main().AddTimer(kLookEveryMs, [find, act, deadlineMs] {
        if (GtkWidget* window = find())
            act(window);
        else if (MonotonicMs() < deadlineMs)
            WhenShown(find, act, deadlineMs);
        else {
            ADD_FAILURE() << "the window did not come up";
            CancelEverything();
        }
    });
}

bool Press(GtkWidget* toplevel, unsigned keyval, unsigned modifiers = 0)
{
    const auto now = [] { return true; };
    return SendKeyToToplevel(toplevel, keyval, modifiers, true, now, true) &&
           SendKeyToToplevel(toplevel, keyval, modifiers, false, now, true);
}

// Return on the chooser, as the user presses it, and again while the chooser
// stays up: on a busy host GTK's name completion may still be taking the
// first press. Past three presses the test fails and every dialog is
// cancelled, so the Browse call returns instead of hanging.
void Accept(GtkWidget* chooser, int pressesLeft = 3)
{
    constexpr uint32_t kWaitMs = 2000;
    Press(chooser, GDK_KEY_Return);
    g_object_ref(chooser);
    platform::EventLoop::Main().AddTimer(kWaitMs, [chooser, pressesLeft] {
        if (IsShown(chooser) && pressesLeft > 1)
            Accept(chooser, pressesLeft - 1);
        else if (IsShown(chooser)) {
            ADD_FAILURE() << "the chooser stayed up after Return";
            CancelEverything();
        }
        g_object_unref(chooser);
    });
}

GtkEntry* NameField(GtkWidget* chooser)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
    return focus != nullptr && GTK_IS_ENTRY(focus) ? GTK_ENTRY(focus) : nullptr;
}

// Types text into the focused field as keys, replacing what it holds.
void TypeName(GtkWidget* chooser, const char* text)
{
    GtkEntry* field = NameField(chooser);
    ASSERT_NE(field, nullptr) << "the name field has the focus";
    ASSERT_TRUE(Press(chooser, GDK_KEY_a, GDK_CONTROL_MASK));
    for (const char* p = text; *p != '\0'; p = g_utf8_next_char(p))
        ASSERT_TRUE(Press(chooser, gdk_unicode_to_keyval(g_utf8_get_char(p))));
    EXPECT_TRUE(RunLoopUntil([&] { return std::string(gtk_entry_get_text(field)) == text; }))
        << "field holds " << gtk_entry_get_text(field);
}

struct Shot {
    cairo_surface_t* surface = nullptr;
    bool taking = false;
};

// Draws the window once more into the shot while the toolkit paints its
// frame: only then is the layout sure to be done, as a chooser that is
// still filling its list may ask for a new one at any moment after.
gboolean TakeShot(GtkWidget* toplevel, cairo_t*, gpointer data)
{
    Shot& shot = *static_cast<Shot*>(data);
    if (shot.surface != nullptr || shot.taking)
        return FALSE;
    shot.taking = true;
    const int w = std::max(gtk_widget_get_allocated_width(toplevel), 1);
    const int h = std::max(gtk_widget_get_allocated_height(toplevel), 1);
    shot.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(shot.surface);
    gtk_widget_draw(toplevel, cr);
    cairo_destroy(cr);
    shot.taking = false;
    return FALSE;
}

void Screenshot(GtkWidget* toplevel, const std::string& name)
{
    Shot shot;
    const gulong handler = g_signal_connect_after(toplevel, "draw", G_CALLBACK(TakeShot), &shot);
    gtk_widget_queue_draw(toplevel);
    EXPECT_TRUE(RunLoopUntil([&] { return shot.surface != nullptr; }));
    g_signal_handler_disconnect(toplevel, handler);
    if (shot.surface == nullptr)
        return;
    SaveScreenshot(shot.surface, name);
    cairo_surface_destroy(shot.surface);
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_GUI();
        strcpy(folder, gEnvironment->documents.c_str());
    }

    char path[kMaxPathBytes] = "Untitled.wav";
    char folder[kMaxPathBytes] = "";
};

TEST_F(FileDialogs, TypedSaveNameComesBackExactly)
{
    WhenShown([] { return FindChooser("Save Mix"); }, [](GtkWidget* chooser) {
        TypeName(chooser, "Grüße.wav");
        Screenshot(chooser, "FileChooserSave");
        Accept(chooser);
    });
    int number = 0;
    ASSERT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save Mix", folder, kSoundFilter, ".wav", &number));
    EXPECT_EQ(std::string(path), gEnvironment->documents + "/Grüße.wav");
    EXPECT_EQ(std::string(folder), gEnvironment->documents);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(LFileDialogsOpenCount(), 0);
}

TEST_F(FileDialogs, PickedFilterRenamesTheSaveName)
{
    WhenShown([] { return FindChooser("Save Set"); }, [](GtkWidget* chooser) {
        GtkEntry* field = NameField(chooser);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(gtk_entry_get_text(field), "Set.mp3");
        // What the type menu does when the user picks "WAV".
        GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(chooser), GTK_FILE_FILTER(g_slist_nth_data(filters, 1)));
        g_slist_free(filters);
        EXPECT_TRUE(RunLoopUntil([&] { return std::string(gtk_entry_get_text(field)) == "Set.wav"; }))
            << gtk_entry_get_text(field);
        Press(chooser, GDK_KEY_Return);
    });
    strcpy(path, "Set");
    int number = 0;
    ASSERT_TRUE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save Set", folder, kSoundFilter, ".mp3", &number));
    EXPECT_EQ(std::string(path), gEnvironment->documents + "/Set.wav");
    EXPECT_EQ(number, 2);
}

TEST_F(FileDialogs, CancelLeavesEveryOutputUnchanged)
{
    const std::string file = gEnvironment->documents + "/old.wav";
    strcpy(path, file.c_str());
    strcpy(folder, "/nowhere");
    int number = 3;
    WhenShown([] { return FindChooser("Open Track"); }, [](GtkWidget* chooser) {
        Screenshot(chooser, "FileChooserOpen");
        Press(chooser, GDK_KEY_Escape);
    });
    EXPECT_FALSE(LFile::BrowseReadFilePath(nullptr, path, "Open Track", folder, kSoundFilter, ".wav", nullptr,
                                           &number));
    EXPECT_EQ(std::string(path), file);
    EXPECT_STREQ(folder, "/nowhere");
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(LMainMenu::AreMenusDisabled());
    EXPECT_EQ(LMainWindow::iDontQuitCounter, 0);
}

TEST_F(FileDialogs, PathTooLongIsRefusedWithANoticeAndTheChooserShownAgain)
{
    // Folders that exist, so that only the length is wrong: over 300 bytes.
    std::string deep = gEnvironment->documents;
    while (deep.size() < 300) {
        deep += "/" + std::string(60, 'd');
        mkdir(deep.c_str(), 0700);
    }
    const std::string typed = deep + "/Mix.wav";
    std::string noticeText;
    int choosersShown = 0;
    WhenShown([] { return FindChooser("Save Long"); }, [&](GtkWidget* chooser) {
        ++choosersShown;
        gtk_entry_set_text(NameField(chooser), typed.c_str());
        WhenShown(FindNotice, [&](GtkWidget* notice) {
            noticeText = AlertMessage(notice);
            Screenshot(notice, "FileChooserRefusal");
            WhenShown([] { return FindChooser("Save Long"); }, [&](GtkWidget* again) {
                ++choosersShown;
                Press(again, GDK_KEY_Escape);
            });
            Press(notice, GDK_KEY_Return);
        });
        Press(chooser, GDK_KEY_Return);
    });
    EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save Long", folder, kSoundFilter, ".wav"));
    EXPECT_EQ(choosersShown, 2);
    EXPECT_NE(noticeText.find("bytes long"), std::string::npos) << noticeText;
    EXPECT_NE(noticeText.find(std::to_string(typed.size())), std::string::npos) << noticeText;
    EXPECT_STREQ(path, "Untitled.wav");
    EXPECT_EQ(std::string(folder), gEnvironment->documents);
}

TEST_F(FileDialogs, SavingOverAnExistingFileAsksFirst)
{
    const std::string existing = gEnvironment->documents + "/Keep.wav";
    FILE* file = fopen(existing.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    bool asked = false;
    WhenShown([] { return FindChooser("Save Over"); }, [&](GtkWidget* chooser) {
        WhenShown(FindNotice, [&](GtkWidget* question) {
            asked = true;
            gtk_dialog_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL); // keep the file
            WhenShown([] { return FindChooser("Save Over"); }, [](GtkWidget* again) { Press(again, GDK_KEY_Escape); });
        });
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Keep.wav");
        Press(chooser, GDK_KEY_Return);
    });
    EXPECT_FALSE(LFile::BrowseSaveFilePathOverwrite(nullptr, path, "Save Over", folder, kSoundFilter, ".wav"));
    EXPECT_TRUE(asked);
    EXPECT_STREQ(path, "Untitled.wav");
    remove(existing.c_str());
}

TEST_F(FileDialogs, NestedChoosersKeepMenusDisabledUntilTheOuterCloses)
{
    bool disabledInInner = false;
    bool disabledAfterInner = false;
    int counterInInner = 0;
    int counterAfterInner = 0;
    WhenShown([] { return FindChooser("Outer"); }, [&](GtkWidget* outer) {
        WhenShown([] { return FindChooser("Inner"); }, [&](GtkWidget* inner) {
            disabledInInner = LMainMenu::AreMenusDisabled();
            counterInInner = LMainWindow::iDontQuitCounter;
            Press(inner, GDK_KEY_Escape);
        });
        char innerFolder[kMaxPathBytes] = "";
        EXPECT_FALSE(LFile::BrowseFolder(nullptr, innerFolder, "Inner", nullptr));
        disabledAfterInner = LMainMenu::AreMenusDisabled();
        counterAfterInner = LMainWindow::iDontQuitCounter;
        Press(outer, GDK_KEY_Escape);
    });
    EXPECT_FALSE(LFile::BrowseReadFilePath(nullptr, path, "Outer", folder, kSoundFilter, nullptr, nullptr));
    EXPECT_TRUE(disabledInInner);
    EXPECT_EQ(counterInInner, 2);
    EXPECT_TRUE(disabledAfterInner);
    EXPECT_EQ(counterAfterInner, 1);
    EXPECT_FALSE(LMainMenu::AreMenusDisabled());
    EXPECT_EQ(LMainWindow::iDontQuitCounter, 0);
    EXPECT_EQ(LFileDialogsOpenCount(), 0);
}

} // namespace

namespace {

bool ToolkitTipShown()
{
    return FindToplevel([](GtkWidget* w) { return std::string(G_OBJECT_TYPE_NAME(w)) == "GtkTooltipWindow"; }) !=
           nullptr;
}

} // namespace

TEST_F(FileDialogs, TheTipsOfTheButtonThatOpenedAChooserAreNotLeftInFrontOfIt)
{
    LWindow owner;
    ASSERT_TRUE(owner.CreateResizableModelessWindow(300, 120));
    owner.AddButton(4001, "Browse...", false, 20, 20, 120, 30);
    GtkWidget* button = owner.FindControl(4001);
    ASSERT_NE(button, nullptr);
    gtk_widget_set_tooltip_text(button, "Choose the track to open");
    ASSERT_TRUE(ShowAndMap(owner));
    ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(button) > 1; }));
    // The pointer rests on the button until the toolkit shows its tip; the
    // window's bubble tip shows beside it too.
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(button), &ox, &oy);
    GtkAllocation box;
    gtk_widget_get_allocation(button, &box);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gdk_device_warp(pointer, gdk_screen_get_default(), ox + box.x + box.width / 2, oy + box.y + box.height / 2);
    ASSERT_TRUE(RunLoopUntil(ToolkitTipShown, 5000)) << "the toolkit's tip came up";
    owner.BubbleTipRun(button, "Opens the chooser", -1, -1, 0);
    ASSERT_TRUE(owner.GetBubbleTip().IsShown());

    bool toolkitTip = true, bubbleTip = true;
    WhenShown([] { return FindChooser("Open Track"); }, [&](GtkWidget* chooser) {
        // A moment for a tip that would come back.
        RunLoopUntil([] { return false; }, 300);
        toolkitTip = ToolkitTipShown();
        bubbleTip = owner.GetBubbleTip().IsShown();
        Press(chooser, GDK_KEY_Escape);
    });
    EXPECT_FALSE(LFile::BrowseReadFilePath(&owner, path, "Open Track", folder, kSoundFilter, ".wav", nullptr, nullptr));
    EXPECT_FALSE(toolkitTip) << "the button's tip stayed in front of the chooser";
    EXPECT_FALSE(bubbleTip) << "the bubble tip stayed in front of the chooser";
    owner.DestroyCommon();
}
