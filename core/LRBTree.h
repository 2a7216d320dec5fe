// A red-black tree of unique keys that owns its nodes. An in-order walk
// (First, then Next) yields the entries in ascending key order. Keys are
// ordered with <=>, which also compares a key with a lookup value of another
// type (a std::string key with a C string, in byte order).
#pragma once

#include <compare>
#include <utility>

template <class Key, class Value>
struct LRBTreeNodeItem {
    static constexpr unsigned char kBlack = 0;
    static constexpr unsigned char kRed = 1;

    Key key;
    Value value;
    unsigned char colour = kRed;
    LRBTreeNodeItem* left = nullptr;
    LRBTreeNodeItem* right = nullptr;
    LRBTreeNodeItem* parent = nullptr; // null at the root
};

template <class Key, class Value>
class LRBTree {
public:
    using Node = LRBTreeNodeItem<Key, Value>;

    LRBTree() = default;
    LRBTree(const LRBTree& other) : root(CopyNodeTree(other.root, nullptr)) {}
    LRBTree(LRBTree&& other) noexcept : root(std::exchange(other.root, nullptr)) {}
    LRBTree& operator=(const LRBTree& other)
    {
        if (this != &other) {
            Node* copy = CopyNodeTree(other.root, nullptr);
            DeleteNodeTree(root);
            root = copy;
        }
        return *this;
    }
    LRBTree& operator=(LRBTree&& other) noexcept
    {
        if (this != &other) {
            DeleteNodeTree(root);
            root = std::exchange(other.root, nullptr);
        }
        return *this;
    }
    ~LRBTree() { DeleteNodeTree(root); }

    bool IsEmpty() const { return root == nullptr; }
    const Node* Root() const { return root; }

    // The leftmost node, or null for an empty tree.
    const Node* First() const { return root ? Leftmost(root) : nullptr; }

    // The in-order successor: the leftmost node of the right subtree, or the
    // first ancestor reached by climbing out of a left subtree.
    static const Node* Next(const Node* node)
    {
        if (node->right)
            return Leftmost(node->right);
        const Node* child = node;
        const Node* up = node->parent;
        while (up && child == up->right) {
            child = up;
            up = up->parent;
        }
        return up;
    }

    // Removes every entry.
    void Clear()
    {
        DeleteNodeTree(root);
        root = nullptr;
    }

protected:
    template <class Lookup>
    Node* Find(const Lookup& key) const
    {
        Node* node = root;
        while (node) {
            auto order = node->key <=> key;
            if (order == 0)
                return node;
            node = order < 0 ? node->right : node->left;
        }
        return nullptr;
    }

    // Inserts a new node without looking for an equal key first.
    Node* Add(Key key, Value value)
    {
        // A red leaf holding the entry.
        Node* node = new Node{std::move(key), std::move(value)};

        // Hang it at the first empty place of its search path.
        Node* parent = nullptr;
        Node** place = &root;
        while (*place) {
            parent = *place;
            place = (parent->key <=> node->key) <= 0 ? &parent->right : &parent->left;
        }
        node->parent = parent;
        *place = node;

        // Restore the red-black properties.
        Rebalance(node);
        return node;
    }

    // Unlinks node, rebalances and frees it.
    void DeleteNode(Node* node)
    {
        // The node actually unlinked: the successor when there are two children.
        Node* unlinked = node->left && node->right ? Leftmost(node->right) : node;

        // Its only child takes its place.
        Node* child = unlinked->left ? unlinked->left : unlinked->right;
        Node* childParent = unlinked->parent;
        if (child)
            child->parent = childParent;
        ReplaceChild(childParent, unlinked, child);

        // A black node gone leaves one black short on that path.
        if (unlinked->colour == Node::kBlack)
            DeleteFixup(child, childParent);

        // The successor moves into the removed node's place.
        if (unlinked != node) {
            unlinked->parent = node->parent;
            unlinked->left = node->left;
            unlinked->right = node->right;
            unlinked->colour = node->colour;
            if (unlinked->left)
                unlinked->left->parent = unlinked;
            if (unlinked->right)
                unlinked->right->parent = unlinked;
            ReplaceChild(node->parent, node, unlinked);
        }

        // Free the removed node.
        if (root)
            root->parent = nullptr;
        delete node;
    }

