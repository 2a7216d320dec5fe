// The main window's Help menu: its entries, the program's own help page
// from the shipped help folder, the maker's pages (greyed when their site is
// switched off) and the check for a new version against a loopback server,
// its alert on screen.
#include "LHelpLinks.h"
#include "LMakerServices.h"
#include "LMenu.h"
#include "LUserSetting.h"
#include "LVersionUpdate.h"
#include "MainDialog.h"
#include "support/DialogTestSupport.h"
#include "support/KeyTestSupport.h"
#include "support/LTestHTTPServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Addresses handed to the page opener, in order. It is global because RecordPage gets the address
// and nothing else, so it has no other way to reach the running test.
std::vector<std::string> gOpened;

void RecordPage(const char* address)
{
    gOpened.push_back(address);
}

// The Help menu's items as "text" and "-" for separators.
std::string DescribeHelpMenu()
{
    // A missing menu gives a readable string, so the comparison in the test fails with a clear
    // text and no null reaches GTK.
    GtkWidget* menu = LMainMenu::FindMenuByCaption("Help");
    if (menu == nullptr)
        return "(none)";
    std::string out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next) {
        // The bar goes before each entry but the first: an item A, a separator and an item B come
        // out as "A|-|B".
        out += out.empty() ? "" : "|";
        out += GTK_IS_SEPARATOR_MENU_ITEM(l->data) ? std::string("-")
                                                   : gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
    }
    g_list_free(children);
    return out;
}

// Gives each test a main window that has not been opened yet, a loopback server for the version
// check and an opener that only records addresses. Tests adjust hosts or server replies first,
// then call Open, then Choose.
class HelpMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BringUpGui())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // Stored settings outlive a test, so whatever an earlier one wrote to these sections is
        // dropped before the values below go in.
        for (const char* section : { kMakerServicesSection, "Software", "Settings" })
            ASSERT_TRUE(LUserSettingDeleteSection(section));
        // Chosen, the null output is a device the user can hear: no
        // no-device alert stands in front of the alerts answered here.
        ASSERT_TRUE(LUserSettingSetString("Settings", "SoundOutDevice", "Null output"));
        // The help pages the program ships.
        setenv("VORN_RESOURCES_DIR", VORN_SOURCE_DIR "/share/vorn", 1);
        ASSERT_TRUE(server.IsRunning());
        // Only the version check gets a server that answers. The other hosts are names under
        // .example, a domain reserved for examples, and their pages are recorded and not fetched.
        Host("VersionFile", server.Base());
        Host("WebSite", "http://site.example/");
        Host("SecondWebSite", "http://second.example/");
        Host("Help", "http://help.example/");
        gOpened.clear();
        // The opener is shared by the whole process. The old one is kept and TearDown puts it
        // back, so that later tests do not write to gOpened.
        previous = LMakerSetPageOpener(RecordPage);
        LMainWindow::iDontQuitCounter = 0;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp was skipped or a test ended before Open, and then there is
        // no window to destroy.
        if (dialog.HasWindow()) {
            dialog.bSystemQuit = true;
            dialog.MainWindowDestroyCommon();
        }
        LMakerSetPageOpener(previous);
        unsetenv("VORN_RESOURCES_DIR");
    }
    static void Host(const char* name, const std::string& value)
    {
        // A failure here leaves this helper only; the test itself goes on with the failure
        // recorded.
        ASSERT_TRUE(LUserSettingSetString(kMakerServicesSection, name, value.c_str()));
    }
    void Open()
    {
        // Opening is left to the tests, not done in SetUp, so that a test can change the hosts
        // before the menu is built.
        ASSERT_TRUE(dialog.MainWindowInitWindow());
        dialog.MainWindowInitCommon();
    }
    // As the menu item would.
    void Choose(int command)
    {
        // The record goes straight to the dialog without passing through the GTK menu item, so a
        // greyed item would not stop it here. Whether an item is enabled is checked apart, with
        // IsMenuItemEnabled.
        LCommandRecord record;
        record.attributes = kCommandFromMenu;
        record.id = command;
        dialog.DeliverCommand(record);
    }

    // Declared before dialog, so it is destroyed after it: the server is still there for as long
    // as the dialog lives.
    LTestHTTPServer server;
    MainDialog dialog;
    LMakerPageOpener previous = nullptr;
};

