#pragma once
// A sequence of integers whose copies share their storage. The values sit in small leaves under
// a balanced tree of small branches; copies share all of it, and an edit copies only the leaf it
// changes and the branches on the way down to it, never the whole sequence. Keeping a copy for
// later (an undo point) therefore costs one pointer, and what a later edit makes the copy keep
// alone is a few hundred bytes per tree level: ten times as many values add about one level.
//
// One owner edits a list at a time; copies held elsewhere never change.
#include <QMetaType>

#include <algorithm>
#include <memory>
#include <vector>

class FWTSharedIntList {
public:
    FWTSharedIntList() = default;
    FWTSharedIntList(int count, int value);

    int size() const { return m_root ? m_root->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    // 0 ≤ i < size().
    int at(int i) const;
    // Changes nothing when the value is already there (so a shared leaf stays shared).
    void set(int i, int value);
    // `count` copies of value before position `at` (0 … size()).
    void insert(int at, int count, int value);
    void insert(int at, const std::vector<int>& values);
    // Values at … at + count − 1, clipped to the list.
    void erase(int at, int count);
    void append(int value) { insert(size(), 1, value); }
    void prepend(int value) { insert(0, 1, value); }
    // Removes and answers the first value; -1 when empty.
    int takeFirst();
    void clear() { m_root.reset(); }

    // The first position of value, or -1.
    int indexOf(int value) const;
    std::vector<int> toVector() const;
    std::vector<int> slice(int at, int count) const;
    // f(value) for every value in order.
    template <typename F>
    void forEach(F&& f) const;
    // Every value v becomes change(v); answers whether any changed. Leaves where nothing
    // changes stay shared.
    template <typename F>
    bool transformValues(F&& change);
    // Removes every value for which remove(v) holds; answers how many went.
    template <typename F>
    int removeIf(F&& remove);

    // Whether the two share their whole storage: a copy not edited since.
    bool sharesStorageWith(const FWTSharedIntList& other) const { return m_root == other.m_root; }
    bool operator==(const FWTSharedIntList& other) const;

private:
    struct Node;
    using NodePtr = std::shared_ptr<Node>;
    // A leaf holds leafSize … 2 × leafSize values and a branch branchSize … 2 × branchSize
    // children; an edit may leave one smaller, and it joins a neighbour when the two fit in one.
    static constexpr size_t leafSize = 32;
    static constexpr size_t branchSize = 8;

    struct Node {
        bool leaf = true;
        std::vector<int> values;       // a leaf's
        std::vector<NodePtr> children; // a branch's, all as deep
        std::vector<int> ends;         // ends[k]: values under children 0 … k
        int size() const { return leaf ? int(values.size()) : (ends.empty() ? 0 : ends.back()); }
        size_t width() const { return leaf ? values.size() : children.size(); }
        int start(size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
        // The child holding position i (0 ≤ i < size()).
        size_t childAt(int i) const;
        void recount();
    };

    // The node made this list's own before it changes; a leaf copied for an edit has room for
    // the `growth` values the edit adds.
    static Node& own(NodePtr& node, size_t growth = 0);
    // After edits below it: drops the parent's empty children, splits the ones grown too wide
    // and joins small ones to a neighbour, then counts again.
    static void tidy(Node& parent);
    // The root made a single node no wider than a branch may be, or nothing when empty.
    void settleRoot();
    static void insertInto(NodePtr& node, int at, const std::vector<int>& values);
    static void eraseFrom(NodePtr& node, int at, int count);

    template <typename F>
    static void forEachIn(const Node& node, F& f);
    template <typename F>
    static bool changesAny(const Node& node, F& change);
    template <typename F>
    static void transformIn(NodePtr& node, F& change);
    template <typename F>
    static bool matchesAny(const Node& node, F& remove);
    template <typename F>
    static int removeIn(NodePtr& node, F& remove);

    NodePtr m_root;
};

Q_DECLARE_METATYPE(FWTSharedIntList)

template <typename F>
void FWTSharedIntList::forEachIn(const Node& node, F& f) {
    if (node.leaf) {
        for (int v : node.values)
            f(v);
        return;
    }
    for (const NodePtr& child : node.children)
        forEachIn(*child, f);
}

template <typename F>
void FWTSharedIntList::forEach(F&& f) const {
    if (m_root)
        forEachIn(*m_root, f);
}

template <typename F>
bool FWTSharedIntList::changesAny(const Node& node, F& change) {
    if (node.leaf)
        return std::any_of(node.values.begin(), node.values.end(), [&](int v) { return change(v) != v; });
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const NodePtr& child) { return changesAny(*child, change); });
}

template <typename F>
void FWTSharedIntList::transformIn(NodePtr& node, F& change) {
    Node& owned = own(node);
    if (owned.leaf) {
        for (int& v : owned.values)
            v = change(v);
        return;
    }
    for (NodePtr& child : owned.children)
        if (changesAny(*child, change))
            transformIn(child, change);
}

template <typename F>
bool FWTSharedIntList::transformValues(F&& change) {
    // Only the leaves that change, and the branches above them, are copied.
    if (!m_root || !changesAny(*m_root, change))
        return false;
    transformIn(m_root, change);
    return true;
}

template <typename F>
bool FWTSharedIntList::matchesAny(const Node& node, F& remove) {
    if (node.leaf)
        return std::any_of(node.values.begin(), node.values.end(), [&](int v) { return bool(remove(v)); });
    return std::any_of(node.children.begin(), node.children.end(),
                       [&](const NodePtr& child) { return matchesAny(*child, remove); });
}

template <typename F>
int FWTSharedIntList::removeIn(NodePtr& node, F& remove) {
    Node& owned = own(node);
    if (owned.leaf) {
        const size_t before = owned.values.size();
        owned.values.erase(
            std::remove_if(owned.values.begin(), owned.values.end(), [&](int v) { return bool(remove(v)); }),
            owned.values.end());
        return int(before - owned.values.size());
    }
    int removed = 0;
    for (NodePtr& child : owned.children)
        if (matchesAny(*child, remove))
            removed += removeIn(child, remove);
    tidy(owned);
    return removed;
}

template <typename F>
int FWTSharedIntList::removeIf(F&& remove) {
    if (!m_root || !matchesAny(*m_root, remove))
        return 0;
    const int removed = removeIn(m_root, remove);
    settleRoot();
    return removed;
}
