#include "LPlayList.h"
#include "RegularFile.h"

#include "LAtomicFileWriter.h"
#include "LPlayListText.h"
#include "LProcessInterface.h"
#include "LXMLDocument.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace playlisttext;

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string SystemError(const char* what, const char* path)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

// The whole file, refused above the readers' cap.
bool ReadWholeFile(const char* path, std::string& out, std::string& error)
{
    std::string refused;
    const int fd = platform::OpenRegularFileForReading(path, &refused);
    if (fd < 0) {
        error = refused.empty() ? SystemError("Cannot open", path) : "Not a readable file: " + refused;
        return false;
    }
    struct stat info {};
    fstat(fd, &info);
    if (uint64_t(info.st_size) > LPlayList::kMaxFileBytes) {
        error = std::string("The file \"") + path + "\" is too large to be a playlist (" +
                std::to_string(uint64_t(info.st_size) >> 20) + " MB; the limit is " +
                std::to_string(LPlayList::kMaxFileBytes >> 20) + " MB).";
        close(fd);
        return false;
    }
    out.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = SystemError("Cannot read", path);
            close(fd);
            return false;
        }
        done += std::size_t(got);
    }
    close(fd);
    return true;
}

// The file's bytes when its extension (any letter case) is one of the form's;
// false with the reason otherwise.
bool ReadFormFile(const char* path, std::initializer_list<const char*> extensions, const char* form,
                  std::string& text, std::string& error)
{
    const std::string extension = Lower(LPlayList::GetExtension(path));
    for (const char* own : extensions)
        if (extension == own)
            return ReadWholeFile(path, text, error);
    error = std::string("\"") + path + "\" is not " + form + " playlist.";
    return false;
}

// Lines ended by CR, LF, CR LF or LF CR, without their leading and trailing
// spaces (tabs stay); a UTF-8 byte-order mark is dropped.
template <class Each>
bool ForEachLine(LProcessInterface& job, std::string_view text, Each each)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::size_t i = 0;
    while (i < text.size()) {
        if (job.IsToStop())
            return false;
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(i, end - i);
        i = end;
        if (i < text.size()) {
            const char first = text[i++];
            if (i < text.size() && (text[i] == '\r' || text[i] == '\n') && text[i] != first)
                ++i;
        }
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        each(line);
    }
    return true;
}

// Writes text through a temporary file renamed over path.
bool WriteFile(const char* path, const std::string& text, std::string& error, bool ownFile = false)
{
    LAtomicFileWriter writer;
    if (!writer.Begin(path, kFileMode, LAtomicFileWriter::ModeForNewFile,
                      ownFile ? LAtomicFileWriter::RegularFileOnly : LAtomicFileWriter::FollowLink)) {
        error = writer.Refusal().empty() ? SystemError("Cannot write", path) : "Cannot write: " + writer.Refusal();
        return false;
    }
    if (!writer.Write(text.data(), text.size()) || !writer.Commit()) {
        error = SystemError("Cannot write", path);
        return false;
    }
    return true;
}

// What a parsed document holds at its top instead of a <playlist> element:
// "<NAME>" of its first other element, "text", or "" when it holds a
// playlist or nothing at all (an empty file is an empty list).
std::string OtherDocumentText(const LXMLElement& document)
{
    std::string other;
    for (const LXMLElement* top = document.Children().GetFirst(); top; top = top->next) {
        if (top->IsText()) {
            const char* data = top->GetData() ? top->GetData() : "";
            if (other.empty() && data[std::strspn(data, " \t\r\n")] != 0)
                other = "text";
            continue;
        }
        const char* name = top->GetName();
        if (!name[0] || name[0] == '!' || name[0] == '?')
            continue;
        if (std::strcmp(name, "playlist") == 0)
            return std::string();
        if (other.empty() || other == "text")
            other = std::string("<") + name + ">";
    }
    return other;
}

