#pragma once
// A sequence of integers whose copies share their storage. The values sit in chunks of a few
// hundred, listed in a directory; copies share both, and an edit copies only the directory and
// the chunks it changes, never the whole sequence. Keeping a copy for later (an undo point)
// therefore costs one pointer however long the sequence is, and the copies kept by a long
// series of undo points share all but the few chunks each edit touched.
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

    int size() const { return m_directory ? m_directory->size() : 0; }
    bool isEmpty() const { return size() == 0; }
    // 0 ≤ i < size().
    int at(int i) const;
    // Changes nothing when the value is already there (so a shared chunk stays shared).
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
    void clear() { m_directory.reset(); }

    // The first position of value, or -1.
    int indexOf(int value) const;
    std::vector<int> toVector() const;
    std::vector<int> slice(int at, int count) const;
    // f(value) for every value in order.
    template <typename F>
    void forEach(F&& f) const;
    // Every value v becomes change(v); answers whether any changed. Chunks where nothing
    // changes stay shared.
    template <typename F>
    bool transformValues(F&& change);
    // Removes every value for which remove(v) holds; answers how many went.
    template <typename F>
    int removeIf(F&& remove);

    // Whether the two share their whole storage: a copy not edited since.
    bool sharesStorageWith(const FWTSharedIntList& other) const { return m_directory == other.m_directory; }
    bool operator==(const FWTSharedIntList& other) const;

private:
    using Chunk = std::vector<int>;
    using ChunkPtr = std::shared_ptr<Chunk>;
    // Values go into chunks of about this many; a chunk is split at twice as many.
    static constexpr int chunkSize = 256;

    struct Directory {
        std::vector<ChunkPtr> chunks;
        std::vector<int> ends; // ends[k]: values in chunks 0 … k
        int size() const { return ends.empty() ? 0 : ends.back(); }
        int start(size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
        // The chunk holding position i (0 ≤ i < size()).
        size_t chunkAt(int i) const;
        void recount(size_t from);
    };

    // The directory and chunk k, made this list's own before it changes them; a chunk copied
    // for an edit has room for the `growth` values the edit adds.
    Directory& ownDirectory();
    Chunk& ownChunk(Directory& directory, size_t k, size_t growth = 0);
    // Splits chunk k when it grew past twice the chunk size, and folds a small chunk into its
    // neighbour, so that the directory stays short.
    void rebalance(Directory& directory, size_t k);

    std::shared_ptr<Directory> m_directory;
};

Q_DECLARE_METATYPE(FWTSharedIntList)

template <typename F>
void FWTSharedIntList::forEach(F&& f) const {
    if (!m_directory)
        return;
    for (const ChunkPtr& chunk : m_directory->chunks)
        for (int v : *chunk)
            f(v);
}

template <typename F>
bool FWTSharedIntList::transformValues(F&& change) {
    if (!m_directory)
        return false;
    bool changed = false;
    for (size_t k = 0; k < m_directory->chunks.size(); ++k) {
        const Chunk& shared = *m_directory->chunks[k];
        size_t first = 0;
        while (first < shared.size() && change(shared[first]) == shared[first])
            ++first;
        if (first == shared.size())
            continue;
        Chunk& chunk = ownChunk(ownDirectory(), k);
        for (size_t i = first; i < chunk.size(); ++i)
            chunk[i] = change(chunk[i]);
        changed = true;
    }
    return changed;
}

template <typename F>
int FWTSharedIntList::removeIf(F&& remove) {
    if (!m_directory)
        return 0;
    int removed = 0;
    for (size_t k = 0; k < m_directory->chunks.size();) {
        const Chunk& shared = *m_directory->chunks[k];
        bool any = false;
        for (int v : shared)
            if (remove(v)) {
                any = true;
                break;
            }
        if (!any) {
            ++k;
            continue;
        }
        Directory& directory = ownDirectory();
        Chunk& chunk = ownChunk(directory, k);
        const size_t before = chunk.size();
        chunk.erase(std::remove_if(chunk.begin(), chunk.end(), remove), chunk.end());
        removed += int(before - chunk.size());
        if (chunk.empty()) {
            directory.chunks.erase(directory.chunks.begin() + std::ptrdiff_t(k));
            directory.ends.erase(directory.ends.begin() + std::ptrdiff_t(k));
        } else {
            ++k;
        }
    }
    if (removed > 0) {
        m_directory->recount(0);
        if (m_directory->chunks.empty())
            m_directory.reset();
    }
    return removed;
}
