/*
 * Turns a track's attributes into the cell texts of a library row, decides which tracks a search
 * keeps, and compares and edits cells. Search texts must arrive already folded, because they are
 * looked for in folded title, comment, artist and album. SearchIndex::Matches brings its packed
 * texts up to date, by Follow or else PackAll, scans them in parts and returns one flag per item,
 * placed by the item's order. MatchesInChainOrder gives the same answer item by item when the list
 * offers no ordered chain or the texts outgrow 32-bit offsets. An index serves one list at a time,
 * named by madeFor.
 */
#include "VLibraryRows.h"

#include "LPlayList.h"
#include "LPlayListText.h"
#include "LRunInParts.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace libraryrows {

namespace {

// The results stay below 0x800 (the highest is 0x45F), so a folded letter still fits two UTF-8
// bytes. 0xD7 is the multiplication sign and 0x3A2 is unassigned; neither is a capital, so both
// are left out of their ranges.
uint32_t FoldCode(uint32_t c)
{
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    // These Cyrillic capitals have their small letters 0x50 further on, not 0x20: 0x401 becomes
    // 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

} // namespace

std::string LengthText(const char* frames, const char* rate)
{
    const long long length = frames && frames[0] ? std::strtoll(frames, nullptr, 10) : 0;
    const long long sampleRate = rate && rate[0] ? std::strtoll(rate, nullptr, 10) : 44100;
    long long ms = 0;
    // Whole seconds and the remainder are converted apart, so the frame count itself is never
    // multiplied by 1000. 5,000,000 frames at 44100 give 113 s and 16,700 frames over, which is
    // 378 ms: 113378 ms, shown as "0:01:53.3" (tenths are cut, not rounded).
    if (sampleRate >= 1 && length > 0)
        ms = (length / sampleRate) * 1000 + ((length % sampleRate) * 1000) / sampleRate;
    // A missing, negative or unreadable length and a rate below 1 end here too, since ms is then
    // still 0.
    if (ms < 1000)
        return "-Not Set-";
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%.2lld:%.2lld.%.1lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60,
                  (ms % 1000) / 100);
    return text;
}

std::string BpmText(const char* bpm)
{
    char* end = nullptr;
    const char* text = bpm && bpm[0] ? bpm : "0";
    double value = std::strtod(text, &end);
    // strtod leaves end at the start when it reads no number, and NaN is the value that differs
    // from itself: both become 0 and show "--".
    if (end == text || !(value == value))
        value = 0;
    if (value > 1) {
        char out[48];
        std::snprintf(out, sizeof out, "%3.2f", value);
        return out;
    }
    return value > 0 ? "Unknown" : "--";
}

void FormatCell(const LPlayItem& item, int column, std::string& out)
{
    const LItemAttributes& a = item.Attributes();
    switch (column) {
    case kTitle:
        out = a.GetParm("title", "Unknown");
        break;
    case kComment:
        out = a.GetParm("comment", "");
        break;
    case kArtist:
        out = a.GetParm("artist", "Unknown");
        break;
    case kAlbum:
        out = a.GetParm("album", "Unknown");
        break;
    case kLength:
        out = LengthText(a.GetParm("length", "0"), a.GetParm("samplerate", "44100"));
        break;
    case kPlayCount:
        out = std::to_string(a.GetInt("playtimes", 0));
        break;
    case kBPM:
        out = BpmText(a.GetParm("bpm", "0"));
        break;
    case kFeedTo:
        // Without the attribute the deck alternates by order: order 4 shows "Deck A", order 5
        // "Deck B". The default therefore follows the track's place, not the track.
        out = a.GetParm("feedto", item.GetOrder() % 2 == 0 ? "Deck A" : "Deck B");
        break;
    default: // the "Deck" cell is the window's, and there are no others
        out.clear();
        break;
    }
}

void FormatRow(const LPlayItem& item, Cells& cells)
{
    // The "Deck" cell goes through FormatCell as well, whose default case clears it, so a reused
    // Cells keeps no old text there.
    for (int c = 0; c < kColumnCount; ++c)
        FormatCell(item, c, cells[std::size_t(c)]);
}

void FoldCaseInto(std::string_view text, std::string& out)
{
    // out is emptied before text is read, so text must not point into out.
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80) {
            // Five bits of the lead byte and six of the next make the code: D0 90 is 0x410, folds
            // to 0x430 and is written as D0 B0.
            playlisttext::AppendUtf8(out, FoldCode(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)));
            i += 2;
        } else {
            // Longer sequences and broken ones are copied byte by byte. Their continuation bytes
            // cannot pass for a two-byte lead, so nothing inside them is folded.
            out += char(c);
            ++i;
        }
    }
}

