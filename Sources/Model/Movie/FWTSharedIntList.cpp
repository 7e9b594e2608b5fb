/*
 * Keeps the integers in a copy-on-write tree: leaves of values under branches whose running totals
 * locate a position by binary search. Every edit descends from the root, calling own() on each
 * node it will change so shared nodes are copied first, then tidy() on the way back up to drop,
 * split and join children and recount, and settleRoot() last to keep the root single and within
 * width. Reads walk the same path without copying.
 */
#include "FWTSharedIntList.h"

#include <algorithm>
#include <atomic>

namespace {

// A new leaf holding the values, or a new branch holding the children.
template <typename Node, typename It>
std::shared_ptr<Node> leafOf(It first, It last) {
    auto node = std::make_shared<Node>();
    node->values.assign(first, last);
    return node;
}

template <typename Node, typename It>
std::shared_ptr<Node> branchOf(It first, It last) {
    auto node = std::make_shared<Node>();
    node->leaf = false;
    node->children.assign(first, last);
    node->recount();
    return node;
}

} // namespace

FWTSharedIntList::FWTSharedIntList(int count, int value) { insert(0, count, value); }

size_t FWTSharedIntList::Node::childAt(int i) const {
    // The first child whose running total exceeds i: with ends 32, 64, 96, i = 31 gives child 0
    // and i = 32 gives child 1.
    return size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
}

void FWTSharedIntList::Node::recount() {
    // Sized exactly: an undo point that keeps this branch keeps no spare room.
    if (ends.size() != children.size())
        std::vector<int>(children.size()).swap(ends);
    int total = 0;
    for (size_t k = 0; k < children.size(); ++k) {
        total += children[k]->size();
        ends[k] = total;
    }
}

FWTSharedIntList::Node& FWTSharedIntList::own(NodePtr& node, size_t growth) {
    // An unshared node is edited in place. A copied branch shares its children, so their use
    // counts rise and the edit copies them in turn as it descends.
    if (node.use_count() > 1) {
        // A leaf is copied with room for what the edit adds: growing an exact copy would double
        // its capacity, and every undo point that later shares it would keep the spare half.
        auto copy = std::make_shared<Node>();
        copy->leaf = node->leaf;
        if (node->leaf) {
            copy->values.reserve(node->values.size() + growth);
            copy->values.assign(node->values.begin(), node->values.end());
        } else {
            copy->children = node->children;
            copy->ends = node->ends;
        }
        node = std::move(copy);
    }
    // A copy dropped on another thread must be seen as gone before this one writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *node;
}

void FWTSharedIntList::tidy(Node& parent) {
    const auto first = std::find_if(parent.children.begin(), parent.children.end(),
                                    [](const NodePtr& child) { return child && child->width() > 0; });
    if (first == parent.children.end()) {
        parent.children.clear();
        parent.recount();
        return;
    }
    // Children are all as deep, so the first live one shows whether leaf or branch bounds apply.
    const size_t base = (*first)->leaf ? leafSize : branchSize;
    bool changed = false;
    std::vector<NodePtr> kept;
    kept.reserve(parent.children.size() + 1);
    for (const NodePtr& child : parent.children) {
        const size_t width = child ? child->width() : 0;
        // Null children come from eraseFrom(), which drops whole children by resetting them.
        if (width == 0) {
            changed = true;
        } else if (width > 2 * base) {
            // Split evenly into pieces of base … 2 × base.
            const size_t pieces = width / base;
            for (size_t p = 0; p < pieces; ++p) {
                const auto from = std::ptrdiff_t(width * p / pieces), to = std::ptrdiff_t(width * (p + 1) / pieces);
                if (child->leaf)
                    kept.push_back(leafOf<Node>(child->values.begin() + from, child->values.begin() + to));
                else
                    kept.push_back(branchOf<Node>(child->children.begin() + from, child->children.begin() + to));
            }
            changed = true;
        } else if (!kept.empty() && (width < base / 2 || kept.back()->width() < base / 2)
                   && kept.back()->width() + width <= 2 * base) {
            // Joining makes a new node rather than growing kept.back(), which may still be shared
            // with another list. Example: 40 values then 10 give one leaf of 50.
            const Node& left = *kept.back();
            if (left.leaf) {
                std::vector<int> values(left.values);
                values.insert(values.end(), child->values.begin(), child->values.end());
                kept.back() = leafOf<Node>(values.begin(), values.end());
            } else {
                std::vector<NodePtr> children(left.children);
                children.insert(children.end(), child->children.begin(), child->children.end());
                kept.back() = branchOf<Node>(children.begin(), children.end());
            }
            changed = true;
        } else {
            kept.push_back(child);
        }
    }
    if (changed)
        parent.children = std::vector<NodePtr>(kept.begin(), kept.end());
    parent.recount();
}

void FWTSharedIntList::settleRoot() {
    if (!m_root)
        return;
    // Too wide a root goes under a new one that splits it.
    while (m_root->width() > 2 * (m_root->leaf ? leafSize : branchSize)) {
        auto above = std::make_shared<Node>();
        above->leaf = false;
        above->children.push_back(std::move(m_root));
        tidy(*above);
        m_root = std::move(above);
    }
    while (!m_root->leaf && m_root->children.size() == 1) {
        // The child is copied out first, since assigning m_root frees the node that holds it.
        NodePtr only = m_root->children.front();
        m_root = std::move(only);
    }
    // Reset so an empty list has a null root: size() answers 0 and two empty lists compare as
    // sharing storage.
    if (m_root->width() == 0)
        m_root.reset();
}