// The first entity reference the XML loader would not decode ("&name;" other
// than the five predefined ones, or a malformed character reference), outside
// comments and CDATA sections; empty when there is none.
std::string FindUnknownEntity(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, "<!--") == 0) {
            const std::size_t end = text.find("-->", i + 4);
            if (end == std::string_view::npos)
                return std::string();
            i = end + 2;
            continue;
        }
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            const std::size_t end = text.find("]]>", i + 9);
            if (end == std::string_view::npos)
                return std::string();
            i = end + 2;
            continue;
        }
        if (text[i] != '&')
            continue;
        const std::size_t end = text.find(';', i);
        const std::string_view name =
            end == std::string_view::npos || end - i > 12 ? text.substr(i, 12) : text.substr(i + 1, end - i - 1);
        if (end == std::string_view::npos || end - i > 12)
            return std::string(name);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        bool valid = name.size() > 1 && name[0] == '#';
        const bool hex = valid && (name[1] == 'x' || name[1] == 'X');
        for (std::size_t k = hex ? 2 : 1; valid && k < name.size(); ++k)
            valid = hex ? std::isxdigit(static_cast<unsigned char>(name[k])) != 0
                        : std::isdigit(static_cast<unsigned char>(name[k])) != 0;
        if (!valid || (hex && name.size() < 3))
            return "&" + std::string(name) + ";";
    }
    return std::string();
}

// Parses text (a byte-order mark dropped) into document; false with the
// reason when it holds a reference the loader would not decode, is malformed
// or the job stopped.
bool ParseDocument(LProcessInterface& job, const char* text, const char* path, LXMLDocument& document,
                   std::string& error)
{
    if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0)
        text += 3;
    const std::string entity = FindUnknownEntity(text);
    if (!entity.empty()) {
        error = std::string("\"") + path + "\" is not a valid playlist: unknown entity " + entity;
        return false;
    }
    char message[LXMLLoader::kErrorBytes] = "";
    document.LoadText(text, message, &job);
    if (job.IsToStop()) {
        error = "Reading was stopped.";
        return false;
    }
    if (message[0]) {
        error = std::string("\"") + path + "\" is not a valid playlist: " + message;
        return false;
    }
    return true;
}

// True when more than one byte in a hundred (and at least eight) is a
// control byte other than tab, line feed, form feed and carriage return: no
// playlist is written so.
bool LooksBinary(std::string_view text)
{
    std::size_t control = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') || byte == 0x7F)
            ++control;
    }
    return control >= 8 && control * 100 > text.size();
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

const char kStoppedText[] = "Stopped: the playlist was not written; the old file is unchanged.";

// What an extended M3U's "#EXTINF:" line says of the entry after it: the
// length in seconds (-1 for a stream) and the title after the first comma
// that is not inside the quotes of an attribute ("#EXTINF:-1 a="x,y",Title").
struct ListedInfo {
    bool present = false; // an "#EXTINF:" line came before the entry
    bool hasSeconds = false;
    int seconds = 0;
    bool hasTitle = false;
    std::string title;
};

ListedInfo ParseExtInf(std::string_view text)
{
    ListedInfo info;
    info.present = true;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    long seconds = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
        seconds = std::min(seconds * 10 + (text[i] - '0'), long(1) << 30);
    if (digits) {
        info.hasSeconds = true;
        info.seconds = int(negative ? -seconds : seconds);
    }
    bool quoted = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ',' && !quoted) {
            info.hasTitle = true;
            info.title = std::string(text.substr(i + 1));
            break;
        }
    }
    return info;
}

// A title kept on the one line the M3U and PLS forms give it.
std::string OneLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

} // namespace

bool LPlayList::ReadFileText(const char* path, std::string& text, std::string& error)
{
    return ReadWholeFile(path, text, error);
}

bool LPlayList::ParseXml(LProcessInterface& job, const char* text, const char* path, LXMLDocument& document,
                         std::string& error)
{
    return ParseDocument(job, text, path, document, error);
}

// ---- items and the chain

void LPlayItem::SetPath(const char* path)
{
    if (m_owner)
        m_owner->IndexRemove(this);
    m_path = path ? path : "";
    if (m_owner)
        m_owner->IndexAdd(this);
}

void LPlayItem::SetOrder(int32_t order)
{
    m_order = order;
    if (m_owner)
        m_owner->OrderIndexChanged();
}

void LPlayItem::AttributesChanged()
{
    if (m_owner)
        m_owner->NoteChange(this, LPlayItemChange::Kind::kAttributes);
}

