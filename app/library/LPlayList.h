#pragma once
// The system's one kind of track list: an ordered chain of items, each a file
// path and a table of named text attributes, with an order index that sorting
// and moving use. The audio and video libraries are such lists, saved in the
// XML form; playlists of other programs are read from and written to M3U
// (".m3u", ".m3u8"), PLS and WPL files. The list names no attribute itself.
//
// Paths are kept byte for byte (up to PATH_MAX); nothing here cuts them.
// Every writer goes through a temporary file that is renamed over the target,
// so a failed or stopped write keeps the old file. Readers and writers say
// why they failed in an error text. Main thread only; no lock.

#include "LItemAttributes.h"
#include "LList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LProcessInterface;
class LPlayList;
class LXMLDocument;

class LPlayItem {
public:
    LPlayItem* next = nullptr; // managed by the list

    LPlayItem() = default;
    explicit LPlayItem(const char* path) : m_path(path ? path : "") { }
    // Copies path, attributes and order index, never the link or the owner.
    LPlayItem(const LPlayItem& other) : m_path(other.m_path), m_attributes(other.m_attributes), m_order(other.m_order) { }
    LPlayItem& operator=(const LPlayItem&) = delete;

    const char* GetPath() const { return m_path.c_str(); }
    const std::string& Path() const { return m_path; }
    // Keeps the owning list's path index current.
    void SetPath(const char* path);

    LItemAttributes& Attributes() { return m_attributes; }
    const LItemAttributes& Attributes() const { return m_attributes; }
    int32_t GetOrder() const { return m_order; }
    // Tells the owning list, whose lookup by order index then rebuilds.
    void SetOrder(int32_t order);

private:
    friend class LPlayList;
    friend class LItemAttributes;
    // Tells the owning list's change journal.
    void AttributesChanged();
    std::string m_path;
    LItemAttributes m_attributes;
    int32_t m_order = 0;
    LPlayList* m_owner = nullptr;
};

// One entry of a list's change journal: an item joined the list, left it,
// or had its attributes changed.
struct LPlayItemChange {
    enum class Kind : std::uint8_t { kAdded, kRemoved, kAttributes };
    // For kRemoved, where the item was: never to be read (a later item may
    // be made at the same place; its kAdded entry comes after).
    const LPlayItem* item = nullptr;
    Kind kind = Kind::kAdded;
};

// Asked for each web entry ("http://" or "https://" line) of an M3U file. It
// decides whether to fetch (asking the user), downloads into a file of its
// own choosing and gives that file's path; false skips the entry.
class LPlayListWebFetcher {
public:
    virtual ~LPlayListWebFetcher() = default;
    virtual bool Fetch(LProcessInterface& job, const char* address, std::string& localPath) = 0;
};

// Takes the list's snapshot (LPlayList::MakeSnapshot) in steps of a bounded
// number of items, so a big list is copied without holding its thread long.
// Between steps the list may change: items appended are taken as well, an
// attribute changed behind the cursor is caught by the next take (the change
// count moved), and a deletion or a re-sort starts the take again.
class LPlayListSnapshotTaker {
public:
    explicit LPlayListSnapshotTaker(const LPlayList& list) : m_list(list) { }
    // Starts a take into out (emptied), with room for the whole list and
    // half again at the size an item took in the last whole take, so that
    // items added while it runs fit as well.
    void Begin(std::string& out);
    // Appends up to items more; true when out holds the whole list. out
    // never outgrows its memory within a step: copying a take of many
    // megabytes into fresh pages holds the caller for a tenth of a second
    // and more, so when the items still to come would not fit, the take
    // starts again in room for the whole list.
    bool Step(std::string& out, std::size_t items);

private:
    // A track's share of the first take, before one was measured.
    static constexpr std::size_t kFirstItemBytes = 512;

    void Restart(std::string& out);
    void MakeRoom(std::string& out, std::size_t items);

    const LPlayList& m_list;
    std::size_t m_itemBytes = kFirstItemBytes; // bytes an item took last time
    const LPlayItem* m_last = nullptr; // the last item taken, null: none yet
    std::uint64_t m_chain = 0;         // the list's chain changes at Begin
    std::size_t m_taken = 0;           // items in out
};

class LPlayList {
public:
    // Files above this size are refused by every reader rather than loaded.
    static constexpr uint64_t kMaxFileBytes = uint64_t(512) << 20;

    LPlayList() = default;
    LPlayList(const LPlayList&) = delete;
    LPlayList& operator=(const LPlayList&) = delete;
    ~LPlayList() { Clear(); }