std::string FoldCase(std::string_view text)
{
    std::string out;
    // Folding never lengthens a text, so this one reservation is enough.
    out.reserve(text.size());
    FoldCaseInto(text, out);
    return out;
}

// foldedSearch must come from FoldCase: a capital left in it would match nothing. The defaults are
// searched like real texts, so "unknown" also finds tracks without a title, artist or album.
bool MatchesSearch(const LPlayItem& item, const std::string& foldedSearch)
{
    if (foldedSearch.empty())
        return true;
    // One buffer for every text looked at: a search of 500,000 tracks would
    // otherwise make two million strings.
    thread_local std::string folded;
    const LItemAttributes& a = item.Attributes();
    for (const char* text : { a.GetParm("title", "Unknown"), a.GetParm("comment", ""), a.GetParm("artist", "Unknown"),
                              a.GetParm("album", "Unknown") }) {
        FoldCaseInto(text, folded);
        if (folded.find(foldedSearch) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<bool> MatchesInChainOrder(const LPlayList& list, const std::string& foldedSearch)
{
    std::vector<bool> found(list.GetCount(), true);
    if (foldedSearch.empty())
        return found;
    // The items are read in the order they lie in memory, not in the list's
    // order: after a sort, the list's order jumps about the heap, and
    // reading each item's texts then missed the cache four times a track
    // (1.5 s for a key at 500,000 tracks).
    std::vector<std::pair<const LPlayItem*, std::size_t>> byPlace;
    byPlace.reserve(list.GetCount());
    if (const std::vector<LPlayItem*>* inOrder = list.ItemsInOrderIfChainIs()) {
        for (const LPlayItem* item : *inOrder) // no walk of the scattered chain
            byPlace.emplace_back(item, byPlace.size());
    } else {
        for (const LPlayItem* item = list.GetFirst(); item; item = item->next)
            byPlace.emplace_back(item, byPlace.size());
    }
    // The flags are sized by the items really collected, so each place stored in byPlace is a
    // valid index below.
    found.resize(byPlace.size());
    // std::less orders pointers to unrelated objects, which a plain < does not promise. The place
    // kept beside each pointer carries its result back to the list's order.
    std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) {
        return std::less<const LPlayItem*>()(a.first, b.first);
    });
    for (const auto& [item, at] : byPlace)
        found[at] = MatchesSearch(*item, foldedSearch);
    return found;
}

// The cheap test before any search: same list, nothing new in its journal, and one entry for each
// item.
bool SearchIndex::IsCurrent(const LPlayList& list) const
{
    return madeFor != 0 && madeFor == list.GetIdentity() && journalAt == list.JournalEnd() &&
           entries.size() == list.GetCount();
}

// Only appends: when an item is packed again, its former texts stay in place as dead bytes, and
// the caller must already have taken them off liveBytes. Title "Ab", no comment, artist "C" and no
// album pack as "ab", "", "c" and "unknown", 14 bytes with the four zero bytes.
SearchIndex::Entry SearchIndex::Pack(const LPlayItem& item)
{
    thread_local std::string folded;
    const LItemAttributes& a = item.Attributes();
    // Offsets that no longer fit 32 bits are clamped here; Follow and Matches test the size of
    // texts afterwards and give the index up before such an entry is searched.
    Entry entry { &item, uint32_t(std::min<std::size_t>(texts.size(), UINT32_MAX)), 0 };
    // The fields MatchesSearch looks at, with its defaults; the zero byte
    // after each keeps a match from spanning two of them.
    for (const char* text : { a.GetParm("title", "Unknown"), a.GetParm("comment", ""), a.GetParm("artist", "Unknown"),
                              a.GetParm("album", "Unknown") }) {
        FoldCaseInto(text, folded);
        texts.append(folded);
        texts.push_back('\0');
    }
    entry.end = uint32_t(std::min<std::size_t>(texts.size(), UINT32_MAX));
    liveBytes += entry.end - entry.begin;
    return entry;
}

// Starts from nothing, so it also clears what a Follow that gave up halfway left behind. Packing
// in address order leaves entries sorted by address, which the binary search in Follow relies on.
void SearchIndex::PackAll(const std::vector<LPlayItem*>& inOrder)
{
    std::vector<const LPlayItem*> items(inOrder.begin(), inOrder.end());
    std::sort(items.begin(), items.end(), std::less<const LPlayItem*>());
    texts.clear();
    entries.clear();
    entries.reserve(items.size());
    liveBytes = 0;
    for (const LPlayItem* item : items)
        entries.push_back(Pack(*item));
}

// Entries hold offsets, not pointers, so moving the texts means rewriting begin and end only.
// Follow calls it when dead bytes pass a quarter of the live ones plus 4096: with 40,000 live
// bytes, once texts exceeds 54,096.
void SearchIndex::Compact()
{
    std::string live;
    live.reserve(liveBytes);
    for (Entry& entry : entries) {
        const uint32_t begin = uint32_t(live.size());
        // Reads the old offsets, so it has to come before they are overwritten.
        live.append(texts, entry.begin, entry.end - entry.begin);
        entry.begin = begin;
        entry.end = uint32_t(live.size());
    }
    texts.swap(live);
}

// Works in two steps: the journal is first reduced to one net change per item, then those changes
// are applied to entries. Each failure after the identity test sets madeFor to 0, so a
// half-updated index is not used again.
bool SearchIndex::Follow(const LPlayList& list)
{
    if (madeFor == 0 || madeFor != list.GetIdentity())
        return false;
    // What became of each item named, the entries taken in turn: an item
    // removed and another made at its place later is a changed one.
    enum class Net { kAdded, kRemoved, kChanged };
    std::unordered_map<const LPlayItem*, Net> net;
    const bool read = list.ChangesSince(journalAt, [&net](const LPlayItemChange& change) {
        const auto found = net.find(change.item);
        switch (change.kind) {
        case LPlayItemChange::Kind::kAdded:
            // Removed and then added means the address is in use again: the index still has an
            // entry for it, whose texts must be retaken.
            net[change.item] = found != net.end() && found->second == Net::kRemoved ? Net::kChanged : Net::kAdded;
            break;
        case LPlayItemChange::Kind::kRemoved:
            // Added and removed since the last reading: the index never saw this item, so nothing
            // is left to do.
            if (found != net.end() && found->second == Net::kAdded)
                net.erase(found);
            else
                net[change.item] = Net::kRemoved;
            break;
        case LPlayItemChange::Kind::kAttributes:
            // An added item is packed whole later on, and a removed one has no texts to retake, so
            // an earlier mark wins.
            if (found == net.end())
                net.emplace(change.item, Net::kChanged);
            break;
        }
    });
    if (!read) {
        madeFor = 0;
        return false;
    }
    const auto less = [](const Entry& a, const Entry& b) { return std::less<const LPlayItem*>()(a.item, b.item); };
    // Needs entries sorted by address and unmoved. That is why the loop below changes texts and
    // offsets in place but sets removals and additions aside until it ends.
    const auto at = [this, &less](const LPlayItem* item) {
        const auto found = std::lower_bound(entries.begin(), entries.end(), Entry { item, 0, 0 }, less);
        return found != entries.end() && found->item == item ? found : entries.end();
    };
    bool whole = true;
    std::vector<std::size_t> removed;
    std::vector<Entry> added;
    for (const auto& [item, what] : net) {
        const auto found = at(item);
        // An added item must not have an entry yet; a removed or changed one must have it.
        if ((what == Net::kAdded) != (found == entries.end())) {
            whole = false; // the journal and the index disagree: made again
            break;
        }
        // A removed item is only looked up by its address; its attributes are not read, as the
        // object may be gone.
        if (what == Net::kRemoved) {
            liveBytes -= found->end - found->begin;
            removed.push_back(std::size_t(found - entries.begin())); // dropped below
        } else if (what == Net::kChanged) {
            liveBytes -= found->end - found->begin;
            const Entry again = Pack(*item);
            found->begin = again.begin;
            found->end = again.end;
        } else {
            added.push_back(Pack(*item));
        }
    }
    // Marking first and erasing in one pass keeps the recorded positions valid and the remaining
    // entries in order.
    if (whole && !removed.empty()) {
        for (const std::size_t k : removed)
            entries[k].item = nullptr;
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.item == nullptr; }),
                      entries.end());
    }
    if (whole && !added.empty()) {
        std::sort(added.begin(), added.end(), less);
        const std::size_t kept = entries.size();
        entries.insert(entries.end(), added.begin(), added.end());
        // Both runs are sorted by address, so merging them restores the order without sorting all
        // the entries again.
        std::inplace_merge(entries.begin(), entries.begin() + std::ptrdiff_t(kept), entries.end(), less);
    }
    if (!whole || texts.size() >= UINT32_MAX || entries.size() != list.GetCount()) {
        madeFor = 0;
        return false;
    }
    // Retaken and removed texts stay behind: once they pass the live ones'
    // quarter, the live ones are copied together (no item is read for it).
    if (texts.size() - liveBytes > liveBytes / 4 + 4096)
        Compact();
    return true;
}