void LPlayList::NoteChange(const LPlayItem* item, LPlayItemChange::Kind kind)
{
    // An import sets a dozen attributes of each new item: one entry, as long
    // as no reader has taken the last one yet.
    if (kind == LPlayItemChange::Kind::kAttributes && !m_journal.empty() && JournalEnd() > m_journalRead &&
        m_journal.back().item == item && m_journal.back().kind != LPlayItemChange::Kind::kRemoved)
        return;
    // Bounded: a reader that fell this far behind takes everything again,
    // which then costs no more than reading the entries would.
    if (m_journal.size() >= 4096 + m_count / 4)
        DropJournal();
    m_journal.push_back({ item, kind });
}

void LPlayList::DropJournal()
{
    // One past the end: a reader that had read everything must not read on
    // as if nothing happened.
    m_journalStart = JournalEnd() + 1;
    m_journal.clear();
}

bool LPlayList::ChangesSince(std::uint64_t& position,
                             const std::function<void(const LPlayItemChange&)>& take) const
{
    if (position < m_journalStart || position > JournalEnd())
        return false;
    for (std::size_t at = std::size_t(position - m_journalStart); at < m_journal.size(); ++at)
        take(m_journal[at]);
    position = JournalEnd();
    m_journalRead = std::max(m_journalRead, position);
    return true;
}

void LPlayList::IndexAdd(LPlayItem* item)
{
    ++m_changes;
    m_pathIndex[item->m_path].push_back(item);
}

void LPlayList::IndexRemove(LPlayItem* item)
{
    ++m_changes;
    auto found = m_pathIndex.find(item->m_path);
    if (found == m_pathIndex.end())
        return;
    auto& items = found->second;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) {
            items.erase(items.begin() + std::ptrdiff_t(i));
            break;
        }
    if (items.empty())
        m_pathIndex.erase(found);
}

std::uint64_t LPlayList::NewIdentity()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

void LPlayList::Clear()
{
    m_pathIndex.clear();
    m_items.Clear();
    m_count = 0;
    DropJournal();
    ++m_changes;
    ++m_chainChanges;
    m_byOrder.clear();
    m_byOrderValid = false;
    m_deleteHint = nullptr;
}

LPlayItem& LPlayList::Link(LPlayItem* item)
{
    item->m_order = int32_t(m_count);
    item->m_owner = this;
    item->m_attributes.CountChangesIn(&m_changes, item);
    // Readers build items in place: what they grew into is given back.
    item->m_attributes.Trim();
    m_items.Append(item);
    if (m_byOrderValid && !m_orderOutOfRange && m_byOrder.size() == m_count)
        m_byOrder.push_back(item);
    else
        m_byOrderValid = false;
    ++m_count;
    IndexAdd(item);
    NoteChange(item, LPlayItemChange::Kind::kAdded);
    return *item;
}

LPlayItem& LPlayList::AddItem(const LPlayItem& item)
{
    return Link(new LPlayItem(item));
}

LPlayItem& LPlayList::AddSingleTrack(const char* path)
{
    return Link(new LPlayItem(path));
}

LPlayItem* LPlayList::DeleteItem(LPlayItem* item)
{
    // The chain is singly linked: find the item's predecessor, from the last
    // deletion's place when the item lies after it.
    LPlayItem* previous = nullptr;
    bool found = false;
    for (LPlayItem* start : { m_deleteHint, static_cast<LPlayItem*>(nullptr) }) {
        previous = start;
        for (LPlayItem* at = start ? start->next : GetFirst(); at; previous = at, at = at->next)
            if (at == item) {
                found = true;
                break;
            }
        if (found || !start)
            break;
    }
    LPlayItem* following = item->next;
    m_items.RemoveAfter(previous);
    ++m_chainChanges;
    m_deleteHint = previous;
    m_byOrderValid = false;
    IndexRemove(item);
    NoteChange(item, LPlayItemChange::Kind::kRemoved);
    delete item;
    --m_count;
    return following;
}

void LPlayList::RemoveSingleItem(int order)
{
    if (LPlayItem* item = FindByOrder(order))
        DeleteItem(item);
    ReOrder();
}

void LPlayList::ReOrder()
{
    int32_t order = 0;
    for (LPlayItem* item = GetFirst(); item; item = item->next)
        item->m_order = order++;
    OrderIndexChanged();
}