    // ---- the chain
    LPlayItem* GetFirst() const { return m_items.GetFirst(); }
    LPlayItem* GetLast() const { return m_items.GetLast(); }
    bool IsEmpty() const { return m_items.IsEmpty(); }
    // Kept beside the chain: counting by walking it made every append (and
    // so a library load) quadratic.
    std::size_t GetCount() const { return m_count; }
    // Deletes every item.
    void Clear();
    // Grows with every change of the list: an item added, deleted, moved or
    // renamed, an order index or an attribute set. A saver compares it with
    // the count it last took instead of comparing the whole list.
    std::uint64_t GetChangeCount() const { return m_changes; }
    // The change journal: every item added, removed or whose attributes
    // changed, in turn, so that what keeps something made from the items (the
    // search's texts) takes again only what changed. Orders, paths and sorts
    // are not in it. take is called with each entry after position, which
    // then moves to the end. False, with nothing called, when the journal no
    // longer reaches back to position (it keeps a bounded number of entries,
    // and Clear drops them): the reader must take the whole list again, and
    // JournalEnd() is where it then reads on from. Several changes in a row of
    // one item no reader has seen yet are one entry.
    bool ChangesSince(std::uint64_t& position, const std::function<void(const LPlayItemChange&)>& take) const;
    std::uint64_t JournalEnd() const { return m_journalStart + m_journal.size(); }
    // Never the same for two lists of this process, even one made where
    // another was freed: what keeps a copy of a list's items can tell.
    std::uint64_t GetIdentity() const { return m_identity; }

    // Appends a copy; its order index is the count before appending.
    LPlayItem& AddItem(const LPlayItem& item);
    LPlayItem& AddSingleTrack(const char* path);
    // Deletes the first item (chain order) with that order index, then
    // renumbers 0 to n-1 (also when none matched).
    void RemoveSingleItem(int order);
    // Unlinks and deletes item (which must be in this list); no renumbering.
    // Returns the item that followed it.
    LPlayItem* DeleteItem(LPlayItem* item);
    void ReOrder();
    // Relinks the chain in ascending order index; equal indexes keep their
    // chain order.
    void Sort();
    // Gives the item of each order index o the index newOrderOf[o] and links
    // the chain in the new order, in one pass over the items: renumbering
    // and then sorting walked half a million scattered items four times.
    // False, with nothing changed, unless the chain holds 0 to n-1 in order
    // and newOrderOf is a permutation of 0 to n-1.
    bool Renumber(const std::vector<int>& newOrderOf);
    // Moves the item with index from (the last such item) to index to and
    // shifts the items between by one, then sorts; from == to or no item
    // with index from changes nothing.
    void MoveSingleItem(int from, int to);
    // The first item (chain order) with that order index, or null. Constant
    // time after the first look-up following a change of the chain or of an
    // order index (which rebuilds the index in one walk): the selection's
    // commands look up every selected row. Once one call has followed the
    // last change, calls from several threads at once only read.
    LPlayItem* FindByOrder(int order) const;
    // The items when the chain holds order indexes 0 to n-1 in that order
    // (as it does after a sort, a renumbering or appends), else null; valid
    // until the next change. Readers of the whole list then need not walk the
    // chain, whose items lie scattered over the heap after a sort.
    const std::vector<LPlayItem*>* ItemsInOrderIfChainIs() const;

    // ---- path index
    // The item with that exact path with the lowest order index, or null.
    LPlayItem* FindByPath(const char* path) const;
    bool ContainsPath(const char* path) const { return FindByPath(path) != nullptr; }

    // ---- files
    // ".pls", ".m3u", ".m3u8", ".xml" or ".wpl", in any letter case.
    static bool IsPlayListFile(const char* path);
    // The text from the last '.' after the last slash or backslash, or "".
    static std::string GetExtension(const char* path);

    // Reads the form the extension names and appends its items. False with
    // error set when the file could not be read, is too large, is malformed,
    // has an unknown extension, or the job asked to stop (what was appended
    // before a stop stays). fetcher may be null: web entries are then only
    // listed in WebEntries().
    bool Load(LProcessInterface& job, const char* path, std::string& error, LPlayListWebFetcher* fetcher = nullptr);
    bool LoadXml(LProcessInterface& job, const char* path, std::string& error);
    bool LoadM3u(LProcessInterface& job, const char* path, std::string& error, LPlayListWebFetcher* fetcher = nullptr);
    bool LoadPls(LProcessInterface& job, const char* path, std::string& error);
    bool LoadWpl(LProcessInterface& job, const char* path, std::string& error);
    // The XML form from text already in memory (path names it in messages).
    // The program's own layout is read in one pass; anything else goes
    // through the document reader, which also gives the errors.
    bool LoadXmlText(LProcessInterface& job, const char* text, const char* path, std::string& error);
    // The same through the document reader alone (tests compare the two).
    bool LoadXmlTextByDocument(LProcessInterface& job, const char* text, const char* path, std::string& error);
    // The web entries met by the last M3U read that were not fetched.
    const std::vector<std::string>& WebEntries() const { return m_webEntries; }
    // The lines of the last M3U read left out because they name no path: a
    // NUL byte, or bytes that are not UTF-8 in a UTF-8 list.
    std::size_t SkippedLines() const { return m_skippedLines; }
    // The attributes that keep what an extended M3U list says of an entry
    // ("#EXTINF:" length in seconds and title), so that a list written again
    // in an extended form keeps them.
    static constexpr const char* kListedTitleKey = "listedtitle";
    static constexpr const char* kListedSecondsKey = "listedseconds";
    // The last M3U read began with "#EXTM3U", or some item carries what an
    // extended list said of it: a converted list is then written extended.
    bool WasReadExtended() const;

