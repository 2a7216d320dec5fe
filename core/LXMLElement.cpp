/*
 * Reads and writes the nodes of the XML tree. Reading is recursive: LoadData meets a tag, reads
 * its name and constructs the child, whose constructor reads the head and then calls LoadData for
 * its own content. One loader is shared by the whole recursion and carries the position, the first
 * error and the stop flag, so each function must leave the position just behind what it read.
 * Writing walks the same tree through SaveToBuffer and appends to a single buffer. Syntax errors
 * are only recorded in the loader, and the nodes built so far stay linked.
 */
#include "LXMLElement.h"

#include "LXMLLoader.h"

#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

namespace {

// The arguments at each call must match the %s of these formats in number and order: the wrong end
// tag message takes the element's name twice, then the name found.
constexpr const char* kEndOfFileMessage =
    "(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element properly.";
constexpr const char* kWrongEndTagMessage =
    "Element <%s> should be terminated with </%s>, was with %s. Check you have terminated your element properly.";
constexpr const char* kMisplacedEndTagMessage = "Misplaced </%s> which does not match a <%s>.";
constexpr const char* kNameLessTagMessage = "Misplaced < without name. Use &lt; instead of < if appropriate.";
constexpr const char* kUnclosedTagMessage = "Tag <%s> does not have a closing '>'";

// Names are kept without the '<', because LoadData has consumed it before the name is read.
constexpr const char* kCommentName = "!--";
constexpr const char* kCDataName = "![CDATA[";
constexpr const char* kDocTypeName = "!DOCTYPE";
constexpr const char* kDeclarationName = "?xml";
constexpr const char* kVersionAttribute = "version";
constexpr const char* kKeepSpaceAttribute = "xml:space";
constexpr std::size_t kEndMarkChars = 3;  // "-->", "]]>"

char* CopyText(const char* text)
{
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Appends n bytes, growing the buffer geometrically so that writing a large
// tree stays linear.
void Put(LStringLongTemplate<char>& out, const char* bytes, std::size_t n)
{
    if (n == 0)
        return;
    // Computed in 64 bits so that the sum cannot wrap before it is compared with the 32-bit limit;
    // the 1 is for the terminator.
    const std::uint64_t needed = std::uint64_t(out.GetLength()) + n + 1;
    if (needed > std::numeric_limits<std::uint32_t>::max())
        return;  // beyond what a string can hold
    // Capacity 100, length 90 and 20 more bytes need 111, so the buffer grows to 200. A single
    // piece larger than the doubled size gets exactly what it needs.
    if (needed > out.GetCapacity()) {
        std::uint64_t grown = std::uint64_t(out.GetCapacity()) * 2;
        if (grown < needed)
            grown = needed;
        if (grown > std::numeric_limits<std::uint32_t>::max())
            grown = std::numeric_limits<std::uint32_t>::max();
        out.GrowToSize(static_cast<std::uint32_t>(grown));
    }
    const std::uint32_t length = out.GetLength();
    std::memcpy(out.GetBuffer() + length, bytes, n);
    out.SetLength(length + static_cast<std::uint32_t>(n));
}

void Put(LStringLongTemplate<char>& out, const char* text)
{
    Put(out, text, std::strlen(text));
}

void PutTabs(LStringLongTemplate<char>& out, int depth)
{
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int kTabChunk = sizeof kTabs - 1;
    // Depths beyond the constant take several rounds. Zero or a negative depth writes nothing,
    // which the compact form relies on.
    for (; depth > 0; depth -= kTabChunk)
        Put(out, kTabs, depth < kTabChunk ? depth : kTabChunk);
}

// The simple escaper: the four markup characters as entities, every other
// byte unchanged; each line break (CR LF and LF CR count as one) as one LF.
void PutEscaped(LStringLongTemplate<char>& out, const char* text)
{
    // Start of the bytes not yet written. Unchanged bytes are collected and written in one piece
    // when a special character or the end is reached: "a<b" is written as "a", "&lt;", "b".
    const char* run = text;
    for (const char* p = text;; ++p) {
        const char c = *p;
        const char* entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\r':
        case '\n': entity = "\n"; break;
        // Leaves the switch instead of continuing, so that the last run is still written before
        // the return.
        case 0: break;
        default: continue;
        }
        Put(out, run, static_cast<std::size_t>(p - run));
        if (!c)
            return;
        Put(out, entity);
        // Only two different break characters form a pair: CR LF gives one LF, while LF LF stays
        // two. Reading p[1] is valid because c is not the terminator.
        if ((c == '\r' && p[1] == '\n') || (c == '\n' && p[1] == '\r'))
            ++p;
        run = p + 1;
    }
}

bool IsBlankText(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

bool EndsWith(const std::string& text, const char* mark)
{
    // The size is tested first, since the subtraction would wrap for a text shorter than the mark.
    return text.size() >= kEndMarkChars && text.compare(text.size() - kEndMarkChars, kEndMarkChars, mark) == 0;
}

}  // namespace

LXMLElement::LXMLElement() = default;

// A null name becomes "", not null, because a null m_name is what marks a text node.
LXMLElement::LXMLElement(const char* name) : m_name(CopyText(name ? name : "")) {}

LXMLElement::LXMLElement(LXMLLoader& loader, const char* name, char ending) : m_name(CopyText(name))
{
    // Names with '!' have no attributes or child elements, so their content is taken raw and the
    // ending character is not used.
    if (m_name[0] == '!')
        ReadDeclaration(loader);
    else
        ReadHead(loader, ending);
}

LXMLElement::~LXMLElement()
{
    delete[] m_name;
    delete[] m_data;
}

// The name stays null, which makes the node a text node. The caller owns it until AppendChild
// takes it over.
LXMLElement* LXMLElement::NewText(const char* text)
{
    LXMLElement* node = new LXMLElement();
    node->m_data = CopyText(text ? text : "");
    return node;
}

bool LXMLElement::NameEquals(const char* name) const
{
    return std::strcmp(m_name ? m_name : "", name ? name : "") == 0;
}

LXMLElement* LXMLElement::GetElement(const char* name)
{
    for (LXMLElement* child = m_children.GetFirst(); child; child = child->next)
        if (child->NameEquals(name))
            return child;
    return nullptr;
}

const LXMLElement* LXMLElement::GetElement(const char* name) const
{
    // The cast is harmless because the other overload changes nothing.
    return const_cast<LXMLElement*>(this)->GetElement(name);
}

const char* LXMLElement::GetElementData() const
{
    if (m_data)
        return m_data;
    // Only the first child is looked at: for <a><b/>x</a> the result is "", as the first child is
    // an element without data of its own. The pointer belongs to the node and is not a copy.
    const LXMLElement* first = m_children.GetFirst();
    if (first && first->m_data)
        return first->m_data;
    return "";
}

// ---- reading ----

void LXMLElement::ReadHead(LXMLLoader& loader, char ending)
{
    bool selfClosed = false;
    // Holds the character that ended the last token and decides the next step. For <a x="1"/> it
    // is ' ', then '/' after the value, then '>' after an empty name, and the head ends without
    // reading content.
    char current = ending;
    while (!loader.IsStopped()) {
        if (current == '/') {
            selfClosed = true;
            ReadAttribute(loader, current);
        } else if (current == '>') {
            // A processing instruction has no content.
            if (!selfClosed && m_name[0] != '?')
                LoadData(loader);
            return;
        } else if (current == 0) {
            // The text ended inside the tag. The element keeps the attributes read up to here.
            loader.RecordErrorFormat(kUnclosedTagMessage, m_name);
            return;
        } else {
            ReadAttribute(loader, current);
        }
    }
}

void LXMLElement::ReadAttribute(LXMLLoader& loader, char& current)
{
    char name[LXMLLoader::kNameBytes];
    current = loader.ReadName(name);
    // One blank is allowed before the '='.
    if (current == ' ' && loader.PeekChar() == '=') {
        loader.GetChar();
        current = '=';
    }
    std::string value;
    if (current == '=')
        current = loader.ReadAttributeValue(value);
    // Repeated blanks, or the '/' before '>', give an empty name. Nothing is stored, but current
    // has moved on to the next ending character.
    if (!name[0])
        return;
    // This attribute becomes a flag instead of an entry in the table, so it is not written back on
    // saving.
    if (strcasecmp(name, kKeepSpaceAttribute) == 0) {
        m_keepText = true;
        return;
    }
    // The '?' of a closing "?>" is not part of the value.
    if (current == '>' && !value.empty() && value.back() == '?')
        value.pop_back();
    // An attribute without '=' gets an empty value. A value is cut at a NUL that a malformed
    // entity left in it, as it is passed as a C string.
    m_attributes.SetParmBottom(name, value.c_str());
}

// Reads with GetChar alone, so entities and tags inside stay as they are written. SaveDeclaration
// writes the content back equally raw.
void LXMLElement::ReadDeclaration(LXMLLoader& loader)
{
    std::string content;
    const bool isDocType = std::strcmp(m_name, kDocTypeName) == 0;
    const char* endMark = std::strcmp(m_name, kCDataName) == 0     ? "]]>"
                          : std::strcmp(m_name, kCommentName) == 0 ? "-->"
                                                                  : nullptr;
    bool inBrackets = false;
    for (;;) {
        const char c = loader.GetChar();
        if (c == 0) {
            loader.RecordErrorFormat(kEndOfFileMessage, m_name, m_name);
            return;
        }
        // A '>' inside the brackets does not end the DOCTYPE: <!DOCTYPE a [<!ELEMENT a ANY>]>
        // gives the content " a [<!ELEMENT a ANY>]". Brackets are not counted, so the first ']'
        // closes them.
        if (isDocType) {
            if (inBrackets)
                inBrackets = c != ']';
            else if (c == '[')
                inBrackets = true;
            else if (c == '>')
                break;
        }
        content.push_back(c);
        // The mark is recognised once its last character has been added, and is then cut off:
        // "ab-->" leaves "ab".
        if (endMark && EndsWith(content, endMark)) {
            content.resize(content.size() - kEndMarkChars);
            break;
        }
    }
    // An empty comment also gets its text child, holding "".
    AppendChild(NewText(content.c_str()));
}

void LXMLElement::StorePendingText(std::string& pending)
{
    // A NUL from a malformed entity cuts the text there.
    if (pending.c_str()[0])
        AppendChild(NewText(pending.c_str()));
    pending.clear();
}

// Collects characters and decoded entities in pending until a tag comes. A node without a name is
// the root, for which the end of the text is the normal end.
void LXMLElement::LoadData(LXMLLoader& loader)
{
    m_children.Clear();
    std::string pending;
    std::size_t checkPoint = loader.Position();
    while (!loader.IsToStop(checkPoint)) {
        const char c = loader.GetChar();
        if (c == 0) {
            if (m_name)
                loader.RecordErrorFormat(kEndOfFileMessage, m_name, m_name);
            break;
        }
        if (c == '&') {
            // Decoded bytes go straight to pending and are not scanned again, so &lt; never opens
            // a tag.
            loader.ReadEntity(pending);
            continue;
        }
        if (c != '<') {
            pending.push_back(c);
            continue;
        }
        char name[LXMLLoader::kNameBytes];
        const char ending = loader.ReadName(name);
        if (name[0]) {
            // The text before the tag must be linked before the child, or document order would be
            // lost.
            StorePendingText(pending);
            // A refused element was not counted, so the loop is left without calling LeaveElement.
            if (!loader.EnterElement())
                break;
            // The constructor returns only after the child's whole content has been read, with the
            // position behind its end tag.
            AppendChild(new LXMLElement(loader, name, ending));
            loader.LeaveElement();
            continue;
        }
        if (ending == '/') {
            char closing[LXMLLoader::kNameBytes];
            const char closingEnd = loader.ReadName(closing);
            if (!m_name)
                loader.RecordErrorFormat(kMisplacedEndTagMessage, closing, closing);
            else if (std::strcmp(m_name, closing) != 0)
                loader.RecordErrorFormat(kWrongEndTagMessage, m_name, m_name, closing);
            // In </a > the name ends at the blank. The rest up to '>' is skipped so that it does
            // not become text of the parent.
            if (closingEnd != '>' && closingEnd != 0) {
                char skipped;
                do
                    skipped = loader.GetChar();
                while (skipped != '>' && skipped != 0);
            }
            break;
        }
        loader.RecordError(kNameLessTagMessage);
        break;
    }
    // Reached from every way out of the loop, so text read before an end tag, an error or a stop
    // is kept.
    StorePendingText(pending);
}

// ---- writing ----

bool LXMLElement::SaveText(LStringLongTemplate<char>& out) const
{
    const char* text = GetElementData();
    // SaveToBuffer predicts with the same test whether a text child will write anything, so both
    // must change together.
    if (IsBlankText(text))
        return false;
    PutEscaped(out, text);
    return true;
}

void LXMLElement::SaveDeclaration(LStringLongTemplate<char>& out, int depth) const
{
    // The caller has written '<' and the name, which together form the opening mark. Content is
    // not escaped, because reading did not decode it.
    for (const LXMLElement* child = m_children.GetFirst(); child; child = child->next)
        if (child->m_data)
            Put(out, child->m_data);
    if (std::strcmp(m_name, kCommentName) == 0)
        Put(out, "-->");
    else if (strcasecmp(m_name, kCDataName) == 0)
        Put(out, "]]>");
    else
        Put(out, ">");
    if (depth >= 0)
        Put(out, "\n");
}

void LXMLElement::SaveAttributes(LStringLongTemplate<char>& out) const
{
    // The table enumerates in byte order, which would put encoding before version, so the XML
    // declaration needs its own order.
    const bool isDeclaration = std::strcmp(m_name, kDeclarationName) == 0;
    if (isDeclaration) {
        // The version comes first, whatever the byte order says.
        const char* version = m_attributes.GetParm(kVersionAttribute, "");
        if (version[0]) {
            Put(out, " version=\"");
            Put(out, version);
            Put(out, "\"");
        }
    }
    for (auto* node = m_attributes.First(); node; node = LHashTable::Next(node)) {
        if (isDeclaration && strcasecmp(node->key.c_str(), kVersionAttribute) == 0)
            continue;
        Put(out, " ");
        Put(out, node->key.c_str(), node->key.size());
        Put(out, "=\"");
        // Escaping the double quote keeps it from ending the value; an apostrophe needs no entity
        // inside double quotes.
        PutEscaped(out, node->value.c_str());
        Put(out, "\"");
    }
}

// At depth 0 an element a holding b with the text x gives <a>, then a tab and <b>x</b> on the next
// line, then </a>. Line breaks and indentation are added only around child elements, so that text
// is not changed by them.
bool LXMLElement::SaveToBuffer(LStringLongTemplate<char>& out, int depth) const
{
    // Must come first: everything below uses m_name, which is null in a text node.
    if (IsText())
        return SaveText(out);
    PutTabs(out, depth);
    Put(out, "<");
    Put(out, m_name);
    if (m_name[0] == '!') {
        SaveDeclaration(out, depth);
        return true;
    }
    SaveAttributes(out);

    // Whether any child will write something and whether any is an element:
    // an element always writes, a text node only when it is not blank.
    bool anyWritten = false;
    bool anyElement = false;
    for (const LXMLElement* child = m_children.GetFirst(); child; child = child->next) {
        if (!child->IsText())
            anyWritten = anyElement = true;
        else if (!IsBlankText(child->GetElementData()))
            anyWritten = true;
    }
    // An element with nothing but blank text is written like an empty one, as <a/>.
    if (!anyWritten) {
        Put(out, m_name[0] == '?' ? "?>" : "/>");
        if (depth >= 0)
            Put(out, "\n");
        return true;
    }
    Put(out, ">");
    if (anyElement && depth >= 0)
        Put(out, "\n");
    // Adding 1 to -1 would give 0 and switch the children back to the indented form.
    const int childDepth = depth < 0 ? -1 : depth + 1;
    for (const LXMLElement* child = m_children.GetFirst(); child; child = child->next)
        child->SaveToBuffer(out, childDepth);
    // Without a child element the end tag follows the text on the same line and takes no tabs.
    if (anyElement)
        PutTabs(out, depth);
    Put(out, "</");
    Put(out, m_name);
    Put(out, ">\n");
    return true;
}