void LPlayList::Sort()
{
    // The order indexes are read once and sorted side by side, then the
    // chain is linked again: a merge on the links visits scattered items at
    // every pass, which cost seconds at half a million tracks.
    std::vector<std::pair<int32_t, LPlayItem*>> keyed;
    keyed.reserve(m_count);
    for (LPlayItem* item = m_items.GetFirst(); item; item = item->next)
        keyed.emplace_back(item->m_order, item);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    while (m_items.RemoveFirst() != nullptr) {
    }
    for (const auto& entry : keyed)
        m_items.Append(entry.second);
    ++m_chainChanges;
    OrderIndexChanged();
    m_deleteHint = nullptr;
}

bool LPlayList::Renumber(const std::vector<int>& newOrderOf)
{
    const std::vector<LPlayItem*>* inOrder = ItemsInOrderIfChainIs();
    if (inOrder == nullptr || newOrderOf.size() != m_count)
        return false;
    std::vector<LPlayItem*> placed(m_count, nullptr);
    for (std::size_t from = 0; from < m_count; ++from) {
        const int to = newOrderOf[from];
        if (to < 0 || std::size_t(to) >= m_count || placed[std::size_t(to)] != nullptr)
            return false;
        placed[std::size_t(to)] = (*inOrder)[from];
    }
    // The items are known in both orders: each is fetched some way ahead of
    // its turn, so that the misses of the scattered items overlap.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < m_count; ++at) {
        if (at + kAhead < m_count)
            __builtin_prefetch((*inOrder)[at + kAhead], 1);
        m_items.RemoveFirst();
    }
    for (std::size_t at = 0; at < m_count; ++at) {
        if (at + kAhead < m_count)
            __builtin_prefetch(placed[at + kAhead], 1);
        placed[at]->m_order = int32_t(at);
        m_items.Append(placed[at]);
    }
    m_byOrder = std::move(placed);
    m_byOrderValid = true;
    m_chainInOrder = true;
    m_orderOutOfRange = false;
    ++m_chainChanges;
    ++m_changes;
    m_deleteHint = nullptr;
    return true;
}

void LPlayList::MoveSingleItem(int from, int to)
{
    if (from == to)
        return;
    LPlayItem* moved = nullptr;
    for (LPlayItem* item = GetFirst(); item; item = item->next)
        if (item->m_order == from)
            moved = item;
    if (!moved)
        return;
    for (LPlayItem* item = GetFirst(); item; item = item->next) {
        if (item == moved)
            continue;
        if (to < from && item->m_order >= to && item->m_order <= from)
            ++item->m_order;
        else if (to > from && item->m_order >= from && item->m_order <= to)
            --item->m_order;
    }
    moved->m_order = to;
    Sort();
}

LPlayItem* LPlayList::FindByOrder(int order) const
{
    if (!m_byOrderValid) {
        m_byOrder.assign(m_count, nullptr);
        m_orderOutOfRange = false;
        m_chainInOrder = true;
        int32_t at = 0;
        for (LPlayItem* item = GetFirst(); item; item = item->next) {
            m_chainInOrder = m_chainInOrder && item->m_order == at++;
            if (item->m_order < 0 || std::size_t(item->m_order) >= m_count)
                m_orderOutOfRange = true;
            else if (!m_byOrder[std::size_t(item->m_order)])
                m_byOrder[std::size_t(item->m_order)] = item;
        }
        m_byOrderValid = true;
    }
    if (order >= 0 && std::size_t(order) < m_byOrder.size())
        return m_byOrder[std::size_t(order)];
    if (!m_orderOutOfRange)
        return nullptr;
    // Indexes outside 0 to n-1 only while a caller renumbers by hand.
    for (LPlayItem* item = GetFirst(); item; item = item->next)
        if (item->m_order == order)
            return item;
    return nullptr;
}

const std::vector<LPlayItem*>* LPlayList::ItemsInOrderIfChainIs() const
{
    FindByOrder(0); // makes the index when stale
    return m_chainInOrder && !m_orderOutOfRange && m_byOrder.size() == m_count ? &m_byOrder : nullptr;
}

LPlayItem* LPlayList::FindByPath(const char* path) const
{
    auto found = m_pathIndex.find(path ? path : "");
    if (found == m_pathIndex.end() || found->second.empty())
        return nullptr;
    LPlayItem* best = found->second.front();
    for (LPlayItem* item : found->second)
        if (item->m_order < best->m_order)
            best = item;
    return best;
}

// ---- file forms