TEST_F(HelpMenu, HelpItemsOpenTheLocalPageAndTheMakersPages)
{
    Open();
    EXPECT_EQ(DescribeHelpMenu(), "Vorn DJ Help|-|Video Tutorials|-|Vorn DJ Home Page|Technical Support Page|-|"
                                  "ORV Software Home Page|-|Check for New Version|Vorn Software Suite...|"
                                  "Install Related Tools...|-|About Vorn DJ");
    struct Case {
        int command;
        const char* opens; // a prefix
    } const cases[] = {
        { LHelpLinks::kCmdHelpIndex, "file://" VORN_SOURCE_DIR "/share/vorn/help/index.html" },
        { LHelpLinks::kFirstLinkId, "http://site.example/dj/tutorial.html" },
        { MainDialog::kCmdProductHomePage, "http://site.example/dj/index.html" },
        { MainDialog::kCmdSupportPage, "http://site.example/dj/support.html" },
        { MainDialog::kCmdMakerHomePage, "http://site.example/index.html" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared for each command, so the count below speaks of this command alone. That count is
        // asserted before gOpened[0] is read, which would be out of bounds on an empty vector.
        gOpened.clear();
        Choose(c.command);
        ASSERT_EQ(gOpened.size(), 1u);
        EXPECT_EQ(gOpened[0], c.opens);
    }
    // Any window's Help reaches its page; the shipped pages include the
    // video display's.
    gOpened.clear();
    // The page is named without folder or extension; "videodisplay" becomes help/videodisplay.html
    // under the resources folder.
    dialog.DisplayHelpPage("videodisplay");
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_EQ(gOpened[0], "file://" VORN_SOURCE_DIR "/share/vorn/help/videodisplay.html");
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(MainDialog::kCmdCheckForNewVersion));
}

TEST_F(HelpMenu, AboutItemOpensTheAboutBoxOnceOverTheMainWindow)
{
    Open();
    Choose(MainDialog::kCmdAboutBox);
    LAboutBox& about = dialog.GetAboutBox();
    ASSERT_TRUE(about.HasWindow());
    EXPECT_EQ(about.GetParent(), &dialog);
    // The widget is remembered because a box that was closed and built anew would also have a
    // window; only the same pointer shows that the second command reused the first.
    GtkWidget* first = about.GetGtkWindow();
    Choose(MainDialog::kCmdAboutBox);
    EXPECT_EQ(about.GetGtkWindow(), first) << "a second About only brings it forward";
    char caption[LWindow::kControlTextBytes];
    about.GetCaption(caption, sizeof caption);
    EXPECT_STREQ(caption, "About Vorn DJ");
    about.Close();
    EXPECT_FALSE(about.HasWindow());
}

// The About box closes as any dialog does: its Close button on both pages,
// and Escape from the keyboard.
TEST_F(HelpMenu, AboutBoxClosesWithItsCloseButtonAndWithEscape)
{
    Open();
    LAboutBox& about = dialog.GetAboutBox();
    // Each pass opens the box afresh on its first page, so the license page has to be selected
    // again.
    for (const bool textPage : { false, true }) {
        SCOPED_TRACE(textPage ? "license page" : "about page");
        Choose(MainDialog::kCmdAboutBox);
        ASSERT_TRUE(about.HasWindow());
        ASSERT_TRUE(ShowAndMap(about));
        if (textPage) {
            about.TABSetCurSel(LAboutBox::kIdTabs, 1);
            // The page change is awaited in the main loop, so the button is not looked at while
            // the old page is still showing.
            ASSERT_TRUE(RunLoopUntil([&] { return !about.IsAboutPageShown(); }));
        }
        GtkWidget* close = about.FindControl(kIdCancel);
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(GTK_IS_BUTTON(close));
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(close)), "Close");
        ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_mapped(close) != FALSE; }));
        // Whole inside the window, below the tabs.
        int width = 0, height = 0;
        // The window gets its new size through the main loop and not at once, so the width is
        // polled until it is the one for this page. width and height then serve the checks below.
        ASSERT_TRUE(RunLoopUntil([&] {
            about.GetClientSize(width, height);
            return width == (textPage ? LAboutBox::kTextWidth : LAboutBox::kAboutWidth);
        }));
        // Carries out any resize still pending, so that the allocations read next belong to the
        // final size.
        gtk_container_check_resize(GTK_CONTAINER(about.GetGtkWindow()));
        GtkAllocation button {}, tabs {};
        gtk_widget_get_allocation(close, &button);
        gtk_widget_get_allocation(about.FindControl(LAboutBox::kIdTabs), &tabs);
        // The button's right and bottom edges must lie within the client area, and its top at or
        // below the tabs' bottom edge; touching is allowed.
        EXPECT_LE(button.x + button.width, width);
        EXPECT_LE(button.y + button.height, height);
        EXPECT_GE(button.y, tabs.y + tabs.height);
        gtk_button_clicked(GTK_BUTTON(close));
        // The box must be gone before the next pass, since choosing About while it is open only
        // brings the old window forward.
        EXPECT_TRUE(RunLoopUntil([&] { return !about.HasWindow(); }));
    }
    Choose(MainDialog::kCmdAboutBox);
    ASSERT_TRUE(ShowAndMap(about));
    // The key is sent to the toplevel and not to the button, so this takes the window's own key
    // handling and not the path of the click above.
    SendKeyToToplevel(about.GetGtkWindow(), GDK_KEY_Escape, 0, true, [&] { return !about.HasWindow(); });
    EXPECT_FALSE(about.HasWindow()) << "Escape closes the About box";
}

