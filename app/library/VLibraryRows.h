#pragma once
// What a library row shows and how rows compare, kept apart from the list
// control so it can be checked on its own: the cell texts of a track, the
// search filter, the numeric and text comparisons of the sortable columns,
// the "Deck" cell and the play count texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LPlayItem;
class LPlayList;

namespace libraryrows {

enum Column : int {
    kTitle, kComment, kArtist, kAlbum, kLength, kPlayCount, kBPM, kDeck, kFeedTo, kColumnCount
};

constexpr int kDeckA = 0;
constexpr int kDeckB = 1;

using Cells = std::array<std::string, kColumnCount>;

// The cells of a track (the "Deck" cell empty).
void FormatRow(const LPlayItem& item, Cells& cells);
// One of them; out is replaced.
void FormatCell(const LPlayItem& item, int column, std::string& out);
// "h:mm:ss.t" from frames and rate, "-Not Set-" under one second.
std::string LengthText(const char* frames, const char* rate);
// "%3.2f" above 1, "Unknown" above 0 up to 1, "--" otherwise.
std::string BpmText(const char* bpm);

// Text folded for the search: ASCII, Latin-1, Greek and Cyrillic capitals
// to small letters; other bytes as they are.
std::string FoldCase(std::string_view text);
// Whether the item's title, comment, artist or album (with their defaults)
// contains the folded search text; an empty search matches everything.
bool MatchesSearch(const LPlayItem& item, const std::string& foldedSearch);
// MatchesSearch of each item of the list, in the list's order.
std::vector<bool> MatchesInChainOrder(const LPlayList& list, const std::string& foldedSearch);

// The searched texts of every track of a list, folded and packed side by
// side in the order the items lie in memory: a key typed over 500,000 tracks
// then scans one block instead of looking up four attributes in the table of
// each track. Made by the first search; later ones take again only the items
// the list's change journal names (added, removed, attributes changed), so
// an import, a delete or a tag read costs what it changed, not a repack of
// every track. Sorts change orders alone, which the index reads as it matches.
class SearchIndex {
public:
    // As MatchesInChainOrder.
    std::vector<bool> Matches(const LPlayList& list, const std::string& foldedSearch);
    // Whether the index holds list's texts as they are now (nothing in the
    // journal it has not taken).
    bool IsCurrent(const LPlayList& list) const;
    // Takes what the journal names since the index was made or last followed
    // it: false when it cannot (another list, the journal dropped, the index
    // never made), and the next search packs everything again.
    bool Follow(const LPlayList& list);

private:
    struct Entry {
        const LPlayItem* item;
        uint32_t begin; // where its texts lie
        uint32_t end;
    };
    // Appends item's folded texts; where they lie.
    Entry Pack(const LPlayItem& item);
    void PackAll(const std::vector<LPlayItem*>& inOrder);
    // Copies the live texts together once retaken ones have left enough
    // behind.
    void Compact();

    uint64_t madeFor = 0;           // the list's identity; 0: not made
    uint64_t journalAt = 0;         // the list's journal read up to here
    std::vector<Entry> entries;     // by address
    std::size_t liveBytes = 0;      // of texts, those entries point at
    std::string texts;              // each field ends with a zero byte
};

// A cell read as a number: leading spaces skipped, '-' negates, '+' is
// skipped, then every digit of the rest is taken and every other character
// skipped ("120.50" reads 12050, "1:02" 102). Saturates instead of wrapping.
int64_t ReadDigits(const char* text);
// -1, 0 or 1: equal numbers compare equal, so a sort keeps their order.
int CompareNumeric(const char* a, const char* b);
// Case-insensitive (ASCII) comparison of whole texts: -1, 0 or 1.
int CompareText(const char* a, const char* b);

// The "Deck" cell of a set of decks: "A", "B", "A+B" or "".
std::string DeckCellText(uint32_t decks);
// The cell after deck joins (add) or leaves the track shown as current.
std::string UpdateDeckCell(const char* current, int deck, bool add);

// A typed play count: true with the value for a non-empty text of decimal
// digits only that fits an int; false otherwise (the old count stays).
bool ParsePlayCount(const char* text, int& value);
// The count after one more play: the cell's number plus one, 0 from
// 2147483647 on or when negative.
int NextPlayCount(const char* cell);

} // namespace libraryrows

// A set of decks: bit 0 deck A, bit 1 deck B.
class VLVDeckPositionHelper {
public:
    explicit VLVDeckPositionHelper(uint32_t decks = 0) : uDecks(decks) { }
    void ApplyToDeck(int deck, bool on)
    {
        if (deck < 0 || deck > 1)
            return;
        if (on)
            uDecks |= 1u << deck;
        else
            uDecks &= ~(1u << deck);
    }
    bool IsAppliedToDeck(int deck) const { return deck >= 0 && deck <= 1 && (uDecks & (1u << deck)) != 0; }
    uint32_t Decks() const { return uDecks; }

private:
    uint32_t uDecks;
};