std::string LPlayList::GetExtension(const char* path)
{
    const std::string_view text(path ? path : "");
    const std::size_t slash = text.find_last_of("/\\");
    const std::size_t dot = text.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string();
    return std::string(text.substr(dot));
}

bool LPlayList::IsPlayListFile(const char* path)
{
    const std::string extension = Lower(GetExtension(path));
    return extension == ".pls" || extension == ".m3u" || extension == ".m3u8" || extension == ".xml" ||
           extension == ".wpl";
}

bool LPlayList::Load(LProcessInterface& job, const char* path, std::string& error, LPlayListWebFetcher* fetcher)
{
    const std::string extension = Lower(GetExtension(path));
    if (extension == ".pls")
        return LoadPls(job, path, error);
    if (extension == ".m3u" || extension == ".m3u8")
        return LoadM3u(job, path, error, fetcher);
    if (extension == ".xml")
        return LoadXml(job, path, error);
    if (extension == ".wpl")
        return LoadWpl(job, path, error);
    error = std::string("\"") + path + "\" is not a playlist file (use .m3u, .m3u8, .pls, .wpl or .xml).";
    return false;
}

bool LPlayList::Save(LProcessInterface& job, const char* path, bool extended, std::string& error) const
{
    const std::string extension = Lower(GetExtension(path));
    if (extension == ".pls")
        return SaveToPls(job, path, extended, error);
    if (extension == ".m3u" || extension == ".m3u8")
        return SaveToM3u(job, path, extended, error);
    if (extension == ".xml")
        return SaveToXml(job, path, error);
    if (extension == ".wpl")
        return SaveToWpl(job, path, error);
    error = std::string("Cannot write \"") + path + "\": the name must end in .m3u, .m3u8, .pls, .wpl or .xml.";
    return false;
}

bool LPlayList::AddReadPath(const std::string& path)
{
    if (path.empty())
        return false;
    AddSingleTrack(path.c_str());
    return true;
}

// XML

bool LPlayList::LoadXml(LProcessInterface& job, const char* path, std::string& error)
{
    std::string text;
    if (!ReadFormFile(path, { ".xml" }, "an XML", text, error))
        return false;
    return LoadXmlText(job, text.c_str(), path, error);
}

bool LPlayList::LoadXmlText(LProcessInterface& job, const char* text, const char* path, std::string& error)
{
    switch (LoadXmlTextQuick(job, text)) {
    case QuickRead::kRead:
        return true;
    case QuickRead::kStopped:
        error = "Reading was stopped.";
        return false;
    case QuickRead::kNotPlain:
        break;
    }
    return LoadXmlTextByDocument(job, text, path, error);
}

bool LPlayList::LoadXmlTextByDocument(LProcessInterface& job, const char* text, const char* path, std::string& error)
{
    LXMLDocument document;
    if (!ParseDocument(job, text, path, document, error))
        return false;
    // Some other XML (or text) is no empty list: saying so keeps the file
    // from being taken for one and written over.
    if (const std::string other = OtherDocumentText(document); !other.empty()) {
        error = std::string("\"") + (path ? path : "") + "\" is not a playlist: it holds " + other +
                " where <playlist> is expected.";
        return false;
    }
    // The whole document parsed: take its items, built in place.
    for (LXMLElement::NamedElementIterator list(&document, "playlist"); list; list.Next()) {
        for (LXMLElement::NamedElementIterator entry(list.Current(), "playitem"); entry; entry.Next()) {
            LPlayItem* item = new LPlayItem;
            LItemAttributes::Filler fields(item->m_attributes);
            for (const LXMLElement* field = entry->Children().GetFirst(); field; field = field->next) {
                if (field->IsText() || !field->GetName()[0] || field->GetName()[0] == '!' ||
                    field->GetName()[0] == '?')
                    continue;
                const LXMLElement* last = field->Children().GetLast();
                if (!last)
                    continue;
                const char* value = last->IsText() && last->GetData() ? last->GetData() : "";
                if (std::strcmp(field->GetName(), "path") == 0)
                    item->m_path = value;
                else
                    fields.Set(field->GetName(), value);
            }
            fields.Finish();
            Link(item);
        }
    }
    return true;
}