namespace {

// Entries a thread scans at least: below that, starting one costs more than
// it saves.
constexpr std::size_t kEntriesAThread = 32768;
constexpr unsigned kMostScanThreads = 4;

} // namespace

// Needs the items in chain order, because each match is reported by its order and that order is
// used as the index of its flag.
std::vector<bool> SearchIndex::Matches(const LPlayList& list, const std::string& foldedSearch)
{
    const std::vector<LPlayItem*>* inOrder = list.ItemsInOrderIfChainIs();
    if (foldedSearch.empty() || inOrder == nullptr)
        return MatchesInChainOrder(list, foldedSearch);
    // Follow runs only when the index is out of date, and everything is packed again only when
    // Follow fails.
    if (!IsCurrent(list) && !Follow(list)) {
        madeFor = list.GetIdentity();
        journalAt = list.JournalEnd();
        PackAll(*inOrder);
        if (texts.size() >= UINT32_MAX) {
            madeFor = 0; // too large to index: searched item by item
            return MatchesInChainOrder(list, foldedSearch);
        }
    }
    // Scanned in parts on several threads, each taking its matches' orders
    // (a key on 500,000 tracks spent a fifth of its main-thread time here);
    // the items are only read, and the main thread waits for the parts.
    const std::string_view all(texts);
    // Each part collects orders in a vector of its own instead of setting flags: std::vector<bool>
    // packs flags into shared words, so threads setting neighbouring ones would race.
    const auto scan = [this, all, &foldedSearch](std::size_t begin, std::size_t end, std::vector<int32_t>& orders) {
        for (std::size_t k = begin; k < end; ++k) {
            const Entry& entry = entries[k];
            if (all.substr(entry.begin, entry.end - entry.begin).find(foldedSearch) != std::string_view::npos)
                orders.push_back(entry.item->GetOrder());
        }
    };
    const std::size_t n = entries.size();
    const unsigned threads = LPartsFor(n, kEntriesAThread, kMostScanThreads);
    std::vector<std::vector<int32_t>> parts(threads);
    LRunInParts(n, threads, [&](unsigned part, std::size_t begin, std::size_t end) { scan(begin, end, parts[part]); });
    // The chain holds orders 0 to n-1 in turn: an item's order is its place.
    std::vector<bool> found(n, false);
    for (const std::vector<int32_t>& part : parts)
        for (const int32_t order : part)
            if (order >= 0 && std::size_t(order) < n)
                found[std::size_t(order)] = true;
    return found;
}

