#pragma once
// The bookkeeping of a video track's thumbnails: an append-only store of images, an index
// table from thumbnail index to store position (-1 while missing), the list of pending
// requests (the next one to render first) and the requests collected aside while a drawing
// pass groups them. Thumbnail indexes count from 0.
//
// The index table and the request list are shared lists: an undo point keeps them at the cost
// of a pointer each, however many frames the track has.
//
// No locking here: the owner guards every call with its array lock.
#include "FWTSharedIntList.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class DXImage;

class FWTThumbnailTable {
public:
    using Image = std::shared_ptr<DXImage>;

    // --- the store ---
    int imageCount() const { return int(m_images.size()); }
    // Appends and answers the image's position.
    int appendImage(Image image);

    // --- the index table ---
    int entryCount() const { return m_entries.size(); }
    // The store position of thumbnail `index`; -1 when missing or outside the table.
    int entryAt(int index) const;
    // The stored image of thumbnail `index`, or null.
    Image imageAt(int index) const;
    // Points thumbnail `index` at store position `position`; ignored outside the table or store.
    void setEntry(int index, int position);
    // Missing entries up to and including `index`, none scheduled.
    void extendTo(int index);
    std::vector<int> entries() const { return m_entries.toVector(); }

    // --- requests ---
    std::vector<int> requests() const { return m_requests.toVector(); }
    const std::vector<int>& groupedRequests() const { return m_grouped; }
    bool isPending(int index) const { return m_pending.count(index) != 0; }
    bool hasRequests() const { return !m_requests.isEmpty(); }
    // A new request joins the end (the grouping list while grouping); a repeated one jumps to
    // the head (to the grouping list while grouping) instead of standing twice in the list.
    void schedule(int index);
    // Takes the head of the request list; -1 when there is none.
    int takeNextRequest();
    // A request whose rendering was interrupted goes back to the end, unless it is pending again.
    void requeue(int index);
    bool isGrouping() const { return m_grouping; }
    // Collects requests aside, in a fresh list.
    void beginGrouping();
    // Puts the collected requests, in their order, before all others.
    void endGrouping();

    // --- keeping the table in step with the frames ---
    // Every entry missing for `count` thumbnails, each scheduled.
    void resetEntries(int count);
    // Schedules start … start + count − 1; the entries stay.
    void scheduleRange(int start, int count);
    // `count` missing entries at `start`, scheduled; pending requests at or after start move up.
    void insertEntries(int start, int count);
    // Entries start … start + count − 1 go (cut to the table's end; nothing for a start outside
    // it); their pending requests are dropped, later ones move down.
    void removeEntries(int start, int count);
    // Frames first … last (from 1) moved, or copied, to position `point` (0 … frame count).
    void moveEntries(int first, int last, int point, bool duplicating);
    // No entries and no requests.
    void clear();

    // --- undo ---
    // The index table and the request list as they are now; they share their storage with the
    // table until it changes.
    const FWTSharedIntList& indexTableSnapshot() const { return m_entries; }
    const FWTSharedIntList& requestsSnapshot() const { return m_requests; }
    // Back to the index table and the request list of a snapshot; the store stays (restored
    // entries point into it, and lookups check every position against it).
    void restore(const FWTSharedIntList& indexTable, const FWTSharedIntList& requests);

    // Changes with every edit of the index table that moves or invalidates its entries: a
    // render that started before such an edit must not enter its image.
    uint64_t generation() const { return m_generation; }
    // Changes whenever the request list gains a request (or is restored): the render thread is
    // woken for it.
    uint64_t requestsAdded() const { return m_requestsAdded; }

private:
    void eraseRequest(int index);
    void shiftRequests(int from, int by);
    void dropRequests(int start, int end);
    void rebuildPending();

    std::vector<Image> m_images;
    FWTSharedIntList m_entries;
    FWTSharedIntList m_requests;
    std::unordered_set<int> m_pending; // the members of m_requests
    std::vector<int> m_grouped;
    bool m_grouping = false;
    uint64_t m_generation = 0;
    uint64_t m_requestsAdded = 0;
};