void LPlayList::AppendSnapshot(const LPlayItem& item, std::string& out)
{
    // The path, then key and value pairs, then an empty key; every text ends
    // in a NUL (attribute texts hold none).
    out.append(item.m_path).push_back('\0');
    const LItemAttributes& attributes = item.m_attributes;
    for (std::size_t i = 0; i < attributes.Count(); ++i) {
        const std::string& name = attributes.NameAt(i);
        if (name.empty())
            continue;
        out.append(name).push_back('\0');
        out.append(attributes.ValueAt(i)).push_back('\0');
    }
    out.push_back('\0');
}

std::string LPlayList::MakeSnapshot() const
{
    std::string snapshot;
    for (const LPlayItem* item = GetFirst(); item; item = item->next)
        AppendSnapshot(*item, snapshot);
    return snapshot;
}

void LPlayListSnapshotTaker::Begin(std::string& out)
{
    Restart(out);
    // Fresh room is faulted in step by step as it fills; a string that
    // outgrew its memory would copy megabytes into fresh pages in one step.
    out.reserve(m_list.GetCount() * m_itemBytes * 3 / 2);
}

void LPlayListSnapshotTaker::Restart(std::string& out)
{
    out.clear();
    m_last = nullptr;
    m_taken = 0;
    m_chain = m_list.m_chainChanges;
}

void LPlayListSnapshotTaker::MakeRoom(std::string& out, std::size_t items)
{
    if (m_taken == 0)
        return; // the caller's room stands until an item's size is known
    const std::size_t count = m_list.GetCount();
    const std::size_t perItem = out.size() / m_taken + 1;
    // The rest of the list, and a block's worth for items longer than those
    // so far.
    const std::size_t rest = (count > m_taken ? count - m_taken : 0) + items;
    if (out.capacity() - out.size() >= rest * perItem)
        return;
    // Half again the whole list, so that a list still growing restarts the
    // take a few times only, each in fresh room (nothing copied).
    Restart(out);
    std::string room;
    room.reserve((count + items) * perItem * 3 / 2);
    out.swap(room);
}

bool LPlayListSnapshotTaker::Step(std::string& out, std::size_t items)
{
    if (m_chain != m_list.m_chainChanges)
        Restart(out);
    MakeRoom(out, items);
    const LPlayItem* item = m_last ? m_last->next : m_list.GetFirst();
    for (; item && items > 0; item = item->next, --items) {
        LPlayList::AppendSnapshot(*item, out);
        m_last = item;
        ++m_taken;
    }
    if (item != nullptr)
        return false;
    if (m_taken != 0)
        m_itemBytes = out.size() / m_taken + 1;
    return true;
}

bool LPlayList::MakeXmlTextFromSnapshot(LProcessInterface& job, std::string_view snapshot, std::string& out)
{
    std::size_t at = 0;
    // The next NUL-ended text of the snapshot (empty past its end).
    auto next = [&]() {
        if (at >= snapshot.size())
            return std::string_view();
        const std::size_t end = std::min(snapshot.find('\0', at), snapshot.size());
        const std::string_view text = snapshot.substr(at, end - at);
        at = end + 1;
        return text;
    };
    out = "<playlist>\n\n";
    // The markup about doubles the snapshot: one allocation instead of a
    // copy at every doubling of a text of many megabytes.
    out.reserve(snapshot.size() * 2 + 64);
    while (at < snapshot.size()) {
        if (job.IsToStop())
            return false;
        out += "\t<playitem>\n\t\t<path>";
        AppendXmlEscaped(out, next());
        out += "</path>\n";
        for (std::string_view key = next(); !key.empty(); key = next()) {
            const std::string_view value = next();
            // A key that no element could carry cannot be written as one.
            if (!IsXmlName(key) || key == "path")
                continue;
            out += "\t\t<";
            out += key;
            out += '>';
            AppendXmlEscaped(out, value);
            out += "</";
            out += key;
            out += ">\n";
        }
        out += "\t</playitem>\n\n";
    }
    out += "</playlist>\n";
    return true;
}

bool LPlayList::MakeXmlText(LProcessInterface& job, std::string& out) const
{
    return MakeXmlTextFromSnapshot(job, MakeSnapshot(), out);
}

bool LPlayList::SaveToXml(LProcessInterface& job, const char* path, std::string& error, bool ownFile) const
{
    std::string text;
    if (!MakeXmlText(job, text)) {
        error = kStoppedText;
        return false;
    }
    return WriteFile(path, text, error, ownFile);
}

// M3U