int64_t ReadDigits(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    } else if (*text == '+') {
        ++text;
    }
    int64_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            continue;
        // Past this bound another digit might overflow. The saturated value is above the bound
        // too, so later digits leave it unchanged, and its negative still fits.
        if (value > (INT64_MAX - 9) / 10) {
            value = INT64_MAX;
            continue;
        }
        value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

// Compares instead of subtracting, since the difference of two saturated values could overflow.
// BPM cells always carry two decimals, so "95.00" (9500) sorts before "120.50" (12050); "--" and
// "Unknown" both read 0.
int CompareNumeric(const char* a, const char* b)
{
    const int64_t left = ReadDigits(a);
    const int64_t right = ReadDigits(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Neither text may be null. Bytes compare unsigned, so non-ASCII letters sort after ASCII ones and
// keep their case, unlike in the search. A text that is the start of another sorts first, its zero
// byte being lower.
int CompareText(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

std::string DeckCellText(uint32_t decks)
{
    const bool a = (decks & 1u) != 0;
    const bool b = (decks & 2u) != 0;
    return a && b ? "A+B" : (a ? "A" : (b ? "B" : ""));
}

// The named deck is decided by add alone, and the other one is kept if its letter is in the cell:
// "A+B" with deck A leaving gives "B", "A" with deck B joining gives "A+B".
std::string UpdateDeckCell(const char* current, int deck, bool add)
{
    VLVDeckPositionHelper decks;
    if (add)
        decks.ApplyToDeck(deck, true);
    const char* text = current ? current : "";
    if (deck != kDeckA && std::strchr(text, 'A'))
        decks.ApplyToDeck(kDeckA, true);
    if (deck != kDeckB && std::strchr(text, 'B'))
        decks.ApplyToDeck(kDeckB, true);
    return DeckCellText(decks.Decks());
}

bool ParsePlayCount(const char* text, int& value)
{
    if (!text || !text[0])
        return false;
    long long number = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        number = number * 10 + (*p - '0');
        // Tested after each digit, so number never exceeds INT_MAX before the next multiplication,
        // and value is untouched on failure.
        if (number > INT_MAX)
            return false;
    }
    value = int(number);
    return true;
}

int NextPlayCount(const char* cell)
{
    // A null cell or one without a leading number reads 0 and gives 1; "2147483646" would reach
    // INT_MAX and gives 0.
    const long long next = std::strtoll(cell ? cell : "0", nullptr, 10) + 1;
    return next >= INT_MAX || next < 0 ? 0 : int(next);
}

} // namespace libraryrows
