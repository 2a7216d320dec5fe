#pragma once
// The way into help: the Help menu's entries, help pages by name (the copy
// in the program's help folder when there is one, otherwise the online page
// on the maker's help server), knowledge-base articles by number and pages
// of the maker's web sites by path. Main thread only; pages open in the
// browser through LMakerOpenPage.

#include "LMakerServices.h"

#include <vector>

class LWindow;

// One row of a link table; a table ends with a row whose text is null. An
// empty text keeps its row's command id but shows no item.
struct LHelpLinksData {
    const char* text;
    const char* page; // a page of the maker's web site, as LOpenORVWebPage takes it
};

class LHelpLinks {
public:
    static constexpr int kCmdHelpIndex = 9020;
    static constexpr int kFirstLinkId = 9021;
    static constexpr int kLastLinkId = 9039; // the main window forwards no further
    static constexpr const char* kHelpItemText = "Vorn DJ Help";

    // What Init puts into a Help menu: command 0 is a separator.
    struct MenuEntry {
        int command;
        const char* text;
    };
    // The entries for table appended to a Help menu that holds items (or
    // not); rows past kLastLinkId cannot be reached and get no item.
    static std::vector<MenuEntry> MenuEntries(const LHelpLinksData* table, bool menuHasItems);

    // Appends the entries to the application's Help menu and keeps table
    // (not copied). A link whose web site is switched off is greyed.
    void Init(LWindow& window, const LHelpLinksData* table);
    // Keeps table and counts its rows without touching any menu.
    void SetTable(const LHelpLinksData* table);
    // Opens the page of the row whose command id is id; false when no row has it.
    bool _HandleCommand(int id) const;

    int count = 0;
    const LHelpLinksData* table = nullptr;
};

// Counts the opening in "Software"/"HelpOpens" and opens the help page
// (window may be null; it is not used).
void LOpenHelpPage(const LWindow* window, const char* page);
// The address to open for a help page (kMakerURLBytes): "file://" and the
// escaped path of the local page, or the online one; empty when neither.
void LHelpGetHelpPageFilePath(char* url, const char* page);
// The online help page (kMakerURLBytes), with the tracking parameters when
// beta is false; empty when the help server is switched off.
void LHelpGetOnlineHelpPageURL(char* url, const char* page, bool beta);
// The knowledge-base article on the maker's web site.
void LOpenKBWebPage(int article);
// A page of the maker's web site by path without ".html"; a leading '+'
// picks the second web site.
void LOpenORVWebPage(const char* page);
// Whether the web site that page lives on is switched on.
bool LIsORVWebPageAvailable(const char* page);

// Lets every window's Help open its page through LOpenHelpPage.
void LHelpInstallWindowHook();