bool LPlayList::LoadM3u(LProcessInterface& job, const char* path, std::string& error, LPlayListWebFetcher* fetcher)
{
    std::string text;
    if (!ReadFormFile(path, { ".m3u", ".m3u8" }, "an M3U", text, error))
        return false;
    const std::string extension = Lower(GetExtension(path));
    m_webEntries.clear();
    m_skippedLines = 0;
    if (LooksBinary(text)) {
        error = std::string("\"") + path + "\" is not an M3U playlist: it is not text.";
        return false;
    }
    const std::string folder = FolderOf(path);
    const bool legacy = extension == ".m3u";
    m_readExtended = false;
    bool firstLine = true;
    ListedInfo listed; // from the "#EXTINF" line ahead of the next entry
    const bool done = ForEachLine(job, text, [&](std::string_view line) {
        if (firstLine && !line.empty()) {
            firstLine = false;
            m_readExtended = line == "#EXTM3U";
        }
        if (StartsWithNoCase(line, "#extinf:")) {
            listed = ParseExtInf(line.substr(8));
            return;
        }
        if (line.empty() || line[0] == '#')
            return;
        const ListedInfo info = std::exchange(listed, ListedInfo {});
        // A NUL would cut the path short (an empty one names the folder
        // itself); bytes that are not UTF-8 in a UTF-8 list name no file
        // unless a file has exactly those bytes.
        if (line.find('\0') != std::string_view::npos ||
            (!legacy && !IsValidUtf8(line) && !FileExists(ResolveListedPath(line, folder, false)))) {
            ++m_skippedLines;
            return;
        }
        if (StartsWithNoCase(line, "http://") || StartsWithNoCase(line, "https://")) {
            std::string local;
            if (fetcher && fetcher->Fetch(job, std::string(line).c_str(), local))
                AddReadPath(local);
            else
                m_webEntries.emplace_back(line);
            return;
        }
        const std::string resolved = ResolveListedPath(line, folder, legacy);
        if (resolved.empty())
            return;
        LPlayItem& item = AddSingleTrack(resolved.c_str());
        // What an "#EXTINF:" line leaves out is not looked up in the file (a
        // list of a million entries would open each): the title is the
        // file's name, the length unknown (-1), as players show them.
        if (info.hasTitle || info.present)
            item.Attributes().SetString(
                kListedTitleKey, info.hasTitle ? info.title.c_str() : NameWithoutExtension(resolved).c_str());
        if (info.hasSeconds || info.present)
            item.Attributes().SetInt(kListedSecondsKey, info.hasSeconds ? info.seconds : -1);
    });
    if (!done) {
        error = "Reading was stopped.";
        return false;
    }
    return true;
}

bool LPlayList::WasReadExtended() const
{
    if (m_readExtended)
        return true;
    for (const LPlayItem* item = GetFirst(); item; item = item->next)
        if (item->Attributes().GetParm(kListedTitleKey, nullptr) || item->Attributes().GetParm(kListedSecondsKey, nullptr))
            return true;
    return false;
}

std::string LPlayList::ListedTitle(const LPlayItem& item) const
{
    const char* listed = item.Attributes().GetParm(kListedTitleKey, nullptr);
    return OneLine(listed ? std::string(listed) : GetTrackTitle(item.GetPath()));
}

int LPlayList::ListedSeconds(LProcessInterface& job, const LPlayItem& item) const
{
    const char* listed = item.Attributes().GetParm(kListedSecondsKey, nullptr);
    return listed && *listed ? item.Attributes().GetInt(kListedSecondsKey, 0) : GetTrackTimeSeconds(job, item.GetPath());
}

void LPlayList::MakeM3uText(LProcessInterface& job, const char* playlist, bool extended, std::string& out) const
{
    out.clear();
    if (extended)
        out += "#EXTM3U\n";
    for (const LPlayItem* item = GetFirst(); item; item = item->next) {
        if (extended) {
            out += "#EXTINF:" + std::to_string(ListedSeconds(job, *item)) + ",";
            out += ListedTitle(*item);
            out += '\n';
        }
        out += MakePathRelative(item->GetPath(), playlist);
        out += '\n';
    }
}

bool LPlayList::SaveToM3u(LProcessInterface& job, const char* path, bool extended, std::string& error) const
{
    std::string text;
    MakeM3uText(job, path, extended, text);
    return WriteFile(path, text, error);
}

// PLS

