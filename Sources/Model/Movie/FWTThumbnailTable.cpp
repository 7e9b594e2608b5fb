/*
 * Maps thumbnail indexes through an index table into an append-only image store, and queues render
 * requests with a pending set mirroring the request list for quick membership tests. Reshaping
 * edits bump the generation and additions to the request list bump requestsAdded; while grouping,
 * scheduled indexes go to a side list instead of the request list.
 */
#include "FWTThumbnailTable.h"

#include "DXImage.h"

#include <algorithm>

int FWTThumbnailTable::appendImage(Image image) {
    m_images.push_back(std::move(image));
    return int(m_images.size()) - 1;
}

int FWTThumbnailTable::entryAt(int index) const {
    if (index < 0 || index >= m_entries.size())
        return -1;
    return m_entries.at(index);
}

FWTThumbnailTable::Image FWTThumbnailTable::imageAt(int index) const {
    const int position = entryAt(index);
    // Catches the -1 of a missing entry as well as a position outside the store.
    if (position < 0 || position >= int(m_images.size()))
        return nullptr;
    return m_images[size_t(position)];
}

void FWTThumbnailTable::setEntry(int index, int position) {
    // Position -1 is accepted, so an entry can be marked missing again.
    if (index < 0 || index >= m_entries.size() || position < -1 || position >= int(m_images.size()))
        return;
    m_entries.set(index, position);
}

void FWTThumbnailTable::extendTo(int index) {
    if (index >= m_entries.size())
        m_entries.insert(m_entries.size(), index + 1 - m_entries.size(), -1);
}

// --- requests ---

void FWTThumbnailTable::eraseRequest(int index) {
    // The pending set decides: an index not in it is taken as absent from the list, and the linear
    // search is skipped.
    if (!m_pending.erase(index))
        return;
    const int at = m_requests.indexOf(index);
    if (at >= 0)
        m_requests.erase(at, 1);
}

void FWTThumbnailTable::schedule(int index) {
    if (index < 0)
        return;
    // Example: 7 already queued leaves its place and goes to the head; while grouping it is only
    // removed, joins the grouped list once, and requestsAdded stays.
    const bool pending = isPending(index);
    if (pending)
        eraseRequest(index);
    if (m_grouping) {
        if (std::find(m_grouped.begin(), m_grouped.end(), index) == m_grouped.end())
            m_grouped.push_back(index);
        return;
    }
    if (pending)
        m_requests.prepend(index);
    else
        m_requests.append(index);
    m_pending.insert(index);
    ++m_requestsAdded;
}

int FWTThumbnailTable::takeNextRequest() {
    const int index = m_requests.takeFirst();
    if (index != -1)
        m_pending.erase(index);
    return index;
}

void FWTThumbnailTable::requeue(int index) {
    if (index < 0 || isPending(index))
        return;
    m_requests.append(index);
    m_pending.insert(index);
    ++m_requestsAdded;
}

void FWTThumbnailTable::beginGrouping() {
    m_grouped.clear();
    m_grouping = true;
}

void FWTThumbnailTable::endGrouping() {
    m_grouping = false;
    // Walking backwards while prepending leaves the first collected index at the head: collected
    // 4, 9 give 4, 9, then the earlier requests.
    for (auto it = m_grouped.rbegin(); it != m_grouped.rend(); ++it) {
        eraseRequest(*it);
        m_requests.prepend(*it);
        m_pending.insert(*it);
        ++m_requestsAdded;
    }
    m_grouped.clear();
}

void FWTThumbnailTable::shiftRequests(int from, int by) {
    // Requests below `from` (all of them when frames are added at the end) keep their chunks.
    if (m_requests.transformValues([=](int r) { return r >= from ? r + by : r; }))
        rebuildPending();
    for (int& r : m_grouped)
        if (r >= from)
            r += by;
}

void FWTThumbnailTable::dropRequests(int start, int end) {
    const auto inside = [&](int r) { return r >= start && r < end; };
    if (m_requests.removeIf(inside) > 0)
        rebuildPending();
    m_grouped.erase(std::remove_if(m_grouped.begin(), m_grouped.end(), inside), m_grouped.end());
}

void FWTThumbnailTable::rebuildPending() {
    m_pending.clear();
    m_requests.forEach([this](int r) { m_pending.insert(r); });
}

// --- upkeep ---

void FWTThumbnailTable::resetEntries(int count) {
    ++m_generation;
    m_entries = FWTSharedIntList(std::max(0, count), -1);
    // A negative count gives an empty table and schedules nothing.
    for (int i = 0; i < count; ++i)
        schedule(i);
}

void FWTThumbnailTable::scheduleRange(int start, int count) {
    // The frames changed in place: their pictures are redrawn.
    ++m_generation;
    // A negative start is clipped: start -2, count 5 schedules 0 to 2.
    for (int i = std::max(0, start); i < start + count; ++i)
        schedule(i);
}

void FWTThumbnailTable::insertEntries(int start, int count) {
    if (start < 0 || count <= 0)
        return;
    ++m_generation;
    // A table that was never filled this far first grows to the insertion point.
    if (start > m_entries.size())
        extendTo(start - 1);
    m_entries.insert(start, count, -1);
    shiftRequests(start, count);
    for (int i = start; i < start + count; ++i)
        schedule(i);
}

void FWTThumbnailTable::removeEntries(int start, int count) {
    if (start < 0 || start >= m_entries.size() || count <= 0)
        return;
    ++m_generation;
    // Example: 10 entries, start 8, count 5 removes only 8 and 9; requests 8 and 9 drop and those
    // from 10 move down by 2.
    count = std::min(count, m_entries.size() - start);
    m_entries.erase(start, count);
    dropRequests(start, start + count);
    shiftRequests(start + count, -count);
}

void FWTThumbnailTable::moveEntries(int first, int last, int point, bool duplicating) {
    // first and last count from 1; frames 2 to 3 moved to point 5 leave positions 1 and 2 and go
    // back in at 3. Requests are not touched.
    if (first < 1 || last < first || point < 0)
        return;
    ++m_generation;
    const int count = last - first + 1;
    extendTo(std::max(last, point) - 1);
    const std::vector<int> moved = m_entries.slice(first - 1, count);
    int at = point;
    if (!duplicating) {
        m_entries.erase(first - 1, count);
        if (point > first)
            at = point - count;
    }
    at = std::clamp(at, 0, m_entries.size());
    m_entries.insert(at, moved);
}

void FWTThumbnailTable::clear() {
    ++m_generation;
    m_entries.clear();
    m_requests.clear();
    m_pending.clear();
    m_grouped.clear();
}

// --- undo ---

void FWTThumbnailTable::restore(const FWTSharedIntList& indexTable, const FWTSharedIntList& requests) {
    ++m_generation;
    m_entries = indexTable;
    m_requests = requests;
    // The pending set is derived from the restored list, not taken from the snapshot.
    rebuildPending();
    ++m_requestsAdded;
}
