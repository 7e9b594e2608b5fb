#include "FWTSharedIntList.h"

#include <algorithm>
#include <atomic>

FWTSharedIntList::FWTSharedIntList(int count, int value) { insert(0, count, value); }

size_t FWTSharedIntList::Directory::chunkAt(int i) const {
    return size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
}

void FWTSharedIntList::Directory::recount(size_t from) {
    ends.resize(chunks.size());
    int total = from == 0 ? 0 : ends[from - 1];
    for (size_t k = from; k < chunks.size(); ++k) {
        total += int(chunks[k]->size());
        ends[k] = total;
    }
}

FWTSharedIntList::Directory& FWTSharedIntList::ownDirectory() {
    if (!m_directory)
        m_directory = std::make_shared<Directory>();
    else if (m_directory.use_count() > 1)
        m_directory = std::make_shared<Directory>(*m_directory);
    // A copy dropped on another thread must be seen as gone before this one writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return *m_directory;
}

FWTSharedIntList::Chunk& FWTSharedIntList::ownChunk(Directory& directory, size_t k, size_t growth) {
    ChunkPtr& chunk = directory.chunks[k];
    if (chunk.use_count() > 1) {
        // The copy is made with room for what the edit adds: growing an exact copy would double
        // its capacity, and every undo point that later shares it would keep the spare half.
        auto copy = std::make_shared<Chunk>();
        copy->reserve(chunk->size() + growth);
        copy->assign(chunk->begin(), chunk->end());
        chunk = std::move(copy);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    return *chunk;
}

void FWTSharedIntList::rebalance(Directory& directory, size_t k) {
    if (k >= directory.chunks.size())
        return;
    if (int(directory.chunks[k]->size()) > 2 * chunkSize) {
        const Chunk whole = std::move(*directory.chunks[k]);
        std::vector<ChunkPtr> pieces;
        for (size_t at = 0; at < whole.size(); at += chunkSize) {
            const size_t end = std::min(whole.size(), at + chunkSize);
            pieces.push_back(
                std::make_shared<Chunk>(whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(end)));
        }
        directory.chunks.erase(directory.chunks.begin() + std::ptrdiff_t(k));
        directory.chunks.insert(directory.chunks.begin() + std::ptrdiff_t(k), pieces.begin(), pieces.end());
    } else if (directory.chunks[k]->empty()) {
        directory.chunks.erase(directory.chunks.begin() + std::ptrdiff_t(k));
    } else if (int(directory.chunks[k]->size()) < chunkSize / 4) {
        // A small chunk joins a neighbour when the two fit in one.
        size_t into = k;
        if (k + 1 < directory.chunks.size()
            && int(directory.chunks[k + 1]->size() + directory.chunks[k]->size()) <= chunkSize)
            into = k + 1;
        else if (k > 0 && int(directory.chunks[k - 1]->size() + directory.chunks[k]->size()) <= chunkSize)
            into = k - 1;
        if (into != k) {
            const size_t first = std::min(k, into);
            Chunk joined = *directory.chunks[first];
            joined.insert(joined.end(), directory.chunks[first + 1]->begin(), directory.chunks[first + 1]->end());
            directory.chunks[first] = std::make_shared<Chunk>(std::move(joined));
            directory.chunks.erase(directory.chunks.begin() + std::ptrdiff_t(first + 1));
        }
    }
    directory.recount(0);
}

int FWTSharedIntList::at(int i) const {
    const size_t k = m_directory->chunkAt(i);
    return (*m_directory->chunks[k])[size_t(i - m_directory->start(k))];
}

void FWTSharedIntList::set(int i, int value) {
    if (at(i) == value)
        return;
    Directory& directory = ownDirectory();
    const size_t k = directory.chunkAt(i);
    ownChunk(directory, k)[size_t(i - directory.start(k))] = value;
}

void FWTSharedIntList::insert(int at, int count, int value) {
    if (count <= 0)
        return;
    insert(at, std::vector<int>(size_t(count), value));
}

void FWTSharedIntList::insert(int at, const std::vector<int>& values) {
    if (values.empty() || at < 0 || at > size())
        return;
    Directory& directory = ownDirectory();
    if (directory.chunks.empty()) {
        directory.chunks.push_back(std::make_shared<Chunk>());
        directory.recount(0);
    }
    // At the very end the values join the last chunk.
    const size_t k = at == directory.size() ? directory.chunks.size() - 1 : directory.chunkAt(at);
    Chunk& chunk = ownChunk(directory, k, values.size());
    chunk.insert(chunk.begin() + (at - directory.start(k)), values.begin(), values.end());
    rebalance(directory, k);
}

void FWTSharedIntList::erase(int at, int count) {
    if (at < 0 || at >= size() || count <= 0)
        return;
    count = std::min(count, size() - at);
    Directory& directory = ownDirectory();
    while (count > 0) {
        const size_t k = directory.chunkAt(at);
        const int offset = at - directory.start(k);
        const int length = int(directory.chunks[k]->size());
        const int n = std::min(count, length - offset);
        if (n == length) {
            // A whole chunk goes without being copied.
            directory.chunks.erase(directory.chunks.begin() + std::ptrdiff_t(k));
            directory.recount(k);
        } else {
            Chunk& chunk = ownChunk(directory, k);
            chunk.erase(chunk.begin() + offset, chunk.begin() + offset + n);
            rebalance(directory, k);
        }
        count -= n;
    }
    if (directory.chunks.empty())
        m_directory.reset();
}

int FWTSharedIntList::takeFirst() {
    if (isEmpty())
        return -1;
    const int first = at(0);
    erase(0, 1);
    return first;
}

int FWTSharedIntList::indexOf(int value) const {
    if (!m_directory)
        return -1;
    for (size_t k = 0; k < m_directory->chunks.size(); ++k) {
        const Chunk& chunk = *m_directory->chunks[k];
        const auto it = std::find(chunk.begin(), chunk.end(), value);
        if (it != chunk.end())
            return m_directory->start(k) + int(it - chunk.begin());
    }
    return -1;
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
    for (int i = std::max(0, at); i < end;) {
        const size_t k = m_directory->chunkAt(i);
        const Chunk& chunk = *m_directory->chunks[k];
        const int offset = i - m_directory->start(k);
        const int n = std::min(end - i, int(chunk.size()) - offset);
        values.insert(values.end(), chunk.begin() + offset, chunk.begin() + offset + n);
        i += n;
    }
    return values;
}

bool FWTSharedIntList::operator==(const FWTSharedIntList& other) const {
    return sharesStorageWith(other) || (size() == other.size() && toVector() == other.toVector());
}
