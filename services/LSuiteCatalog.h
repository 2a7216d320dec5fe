#pragma once
// What the product-suite window shows: the maker's programs (arProgTable),
// the tasks they perform by category (arTopicTable), and the ordered lists
// of product entries with their tasks that the window's two lists paint.
// No toolkit here: the window (LORVSuiteDialog) and its painted lists sit on
// top of this, and tests drive the ordering, the pick of featured tasks,
// the search address and the list geometry directly.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct LSuiteProgram {
    const char* buildKey;
    const char* title; // empty title ends the table
    const char* setupName;
    const char* webPageKey; // a leading '+' selects the second web site
    int32_t weight;         // larger first; 0: none
    const char* description;
};

struct LSuiteTopic {
    const char* category; // null ends the table
    const char* buildKey;
    const char* task;
};

extern const LSuiteProgram arProgTable[];
extern const LSuiteTopic arTopicTable[];

constexpr const char* kSuiteDefaultTabName = "Audio";

struct LSuiteRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    // Strictly inside: the edges do not count.
    bool ContainsStrictly(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};

struct LSuiteTask {
    const LSuiteTopic* topic; // null: the program's title stands in
    const LSuiteProgram* program;
    LSuiteRect area;
};

struct LSuiteButton {
    LSuiteRect area;
    bool pressed = false;
    bool highlighted = false;
};

struct LSuiteEntry {
    const LSuiteProgram* program;
    bool installed;
    LSuiteRect area;
    LSuiteButton button;
    std::vector<LSuiteTask> tasks;
};

// Answers whether a program (by build key) is installed; the real one is
// LIsProgramInstalled.
using LSuiteInstalledFn = bool (*)(const char* buildKey);

class LSuiteEntryList {
public:
    // The program row of topic's build key (case-insensitive) in programs,
    // scanned to the row with an empty title; null when none.
    static const LSuiteProgram* FindProgram(const LSuiteProgram* programs, const char* buildKey);

    // Adds the task to the entry of its program, making the entry when
    // needed: not installed before installed, then weighted before
    // unweighted (larger first), then by title without case; a new entry
    // goes behind equal ones. False when the program has no row.
    bool AddTopic(const LSuiteTopic& topic, const LSuiteProgram* programs = arProgTable,
                  LSuiteInstalledFn installed = nullptr);

    void Clear() { m_entries.clear(); }
    std::vector<LSuiteEntry>& Entries() { return m_entries; }
    const std::vector<LSuiteEntry>& Entries() const { return m_entries; }

private:
    std::vector<LSuiteEntry> m_entries;
};

// The distinct categories of topics in the order of their first row
// (compared without case).
std::vector<std::string> LSuiteCategories(const LSuiteTopic* topics = arTopicTable);

// The rows of topics in category (without case).
std::vector<int> LSuiteTopicsOfCategory(const char* category, const LSuiteTopic* topics = arTopicTable);

// min(n, 3) distinct picks out of rows, drawn at random.
std::vector<int> LSuitePickFeatured(const std::vector<int>& rows, std::mt19937& random);

// The search page for the typed text: spaces cut from both ends, then
// letters, digits and "-_.!~" kept and every other byte "%XX" (cut at 259
// characters), "&site=" and the second web site's host. Empty when nothing
// is left of the text or the search server is switched off.
std::string LSuiteSearchURL(const char* typed);

// A program's page: the second web site when its key starts with '+',
// else the web site. Empty when switched off.
std::string LSuiteProgramPageURL(const LSuiteProgram& program);

// Product list geometry: the height of an entry whose title and description
// measure titleHeight and descriptionHeight.
int LSuiteEntryHeight(int titleHeight, int descriptionHeight);
// The button of an entry drawn at y with height h in a list of text width w.
LSuiteRect LSuiteButtonRect(int w, int y, int h);