TEST_F(HelpMenu, ItemsOfSwitchedOffServicesAreGreyed)
{
    // Both hosts are changed before Open, so the menu is built with them already switched off.
    Host("WebSite", "");
    Host("VersionFile", "");
    Open();
    // The first four items depend on WebSite and the last on VersionFile, so both settings are
    // covered.
    for (int command : { LHelpLinks::kFirstLinkId, MainDialog::kCmdProductHomePage, MainDialog::kCmdSupportPage,
                         MainDialog::kCmdMakerHomePage, MainDialog::kCmdCheckForNewVersion })
        EXPECT_FALSE(LMainMenu::IsMenuItemEnabled(unsigned(command))) << command;
    // The local help needs no site and stays enabled, which also shows that the menu was not
    // greyed as a whole.
    EXPECT_TRUE(LMainMenu::IsMenuItemEnabled(LHelpLinks::kCmdHelpIndex));
}

TEST_F(HelpMenu, CheckForNewVersionShowsTheAlertAndViewOpensTheInfoPage)
{
    // The reply carries version, info and download as fields joined by ampersands. The two
    // addresses differ, so the test can tell which of them View opens.
    server.Set("/versions/vorn_linux.txt",
               LTestHTTPServer::Ok("version=3.71&info=http://www.example/new.html&download=http://www.example/v.zip"));
    Open();
    std::string caption;
    // Set up before the command is chosen, because the alert is answered while Choose is still
    // running.
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        GtkWidget* alert = OpenMessageDialog();
        gchar* headline = nullptr;
        // g_object_get hands out a copy of the string, which is freed below once it has gone into
        // caption.
        g_object_get(alert, "text", &headline, nullptr);
        const char* title = gtk_window_get_title(GTK_WINDOW(alert));
        // Title and headline may be null, and building a std::string from null is undefined, so
        // both fall back to empty text. The three parts are joined so that the check finds the
        // words in whichever of them holds them.
        caption = std::string(title ? title : "") + "|" + (headline ? headline : "") + "|" + AlertMessage(alert);
        g_free(headline);
        ScreenshotOf(alert, "HelpMenu-updated-version-available");
        gtk_dialog_response(GTK_DIALOG(alert), 1); // View
    });
    Choose(MainDialog::kCmdCheckForNewVersion);
    EXPECT_NE(caption.find("Updated Version Available"), std::string::npos) << caption;
    EXPECT_EQ(gOpened, std::vector<std::string>{ "http://www.example/new.html" });
    // Exactly one request: opening the window did not ask the server, and the command asked it
    // once.
    EXPECT_EQ(server.Count("/versions/vorn_linux.txt"), 1);
}

} // namespace