bool LPlayList::LoadPls(LProcessInterface& job, const char* path, std::string& error)
{
    std::string text;
    if (!ReadFormFile(path, { ".pls" }, "a PLS", text, error))
        return false;
    m_webEntries.clear();
    const std::string folder = FolderOf(path);
    const bool done = ForEachLine(job, text, [&](std::string_view line) {
        if (!StartsWithNoCase(line, "file"))
            return;
        const std::size_t equals = line.find('=', 4);
        if (equals == std::string_view::npos)
            return;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (value.empty())
            return;
        if (StartsWithNoCase(value, "http://") || StartsWithNoCase(value, "https://")) {
            m_webEntries.emplace_back(value);
            return;
        }
        AddReadPath(ResolveListedPath(value, folder, true));
    });
    if (!done) {
        error = "Reading was stopped.";
        return false;
    }
    return true;
}

void LPlayList::MakePlsText(LProcessInterface& job, const char* playlist, bool extended, std::string& out) const
{
    out = "[playlist]\n";
    int n = 0;
    for (const LPlayItem* item = GetFirst(); item; item = item->next) {
        const std::string number = std::to_string(++n);
        out += "File" + number + "=" + MakePathRelative(item->GetPath(), playlist) + "\n";
        if (extended) {
            out += "Title" + number + "=" + ListedTitle(*item) + "\n";
            out += "Length" + number + "=" + std::to_string(ListedSeconds(job, *item)) + "\n";
        }
    }
    out += "NumberOfEntries=" + std::to_string(n) + "\n\nVersion=2";
}

bool LPlayList::SaveToPls(LProcessInterface& job, const char* path, bool extended, std::string& error) const
{
    std::string text;
    MakePlsText(job, path, extended, text);
    return WriteFile(path, text, error);
}

// WPL

bool LPlayList::LoadWpl(LProcessInterface& job, const char* path, std::string& error)
{
    std::string text;
    if (!ReadFormFile(path, { ".wpl" }, "a WPL", text, error))
        return false;
    LXMLDocument document;
    if (!ParseDocument(job, text.c_str(), path, document, error))
        return false;
    const std::string folder = FolderOf(path);
    for (LXMLElement::NamedElementIterator smil(&document, "smil"); smil; smil.Next())
        for (LXMLElement::NamedElementIterator body(smil.Current(), "body"); body; body.Next())
            for (LXMLElement::NamedElementIterator seq(body.Current(), "seq"); seq; seq.Next())
                for (LXMLElement::NamedElementIterator media(seq.Current(), "media"); media; media.Next()) {
                    if (job.IsToStop()) {
                        error = "Reading was stopped.";
                        return false;
                    }
                    const char* source = media->Attributes().GetParm("src", nullptr);
                    if (source && source[0])
                        AddReadPath(ResolveWplSource(source, folder));
                }
    return true;
}

bool LPlayList::MakeWplText(LProcessInterface& job, const char* playlist, std::string& out) const
{
    out = "<?wpl version=\"1.0\"?>\r\n<smil>\r\n<head>\r\n<title>";
    AppendXmlEscaped(out, NameWithoutExtension(playlist));
    out += "</title>\r\n</head>\r\n<body>\r\n<seq>\r\n";
    for (const LPlayItem* item = GetFirst(); item; item = item->next) {
        if (job.IsToStop())
            return false;
        out += "<media src=\"";
        AppendXmlEscaped(out, MakePathRelative(item->GetPath(), playlist));
        out += "\"/>\n";
    }
    out += "</seq>\r\n</body>\r\n</smil>\r\n";
    return true;
}

bool LPlayList::SaveToWpl(LProcessInterface& job, const char* path, std::string& error) const
{
    std::string text;
    if (!MakeWplText(job, path, text)) {
        error = kStoppedText;
        return false;
    }
    return WriteFile(path, text, error);
}

std::string LPlayList::MakePathRelative(const char* track, const char* playlist)
{
    const std::string_view path(track ? track : "");
    const std::string folder = FolderOf(playlist ? playlist : "");
    if (folder.empty())
        return std::string(path);
    if (folder == "/" || folder == "\\") {
        if (path.size() > 1 && path[0] == '/')
            return std::string(path.substr(1));
        return std::string(path);
    }
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
        return std::string(path.substr(folder.size() + 1));
    return std::string(path);
}
