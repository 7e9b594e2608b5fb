/*
 * Converts between movie and media time and implements the persistent treap behind EditList. Nodes
 * are immutable and are only made through make(), which recomputes each subtree's duration and
 * edit count. As a result, merge() and split() copy just the nodes along their path and share the
 * rest. Every editing operation is a split at movie times followed by merges; fromEdits() builds a
 * whole tree in linear time, and the queries walk it using the subtree totals.
 */
#include "EditList.h"

#include <atomic>
#include <utility>

namespace moviekit {

using Node = EditList::Node;
using NodePtr = EditList::NodePtr;

TimeValue mediaUnitsForMovieUnits(TimeValue movieUnits, Fixed rate, const EditScales& s) {
    if (s.movieScale <= 0) {
        return 0;
    }
    // 128-bit products keep movieUnits × mediaScale × rate from overflowing: 600 movie units at
    // scales 600/44100 give 44100 at rate 1.0 and 22050 at rate 0.5.
    const __int128 num = __int128(movieUnits) * s.mediaScale * rate;
    const __int128 den = __int128(s.movieScale) * FixedOne;
    return TimeValue(num / den);
}

TimeValue movieUnitsForMediaUnits(TimeValue mediaUnits, Fixed rate, const EditScales& s) {
    if (s.mediaScale <= 0 || rate == 0) {
        return 0;
    }
    const __int128 num = __int128(mediaUnits) * s.movieScale * FixedOne;
    __int128 den = __int128(s.mediaScale) * (rate < 0 ? -rate : rate);
    // Adding half the divisor rounds halves up for positive values, and the rate's sign is
    // ignored: 1 media unit at media scale 2, movie scale 3 and rate 1.0 gives 1.5, returned as 2.
    return TimeValue((num + den / 2) / den);
}

namespace {

// Random priorities keep the treap balanced in expectation whatever the edit pattern.
uint64_t nextPriority() {
    // The atomic counter gives each call, from any thread, a distinct input; the shifts and
    // multiplies spread its bits across the result.
    static std::atomic<uint64_t> counter{0x9e3779b97f4a7c15ull};
    uint64_t z = counter.fetch_add(0x9e3779b97f4a7c15ull, std::memory_order_relaxed);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

TimeValue totalOf(const NodePtr& n) { return n ? n->total : 0; }
size_t countOf(const NodePtr& n) { return n ? n->count : 0; }

NodePtr make(const Edit& edit, uint64_t priority, NodePtr left, NodePtr right) {
    auto n = std::make_shared<Node>();
    n->edit = edit;
    n->priority = priority;
    // Totals are recomputed from the children here, so every node carries correct aggregates for
    // split() and find().
    n->total = totalOf(left) + edit.duration + totalOf(right);
    n->count = countOf(left) + 1 + countOf(right);
    n->left = std::move(left);
    n->right = std::move(right);
    return n;
}

NodePtr leaf(const Edit& edit) { return make(edit, nextPriority(), nullptr, nullptr); }

NodePtr merge(const NodePtr& a, const NodePtr& b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    // The higher priority becomes the root, which keeps a max-heap on priority; every node of a
    // still precedes every node of b.
    if (a->priority > b->priority) {
        return make(a->edit, a->priority, a->left, merge(a->right, b));
    }
    return make(b->edit, b->priority, merge(a, b->left), b->right);
}

// Splits an edit `offset` movie units into it.
std::pair<Edit, Edit> splitEdit(const Edit& e, TimeValue offset, const EditScales& scales) {
    Edit first = e;
    Edit second = e;
    first.duration = offset;
    second.duration = e.duration - offset;
    if (!e.isEmpty()) {
        // A 600-unit edit at media time 1000, rate 1.0 and equal scales, split at 200, gives {200
        // at 1000} and {400 at 1200}; an empty edit keeps -1 in both halves.
        second.mediaTime = e.mediaTime + mediaUnitsForMovieUnits(offset, e.rate, scales);
        if (second.mediaTime < 0) {
            second.mediaTime = 0; // a negative rate walking back past media time 0
        }
    }
    return {first, second};
}

// Everything before movie time t goes left, the rest right.
std::pair<NodePtr, NodePtr> split(const NodePtr& n, TimeValue t, const EditScales& scales) {
    if (!n) {
        return {nullptr, nullptr};
    }
    // Whole subtrees that lie on one side are returned as they are, without copying.
    if (t <= 0) {
        return {nullptr, n};
    }
    if (t >= n->total) {
        return {n, nullptr};
    }
    const TimeValue leftTotal = totalOf(n->left);
    // A boundary exactly at the end of the left subtree also takes this branch, leaving this node
    // entirely on the right.
    if (t <= leftTotal) {
        auto [a, b] = split(n->left, t, scales);
        return {a, make(n->edit, n->priority, b, n->right)};
    }
    const TimeValue inNode = t - leftTotal;
    if (inNode >= n->edit.duration) {
        auto [a, b] = split(n->right, inNode - n->edit.duration, scales);
        return {make(n->edit, n->priority, n->left, a), b};
    }
    // Here 0 < inNode < duration, so both halves have positive duration; they become fresh leaves
    // merged back with the node's subtrees.
    auto [first, second] = splitEdit(n->edit, inNode, scales);
    return {merge(n->left, leaf(first)), merge(leaf(second), n->right)};
}

} // namespace

EditList EditList::fromEdits(const std::vector<Edit>& edits) {
    // Cartesian-tree construction over random priorities: linear time, no path copies.
    struct Building {
        Edit edit;
        uint64_t priority;
        int left = -1;
        int right = -1;
    };
    std::vector<Building> nodes;
    nodes.reserve(edits.size());
    std::vector<int> stack;
    for (const Edit& e : edits) {
        // Edits of zero or negative duration are dropped, so the tree never holds them.
        if (e.duration <= 0) {
            continue;
        }
        const int index = int(nodes.size());
        nodes.push_back({e, nextPriority()});
        int last = -1;
        // The stack holds the right spine in falling priority. Nodes of lower priority popped here
        // become the new node's left subtree, and the new node becomes the right child of whatever
        // remains on top.
        while (!stack.empty() && nodes[size_t(stack.back())].priority < nodes[size_t(index)].priority) {
            last = stack.back();
            stack.pop_back();
        }
        nodes[size_t(index)].left = last;
        if (!stack.empty()) {
            nodes[size_t(stack.back())].right = index;
        }
        stack.push_back(index);
    }
    if (nodes.empty()) {
        return {};
    }
    // Freeze bottom-up: a node is made after both of its children.
    std::vector<NodePtr> made(nodes.size());
    // The bottom of the stack has the highest priority, so it is the root.
    std::vector<std::pair<int, bool>> work{{stack.front(), false}};
    while (!work.empty()) {
        auto [i, childrenDone] = work.back();
        work.pop_back();
        const Building& b = nodes[size_t(i)];
        if (!childrenDone) {
            // The node is pushed again beneath its children, so it is popped a second time only
            // after both are made.
            work.push_back({i, true});
            if (b.left >= 0) {
                work.push_back({b.left, false});
            }
            if (b.right >= 0) {
                work.push_back({b.right, false});
            }
            continue;
        }
        made[size_t(i)] = make(b.edit, b.priority, b.left >= 0 ? made[size_t(b.left)] : nullptr,
                               b.right >= 0 ? made[size_t(b.right)] : nullptr);
        if (b.left >= 0) {
            // Clearing the child's slot leaves the parent as its only owner.
            made[size_t(b.left)].reset();
        }
        if (b.right >= 0) {
            made[size_t(b.right)].reset();
        }
    }
    return EditList(made[size_t(stack.front())]);
}

TimeValue EditList::duration() const { return totalOf(m_root); }

size_t EditList::count() const { return countOf(m_root); }

void EditList::collect(std::vector<const Node*>& out) const {
    out.reserve(count());
    std::vector<const Node*> stack;
    const Node* n = m_root.get();
    // Iterative in-order walk: descend left, emit the node, then go right, which yields the edits
    // in play order.
    while (n || !stack.empty()) {
        while (n) {
            stack.push_back(n);
            n = n->left.get();
        }
        n = stack.back();
        stack.pop_back();
        out.push_back(n);
        n = n->right.get();
    }
}

std::vector<Edit> EditList::edits() const {
    std::vector<Edit> out;
    out.reserve(count());
    forEach([&](const Edit& e, TimeValue) { out.push_back(e); });
    return out;
}

std::vector<Edit> EditList::normalized(const EditScales& scales) const {
    std::vector<Edit> out;
    forEach([&](const Edit& e, TimeValue) {
        if (!out.empty()) {
            Edit& last = out.back();
            if (last.isEmpty() && e.isEmpty()) {
                last.duration += e.duration;
                return;
            }
            // An edit continues the last one when both play forward at the same rate and its media
            // starts where the last one's ends. At equal scales and rate 1.0, {600 at 0} followed
            // by {300 at 600} becomes {900 at 0}.
            if (!last.isEmpty() && !e.isEmpty() && last.rate == e.rate && last.rate > 0
                && last.mediaTime + mediaUnitsForMovieUnits(last.duration, last.rate, scales) == e.mediaTime) {
                last.duration += e.duration;
                return;
            }
        }
        out.push_back(e);
    });
    return out;
}

bool EditList::find(TimeValue t, Edit* edit, TimeValue* editStart) const {
    const Node* n = m_root.get();
    if (!n || t < 0 || t >= n->total) {
        return false;
    }
    TimeValue base = 0;
    while (n) {
        const TimeValue leftTotal = totalOf(n->left);
        // base is the movie time where the current subtree starts. With edits of 100 and 200 and t
        // = 150, the walk passes the first edit and stops in the second with start 100.
        if (t < base + leftTotal) {
            n = n->left.get();
            continue;
        }
        const TimeValue start = base + leftTotal;
        if (t < start + n->edit.duration) {
            if (edit) {
                *edit = n->edit;
            }
            if (editStart) {
                *editStart = start;
            }
            return true;
        }
        base = start + n->edit.duration;
        n = n->right.get();
    }
    return false;
}

EditList EditList::inserted(TimeValue at, const EditList& other, const EditScales& scales) const {
    // split() clamps at: an at of 0 or less prepends other, and an at of duration or more appends
    // it.
    auto [a, b] = split(m_root, at, scales);
    return EditList(merge(merge(a, other.m_root), b));
}

EditList EditList::removed(TimeValue start, TimeValue length, const EditScales& scales) const {
    if (length <= 0) {
        return *this;
    }
    auto [a, rest] = split(m_root, start, scales);
    // length is measured from start, because rest begins at start.
    auto [middle, b] = split(rest, length, scales);
    (void)middle;
    return EditList(merge(a, b));
}

EditList EditList::slice(TimeValue start, TimeValue length, const EditScales& scales) const {
    if (length <= 0) {
        return {};
    }
    auto [a, rest] = split(m_root, start, scales);
    (void)a;
    auto [middle, b] = split(rest, length, scales);
    (void)b;
    return EditList(middle);
}

EditList EditList::appended(const Edit& edit) const {
    // Zero or negative durations are ignored, as in fromEdits().
    if (edit.duration <= 0) {
        return *this;
    }
    return EditList(merge(m_root, leaf(edit)));
}

EditList EditList::concatenated(const EditList& other) const { return EditList(merge(m_root, other.m_root)); }

} // namespace moviekit