    // The insertion fix-up.
    void Rebalance(Node* node)
    {
        while (node != root && IsRed(node->parent)) {
            Node* parent = node->parent;
            Node* grandparent = parent->parent; // a red parent is never the root
            if (parent == grandparent->left) {
                Node* uncle = grandparent->right;
                if (IsRed(uncle)) {
                    parent->colour = uncle->colour = Node::kBlack;
                    grandparent->colour = Node::kRed;
                    node = grandparent;
                    continue;
                }
                if (node == parent->right) {
                    node = parent;
                    RotateLeft(node);
                    parent = node->parent;
                }
                parent->colour = Node::kBlack;
                grandparent->colour = Node::kRed;
                RotateRight(grandparent);
            } else {
                Node* uncle = grandparent->left;
                if (IsRed(uncle)) {
                    parent->colour = uncle->colour = Node::kBlack;
                    grandparent->colour = Node::kRed;
                    node = grandparent;
                    continue;
                }
                if (node == parent->left) {
                    node = parent;
                    RotateRight(node);
                    parent = node->parent;
                }
                parent->colour = Node::kBlack;
                grandparent->colour = Node::kRed;
                RotateLeft(grandparent);
            }
        }
        root->colour = Node::kBlack;
        root->parent = nullptr;
    }

    void RotateLeft(Node* x)
    {
        if (!x || !x->right)
            return;
        Node* y = x->right;
        x->right = y->left;
        if (y->left)
            y->left->parent = x;
        y->parent = x->parent;
        ReplaceChild(x->parent, x, y);
        y->left = x;
        x->parent = y;
    }

    void RotateRight(Node* x)
    {
        if (!x || !x->left)
            return;
        Node* y = x->left;
        x->left = y->right;
        if (y->right)
            y->right->parent = x;
        y->parent = x->parent;
        ReplaceChild(x->parent, x, y);
        y->right = x;
        x->parent = y;
    }

private:
    static bool IsRed(const Node* node) { return node && node->colour == Node::kRed; }
    static bool IsBlack(const Node* node) { return !IsRed(node); }

    template <class N>
    static N* Leftmost(N* node)
    {
        while (node->left)
            node = node->left;
        return node;
    }

    // Puts replacement where child hung under parent (or at the root).
    void ReplaceChild(Node* parent, const Node* child, Node* replacement)
    {
        if (!parent)
            root = replacement;
        else if (parent->left == child)
            parent->left = replacement;
        else
            parent->right = replacement;
    }

    // The deletion fix-up, from node (possibly an empty place) under parent.
    void DeleteFixup(Node* node, Node* parent)
    {
        while (node != root && IsBlack(node)) {
            if (node == parent->left) {
                Node* sibling = parent->right;
                if (IsRed(sibling)) {
                    sibling->colour = Node::kBlack;
                    parent->colour = Node::kRed;
                    RotateLeft(parent);
                    sibling = parent->right;
                }
                if (IsBlack(sibling->left) && IsBlack(sibling->right)) {
                    sibling->colour = Node::kRed;
                    node = parent;
                    parent = node->parent;
                    continue;
                }
                if (IsBlack(sibling->right)) {
                    sibling->left->colour = Node::kBlack;
                    sibling->colour = Node::kRed;
                    RotateRight(sibling);
                    sibling = parent->right;
                }
                sibling->colour = parent->colour;
                parent->colour = Node::kBlack;
                sibling->right->colour = Node::kBlack;
                RotateLeft(parent);
                node = root;
            } else {
                Node* sibling = parent->left;
                if (IsRed(sibling)) {
                    sibling->colour = Node::kBlack;
                    parent->colour = Node::kRed;
                    RotateRight(parent);
                    sibling = parent->left;
                }
                if (IsBlack(sibling->left) && IsBlack(sibling->right)) {
                    sibling->colour = Node::kRed;
                    node = parent;
                    parent = node->parent;
                    continue;
                }
                if (IsBlack(sibling->left)) {
                    sibling->right->colour = Node::kBlack;
                    sibling->colour = Node::kRed;
                    RotateLeft(sibling);
                    sibling = parent->left;
                }
                sibling->colour = parent->colour;
                parent->colour = Node::kBlack;
                sibling->left->colour = Node::kBlack;
                RotateRight(parent);
                node = root;
            }
        }
        if (node)
            node->colour = Node::kBlack;
    }

    static Node* CopyNodeTree(const Node* from, Node* parent)
    {
        if (!from)
            return nullptr;
        Node* node = new Node{from->key, from->value, from->colour};
        node->parent = parent;
        node->left = CopyNodeTree(from->left, node);
        node->right = CopyNodeTree(from->right, node);
        return node;
    }

    // Frees every node; the balance bounds the depth of the recursion.
    static void DeleteNodeTree(Node* node)
    {
        while (node) {
            DeleteNodeTree(node->left);
            Node* right = node->right;
            delete node;
            node = right; // the right spine iteratively
        }
    }

    Node* root = nullptr;
};
