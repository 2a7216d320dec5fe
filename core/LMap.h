// A small map of a few keys, kept as a singly linked list of (key, value)
// nodes: a new key goes in at the front, a known key has its value replaced.
// Meant for a handful of entries, where a lookup walks the list.
#pragma once

template <class Key, class Value>
class LMap {
public:
    LMap() = default;
    LMap(const LMap&) = delete;
    LMap& operator=(const LMap&) = delete;
    ~LMap() { Clear(); }

    void SetValue(const Key& key, const Value& value)
    {
        if (Node* node = Find(key)) {
            node->value = value;
            return;
        }
        head = new Node{key, value, head};
    }

    // False (value untouched) for a key the map does not hold.
    bool GetValue(const Key& key, Value& value) const
    {
        const Node* node = Find(key);
        if (!node)
            return false;
        value = node->value;
        return true;
    }

    // The value under key, or fallback when there is none.
    Value GetValueOr(const Key& key, const Value& fallback) const
    {
        Value value = fallback;
        GetValue(key, value);
        return value;
    }

    bool IsEmpty() const { return head == nullptr; }

    void Clear()
    {
        while (Node* node = head) {
            head = node->next;
            delete node;
        }
    }

private:
    struct Node {
        Key key;
        Value value;
        Node* next;
    };

    Node* Find(const Key& key) const
    {
        for (Node* node = head; node; node = node->next)
            if (node->key == key)
                return node;
        return nullptr;
    }

    Node* head = nullptr;
};