    // Writes the form the extension names. False with error set when nothing
    // was written: unknown extension, write failure, or a stop (the old file
    // stays in every case). extended adds titles and lengths to M3U and PLS.
    bool Save(LProcessInterface& job, const char* path, bool extended, std::string& error) const;
    // ownFile: path is one of the program's own files (the library), never
    // written through a link or over anything but a regular file.
    bool SaveToXml(LProcessInterface& job, const char* path, std::string& error, bool ownFile = false) const;
    bool SaveToM3u(LProcessInterface& job, const char* path, bool extended, std::string& error) const;
    bool SaveToPls(LProcessInterface& job, const char* path, bool extended, std::string& error) const;
    bool SaveToWpl(LProcessInterface& job, const char* path, std::string& error) const;
    // The texts the writers put into the files.
    bool MakeXmlText(LProcessInterface& job, std::string& out) const;
    // The items' paths and attributes in one compact text, quick to make
    // (a saver takes it on the owner's thread), and the XML text made from it
    // on any thread.
    std::string MakeSnapshot() const;
    static bool MakeXmlTextFromSnapshot(LProcessInterface& job, std::string_view snapshot, std::string& out);
    void MakeM3uText(LProcessInterface& job, const char* playlist, bool extended, std::string& out) const;
    void MakePlsText(LProcessInterface& job, const char* playlist, bool extended, std::string& out) const;
    bool MakeWplText(LProcessInterface& job, const char* playlist, std::string& out) const;

    // The readers' shared steps, for other XML forms: the whole file (refused
    // above kMaxFileBytes), and its text parsed (no entity the loader does not
    // decode, no error, no stop); false with the reason in error.
    static bool ReadFileText(const char* path, std::string& text, std::string& error);
    static bool ParseXml(LProcessInterface& job, const char* text, const char* path, LXMLDocument& document,
                         std::string& error);

    // "Artist - Title" from the file's tags, else the file name without its
    // extension; "" for an empty path.
    std::string GetTrackTitle(const char* path) const;
    // The file's length in whole seconds, 0 when it cannot be opened.
    int GetTrackTimeSeconds(LProcessInterface& job, const char* path) const;
    // What the extended forms write of an item: what the list it was read
    // from said, else the title and length of its file.
    std::string ListedTitle(const LPlayItem& item) const;
    int ListedSeconds(LProcessInterface& job, const LPlayItem& item) const;
    // The track path as written into a playlist at playlist: relative when
    // the track lies inside the playlist's folder, else in full.
    static std::string MakePathRelative(const char* track, const char* playlist);

private:
    friend class LPlayItem;
    friend class LPlayListSnapshotTaker;
    static void AppendSnapshot(const LPlayItem& item, std::string& out);
    enum class QuickRead { kRead, kStopped, kNotPlain };
    // Appends the items of a file in the layout MakeXmlText writes (any
    // spacing, an XML declaration, empty fields, the five named entities and
    // character references); kNotPlain, with nothing appended, for anything
    // else.
    QuickRead LoadXmlTextQuick(LProcessInterface& job, const char* text);
    LPlayItem& Link(LPlayItem* item);
    void IndexAdd(LPlayItem* item);
    void IndexRemove(LPlayItem* item);
    bool AddReadPath(const std::string& path);

    void NoteChange(const LPlayItem* item, LPlayItemChange::Kind kind);
    void DropJournal();
    void OrderIndexChanged()
    {
        m_byOrderValid = false;
        ++m_changes;
    }

    LList<LPlayItem> m_items;
    std::size_t m_count = 0;
    std::uint64_t m_changes = 0;
    std::uint64_t m_identity = NewIdentity();
    std::vector<LPlayItemChange> m_journal;
    std::uint64_t m_journalStart = 0;        // the position of m_journal's first entry
    mutable std::uint64_t m_journalRead = 0; // entries before it have been handed out
    static std::uint64_t NewIdentity();
    // Grows when items leave the chain or change places in it (not when
    // one is appended): a take in steps then starts again.
    std::uint64_t m_chainChanges = 0;
    // The item of each order index 0 to n-1 (null for an index no item has),
    // valid while m_byOrderValid.
    mutable std::vector<LPlayItem*> m_byOrder;
    mutable bool m_byOrderValid = false;
    mutable bool m_orderOutOfRange = false; // some item's index is not in 0 to n-1
    mutable bool m_chainInOrder = false;    // the chain's nth item has index n
    // The item before the last one deleted (null: the chain's start): a
    // selection deleted in chain order then never walks the chain twice.
    LPlayItem* m_deleteHint = nullptr;
    std::unordered_map<std::string, std::vector<LPlayItem*>> m_pathIndex;
    std::vector<std::string> m_webEntries;
    std::size_t m_skippedLines = 0;
    bool m_readExtended = false;
};
