#pragma once

#include "Edit.h"

#include <memory>
#include <vector>

namespace moviekit {

// A track's edit list as a persistent (immutable, structurally shared) sequence of edits.
//
// Every operation answers a new list and leaves this one untouched; the new list shares all
// but O(log n) nodes with the old one. So keeping a list for later (an edit state, an undo
// point, a clone of the movie) costs one pointer copy, however many edits it holds, and a
// list may be read from several threads at once. Inside it is a treap ordered by position,
// each node knowing the duration and edit count of its subtree.
class EditList {
public:
    EditList() = default;
    static EditList fromEdits(const std::vector<Edit>& edits);

    TimeValue duration() const;
    size_t count() const;
    bool isEmpty() const { return !m_root; }

    std::vector<Edit> edits() const;
    // The edits with neighbours merged where one simply continues the other (contiguous
    // media at the same rate, or two empty segments): what plays is the same, with fewer
    // entries. This is what the file stores.
    std::vector<Edit> normalized(const EditScales& scales) const;

    // The edit that plays at movie time t (0 <= t < duration) and where it starts.
    bool find(TimeValue t, Edit* edit, TimeValue* editStart) const;

    // `other` inserted at time `at` (0 <= at <= duration); an edit spanning `at` is split.
    EditList inserted(TimeValue at, const EditList& other, const EditScales& scales) const;
    // Without the span [start, start + length), clipped to the list.
    EditList removed(TimeValue start, TimeValue length, const EditScales& scales) const;
    // Only the span [start, start + length), clipped to the list.
    EditList slice(TimeValue start, TimeValue length, const EditScales& scales) const;
    EditList appended(const Edit& edit) const;
    EditList concatenated(const EditList& other) const;

    // Calls f(edit, start) for every edit in order.
    template <typename F>
    void forEach(F&& f) const;

    // Two lists with the same root are the same list; cheap equality for edit states.
    bool isSameListAs(const EditList& other) const { return m_root == other.m_root; }

    struct Node;
    using NodePtr = std::shared_ptr<const Node>;

private:
    explicit EditList(NodePtr root) : m_root(std::move(root)) {}
    void collect(std::vector<const Node*>& inOrder) const;

    NodePtr m_root;
};

struct EditList::Node {
    Edit edit;
    TimeValue total = 0; // duration of this subtree
    size_t count = 0;    // edits in this subtree
    uint64_t priority = 0;
    NodePtr left;
    NodePtr right;
};

template <typename F>
void EditList::forEach(F&& f) const {
    std::vector<const Node*> nodes;
    collect(nodes);
    TimeValue start = 0;
    for (const Node* n : nodes) {
        f(n->edit, start);
        start += n->edit.duration;
    }
}

} // namespace moviekit