int FWTSharedIntList::at(int i) const {
    // No bounds check: callers keep 0 ≤ i < size(), which also means the root is not null.
    const Node* node = m_root.get();
    while (!node->leaf) {
        const size_t k = node->childAt(i);
        i -= node->start(k);
        node = node->children[k].get();
    }
    return node->values[size_t(i)];
}

void FWTSharedIntList::set(int i, int value) {
    if (at(i) == value)
        return;
    NodePtr* node = &m_root;
    for (;;) {
        // Every node on the path to the leaf is made this list's own; sizes do not change, so no
        // totals need counting again.
        Node& owned = own(*node);
        if (owned.leaf) {
            owned.values[size_t(i)] = value;
            return;
        }
        const size_t k = owned.childAt(i);
        i -= owned.start(k);
        node = &owned.children[k];
    }
}

void FWTSharedIntList::insert(int at, int count, int value) {
    if (count <= 0)
        return;
    insert(at, std::vector<int>(size_t(count), value));
}

void FWTSharedIntList::insertInto(NodePtr& node, int at, const std::vector<int>& values) {
    Node& owned = own(node, values.size());
    if (owned.leaf) {
        // A leaf may grow past 2 × leafSize here; the parent's tidy(), or settleRoot() for a leaf
        // root, splits it.
        owned.values.insert(owned.values.begin() + at, values.begin(), values.end());
        return;
    }
    // At the very end the values join the last child.
    const size_t k = at == owned.size() ? owned.children.size() - 1 : owned.childAt(at);
    insertInto(owned.children[k], at - owned.start(k), values);
    tidy(owned);
}

void FWTSharedIntList::insert(int at, const std::vector<int>& values) {
    if (values.empty() || at < 0 || at > size())
        return;
    if (!m_root)
        m_root = std::make_shared<Node>();
    insertInto(m_root, at, values);
    settleRoot();
}

void FWTSharedIntList::eraseFrom(NodePtr& node, int at, int count) {
    Node& owned = own(node);
    if (owned.leaf) {
        owned.values.erase(owned.values.begin() + at, owned.values.begin() + at + count);
        return;
    }
    // The counts stay as they were until tidy(), so positions keep their meaning meanwhile.
    const int end = at + count;
    // Example: ends 32, 64, 96, erasing 40 from 30: child 0 loses 30…31, child 1 goes whole, child
    // 2 loses its first 6.
    for (size_t k = owned.childAt(at); k < owned.children.size() && owned.start(k) < end; ++k) {
        const int start = owned.start(k), from = std::max(at, start), to = std::min(end, owned.ends[k]);
        if (from == start && to == owned.ends[k])
            owned.children[k].reset(); // a whole child goes without being copied
        else
            eraseFrom(owned.children[k], from - start, to - from);
    }
    tidy(owned);
}

void FWTSharedIntList::erase(int at, int count) {
    if (at < 0 || at >= size() || count <= 0)
        return;
    eraseFrom(m_root, at, std::min(count, size() - at));
    settleRoot();
}

int FWTSharedIntList::takeFirst() {
    if (isEmpty())
        return -1;
    const int first = at(0);
    erase(0, 1);
    return first;
}

int FWTSharedIntList::indexOf(int value) const {
    // Leaf by leaf, stopping at the first hit.
    int position = 0;
    // position carries over from leaf to leaf, so a hit adds its offset to the values passed
    // before it; the lambda takes itself as a parameter to recurse.
    const auto find = [&](const auto& self, const Node& node) -> int {
        if (node.leaf) {
            const auto it = std::find(node.values.begin(), node.values.end(), value);
            if (it != node.values.end())
                return position + int(it - node.values.begin());
            position += int(node.values.size());
            return -1;
        }
        for (const NodePtr& child : node.children)
            if (const int found = self(self, *child); found >= 0)
                return found;
        return -1;
    };
    return m_root ? find(find, *m_root) : -1;
}

std::vector<int> FWTSharedIntList::toVector() const {
    std::vector<int> values;
    values.reserve(size_t(size()));
    forEach([&](int v) { values.push_back(v); });
    return values;
}

std::vector<int> FWTSharedIntList::slice(int at, int count) const {
    std::vector<int> values;
    const int end = std::min(size(), at + std::max(0, count));
    // A negative at starts from 0 and count is clipped to the end.
    for (int i = std::max(0, at); i < end;) {
        // Down to the leaf holding i, then the rest of that leaf.
        const Node* node = m_root.get();
        int offset = i;
        while (!node->leaf) {
            const size_t k = node->childAt(offset);
            offset -= node->start(k);
            node = node->children[k].get();
        }
        // n is the rest of this leaf or of the slice, whichever is shorter; each round descends
        // from the root again.
        const int n = std::min(end - i, int(node->values.size()) - offset);
        values.insert(values.end(), node->values.begin() + offset, node->values.begin() + offset + n);
        i += n;
    }
    return values;
}

bool FWTSharedIntList::operator==(const FWTSharedIntList& other) const {
    // The shared-root test answers at once for untouched copies and for two empty lists; otherwise
    // values are compared one by one.
    return sharesStorageWith(other) || (size() == other.size() && toVector() == other.toVector());
}