namespace {

// Every "Menu > Item" path of the shipped help pages, as written there.
std::vector<std::vector<std::string>> MenuPathsOfHelpPages(std::vector<std::string>& menuNames)
{
    std::vector<std::vector<std::string>> paths;
    for (const char* page : { "index", "videodisplay" }) {
        // A page that cannot be opened yields empty text and no paths; the test's lower bound on
        // the number of paths guards against passing on nothing.
        std::ifstream in(std::string(VORN_SOURCE_DIR "/share/vorn/help/") + page + ".html");
        std::stringstream html;
        html << in.rdbuf();
        // Tags and runs of white space each become one space, so a name broken over two lines in
        // the source is still found with a single space before "menu".
        std::string text = std::regex_replace(html.str(), std::regex(R"(<[^>]*>|\s+)"), " ");
        // "the X menu" names a menu of the menu bar.
        const std::regex named(R"(\b([A-Z][A-Za-z]*(?: [A-Z][A-Za-z]*)*) menu\b)");
        // Takes the capitalised words right before "menu": "the Help menu" gives "Help", while
        // plain "the menu" gives nothing. The iterator points into text and at the regex, so both
        // must be named variables that outlive the loop.
        for (std::sregex_iterator i(text.begin(), text.end(), named), end; i != end; ++i)
            menuNames.push_back((*i)[1].str());
        // A path from a menu-bar title to an item is marked as such:
        // <span class="menu">A &gt; B</span>.
        const std::regex path(R"re(<span class="menu">([^<]*)</span>)re");
        // Here the tags are kept, since the span is what marks a path; only white space is folded,
        // so that a path wrapped over lines still matches.
        const std::string source = std::regex_replace(html.str(), std::regex(R"(\s+)"), " ");
        for (std::sregex_iterator i(source.begin(), source.end(), path), end; i != end; ++i) {
            std::vector<std::string> steps;
            const std::string whole = (*i)[1].str();
            // Splits the path at each " &gt; ". The rest after the last separator is pushed before
            // the loop ends, so a path without a separator gives one step.
            for (size_t at = 0;;) {
                const size_t next = whole.find(" &gt; ", at);
                steps.push_back(whole.substr(at, next == std::string::npos ? std::string::npos : next - at));
                if (next == std::string::npos)
                    break;
                // Six is the length of the separator with its two spaces. In "Help &gt; About Vorn
                // DJ" it is found at 4, so "Help" is taken and the next step starts at 10.
                at = next + 6;
            }
            paths.push_back(steps);
        }
    }
    return paths;
}

// The item of shell captioned caption (mnemonics left out), or null.
GtkWidget* ItemCaptioned(GtkWidget* shell, const std::string& caption)
{
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        // Separators are menu items too but have no caption to compare.
        if (!GTK_IS_MENU_ITEM(l->data) || GTK_IS_SEPARATOR_MENU_ITEM(l->data))
            continue;
        // gtk_label_get_text leaves out the mnemonic underscore, so "_Help" compares equal to
        // "Help". An item whose child is not a label is passed over.
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(l->data));
        if (label != nullptr && GTK_IS_LABEL(label) && gtk_label_get_text(GTK_LABEL(label)) == caption)
            found = GTK_WIDGET(l->data);
    }
    // Only the list is freed; the item returned still belongs to its menu.
    g_list_free(children);
    return found;
}

} // namespace

TEST_F(HelpMenu, TheHelpPagesNameOnlyMenusAndItemsTheProgramHas)
{
    Open();
    std::vector<std::string> menuNames;
    const std::vector<std::vector<std::string>> paths = MenuPathsOfHelpPages(menuNames);
    // Without a lower bound the loops below would pass on empty lists, for example if the pages
    // were not found or their markup changed.
    EXPECT_GE(paths.size(), 3u) << "the pages lead to their commands through the menus";
    for (const std::string& name : menuNames)
        EXPECT_NE(ItemCaptioned(LMainMenu::GetMenuBar(), name), nullptr) << "the help names the " << name << " menu";
    for (const std::vector<std::string>& steps : paths) {
        GtkWidget* shell = LMainMenu::GetMenuBar();
        std::string walked;
        for (const std::string& step : steps) {
            walked += (walked.empty() ? "" : " > ") + step;
            GtkWidget* item = shell != nullptr ? ItemCaptioned(shell, step) : nullptr;
            // Ends the test at the first step not found, as the rest of the path hangs on it. The
            // message shows the path walked so far.
            ASSERT_NE(item, nullptr) << "the help names " << walked;
            // An item without a submenu gives null here. That is right for the last step; if the
            // page names a further one, the check above turns it into a missing item and not a
            // call on null.
            shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
        }
    }
}

TEST_F(HelpMenu, WithoutTheDesktopOpenerTheWindowSaysSoAndNamesThePage)
{
    Open();
    // Replaces the recording opener for this test only; TearDown restores the one saved in SetUp.
    LMakerSetPageOpener(nullptr); // the program's own opener
    // The path does not exist, so the opener fails in the same way whether or not the machine has
    // xdg-open.
    setenv("VORN_DESKTOP_OPENER", "/nonexistent/bin/xdg-open", 1);
    std::string message;
    WhenReady([] { return OpenMessageDialog() != nullptr; }, [&] {
        GtkWidget* alert = OpenMessageDialog();
        message = AlertMessage(alert);
        ScreenshotOf(alert, "HelpMenu-no-opener");
        gtk_dialog_response(GTK_DIALOG(alert), 1);
    });
    Choose(LHelpLinks::kCmdHelpIndex);
    unsetenv("VORN_DESKTOP_OPENER");
    // The message must help the user on: it names the program that was tried, the package that has
    // it, and the address to open by hand.
    EXPECT_NE(message.find("/nonexistent/bin/xdg-open"), std::string::npos) << message;
    EXPECT_NE(message.find("xdg-utils"), std::string::npos) << message;
    EXPECT_NE(message.find("file://" VORN_SOURCE_DIR "/share/vorn/help/index.html"), std::string::npos) << message;
}
