// An owning, singly linked list of heap items that carry their own `next`
// link (XML child nodes, held chunks of a chunk stream, device lists). The
// list keeps its tail, so appending is constant time; clearing deletes every
// item.
#pragma once

#include <cstddef>

template <class T>
class LList {
public:
    LList() = default;
    LList(const LList&) = delete;
    LList& operator=(const LList&) = delete;
    LList(LList&& other) noexcept : m_head(other.m_head), m_tail(other.m_tail)
    {
        other.m_head = other.m_tail = nullptr;
    }
    LList& operator=(LList&& other) noexcept
    {
        if (this != &other) {
            Clear();
            m_head = other.m_head;
            m_tail = other.m_tail;
            other.m_head = other.m_tail = nullptr;
        }
        return *this;
    }
    ~LList() { Clear(); }

    T* GetFirst() const { return m_head; }
    T* GetLast() const { return m_tail; }
    bool IsEmpty() const { return m_head == nullptr; }
    std::size_t GetCount() const
    {
        std::size_t n = 0;
        for (const T* item = m_head; item; item = item->next)
            ++n;
        return n;
    }

    // Takes ownership of item and links it at the end.
    void Append(T* item)
    {
        item->next = nullptr;
        if (m_tail)
            m_tail->next = item;
        else
            m_head = item;
        m_tail = item;
    }

    // Unlinks the first item and hands it to the caller (null when empty).
    T* RemoveFirst()
    {
        T* item = m_head;
        if (item) {
            m_head = item->next;
            if (!m_head)
                m_tail = nullptr;
            item->next = nullptr;
        }
        return item;
    }

    // Unlinks the item after previous (the first item when previous is null)
    // and hands it to the caller; null when there is none.
    T* RemoveAfter(T* previous)
    {
        if (!previous)
            return RemoveFirst();
        T* item = previous->next;
        if (item) {
            previous->next = item->next;
            if (m_tail == item)
                m_tail = previous;
            item->next = nullptr;
        }
        return item;
    }

    // Orders the items by less, keeping the order of equal ones (a merge sort
    // on the links: no allocation, no recursion).
    template <class Less>
    void Sort(Less less)
    {
        std::size_t count = GetCount();
        for (std::size_t width = 1; width < count; width *= 2) {
            T* rest = m_head;
            T* head = nullptr;
            T** tail = &head;
            while (rest) {
                T* left = rest;
                T* right = Cut(left, width);
                rest = Cut(right, width);
                while (left || right) {
                    T*& from = (!right || (left && !less(*right, *left))) ? left : right;
                    *tail = from;
                    tail = &from->next;
                    from = from->next;
                }
            }
            *tail = nullptr;
            m_head = head;
        }
        m_tail = m_head;
        while (m_tail && m_tail->next)
            m_tail = m_tail->next;
    }

    // Deletes every item. Items are unlinked one at a time, so a long list
    // never recurses.
    void Clear()
    {
        while (T* item = RemoveFirst())
            delete item;
    }

private:
    // Ends the run of count items that starts at first; returns what follows.
    static T* Cut(T* first, std::size_t count)
    {
        for (std::size_t i = 1; first && i < count; ++i)
            first = first->next;
        if (!first)
            return nullptr;
        T* after = first->next;
        first->next = nullptr;
        return after;
    }

    T* m_head = nullptr;
    T* m_tail = nullptr;
};
