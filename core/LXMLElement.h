// One node of the XML tree. An element has a name, attributes (a table, so
// names are unique and enumerate in byte order) and children in document
// order. A text node has no name and carries data: character data, or the
// content of the comment ("!--"), CDATA section ("![CDATA[") or DOCTYPE
// declaration ("!DOCTYPE") element that holds it as its only child. A
// processing instruction is an element whose name begins with '?'.
#pragma once

#include "LHashTable.h"
#include "LList.h"
#include "LStringLongTemplate.h"

class LXMLLoader;

class LXMLElement {
public:
    LXMLElement* next = nullptr;  // the following sibling

    // A node without name (a document root or a text node to be filled).
    LXMLElement();
    // An element built by hand: a copy of name, nothing else yet.
    explicit LXMLElement(const char* name);
    // Parses the head of an element whose name was just read and ended with
    // ending, then its content (attributes, children, declaration text).
    LXMLElement(LXMLLoader& loader, const char* name, char ending);
    LXMLElement(const LXMLElement&) = delete;
    LXMLElement& operator=(const LXMLElement&) = delete;
    virtual ~LXMLElement();

    // A text node holding a copy of text.
    static LXMLElement* NewText(const char* text);

    const char* GetName() const { return m_name; }
    const char* GetData() const { return m_data; }
    bool IsText() const { return m_name == nullptr; }
    bool GetKeepText() const { return m_keepText; }
    LHashTable& Attributes() { return m_attributes; }
    const LHashTable& Attributes() const { return m_attributes; }
    LList<LXMLElement>& Children() { return m_children; }
    const LList<LXMLElement>& Children() const { return m_children; }
    // Takes ownership of child and links it last.
    void AppendChild(LXMLElement* child) { m_children.Append(child); }

    // The first child named exactly name (text nodes count as ""), or null.
    LXMLElement* GetElement(const char* name);
    const LXMLElement* GetElement(const char* name) const;
    // Own data, else the first child's data, else "".
    const char* GetElementData() const;

    // Reads the element's content up to its end tag, replacing its children.
    void LoadData(LXMLLoader& loader);

    // Appends the element as text. depth >= 0 indents with that many tabs
    // and breaks lines; a negative depth gives the compact form. False when
    // nothing was written (an empty or blank text node).
    bool SaveToBuffer(LStringLongTemplate<char>& out, int depth) const;

    // Iterates the children with one name. The name pointer is kept, so it
    // must outlive the iterator.
    template <class Element>
    class NamedElementIteratorTemplate {
    public:
        NamedElementIteratorTemplate(Element* element, const char* name) : m_name(name)
        {
            m_current = element ? Find(element->Children().GetFirst()) : nullptr;
        }
        Element* Current() const { return m_current; }
        Element* operator->() const { return m_current; }
        Element& operator*() const { return *m_current; }
        explicit operator bool() const { return m_current != nullptr; }
        bool Next()
        {
            m_current = m_current ? Find(m_current->next) : nullptr;
            return m_current != nullptr;
        }

    private:
        Element* Find(Element* from) const
        {
            for (; from; from = from->next)
                if (from->NameEquals(m_name))
                    return from;
            return nullptr;
        }
        const char* m_name;
        Element* m_current;
    };
    using NamedElementIterator = NamedElementIteratorTemplate<LXMLElement>;
    using ConstNamedElementIterator = NamedElementIteratorTemplate<const LXMLElement>;

    bool NameEquals(const char* name) const;

private:
    void ReadHead(LXMLLoader& loader, char ending);
    void ReadAttribute(LXMLLoader& loader, char& current);
    void ReadDeclaration(LXMLLoader& loader);
    void StorePendingText(std::string& pending);

    bool SaveText(LStringLongTemplate<char>& out) const;
    void SaveDeclaration(LStringLongTemplate<char>& out, int depth) const;
    void SaveAttributes(LStringLongTemplate<char>& out) const;

    bool m_keepText = true;
    LHashTable m_attributes;
    LList<LXMLElement> m_children;
    char* m_name = nullptr;
    char* m_data = nullptr;
};
