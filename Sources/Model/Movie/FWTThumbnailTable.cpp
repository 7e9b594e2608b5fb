#include "FWTThumbnailTable.h"

#include "DXImage.h"

#include <algorithm>

int FWTThumbnailTable::appendImage(Image image)
{
    m_images.push_back(std::move(image));
    return int(m_images.size()) - 1;
}

int FWTThumbnailTable::entryAt(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return -1;
    return m_entries[size_t(index)];
}

FWTThumbnailTable::Image FWTThumbnailTable::imageAt(int index) const
{
    const int position = entryAt(index);
    if (position < 0 || position >= int(m_images.size()))
        return nullptr;
    return m_images[size_t(position)];
}

void FWTThumbnailTable::setEntry(int index, int position)
{
    if (index < 0 || index >= int(m_entries.size()) || position < -1 || position >= int(m_images.size()))
        return;
    m_entries[size_t(index)] = position;
}

void FWTThumbnailTable::extendTo(int index)
{
    if (index >= int(m_entries.size()))
        m_entries.resize(size_t(index) + 1, -1);
}

// --- requests ---

void FWTThumbnailTable::eraseRequest(int index)
{
    const auto it = std::find(m_requests.begin(), m_requests.end(), index);
    if (it != m_requests.end())
        m_requests.erase(it);
    m_pending.erase(index);
}

void FWTThumbnailTable::schedule(int index)
{
    if (index < 0)
        return;
    const bool pending = isPending(index);
    if (pending)
        eraseRequest(index);
    if (m_grouping) {
        if (std::find(m_grouped.begin(), m_grouped.end(), index) == m_grouped.end())
            m_grouped.push_back(index);
        return;
    }
    if (pending)
        m_requests.push_front(index);
    else
        m_requests.push_back(index);
    m_pending.insert(index);
}

int FWTThumbnailTable::takeNextRequest()
{
    if (m_requests.empty())
        return -1;
    const int index = m_requests.front();
    m_requests.pop_front();
    m_pending.erase(index);
    return index;
}

void FWTThumbnailTable::requeue(int index)
{
    if (index < 0 || isPending(index))
        return;
    m_requests.push_back(index);
    m_pending.insert(index);
}

void FWTThumbnailTable::beginGrouping()
{
    m_grouped.clear();
    m_grouping = true;
}

void FWTThumbnailTable::endGrouping()
{
    m_grouping = false;
    for (auto it = m_grouped.rbegin(); it != m_grouped.rend(); ++it) {
        eraseRequest(*it);
        m_requests.push_front(*it);
        m_pending.insert(*it);
    }
    m_grouped.clear();
}

void FWTThumbnailTable::shiftRequests(int from, int by)
{
    for (int& r : m_requests)
        if (r >= from)
            r += by;
    for (int& r : m_grouped)
        if (r >= from)
            r += by;
    rebuildPending();
}

void FWTThumbnailTable::dropRequests(int start, int end)
{
    const auto inside = [&](int r) { return r >= start && r < end; };
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(), inside), m_requests.end());
    m_grouped.erase(std::remove_if(m_grouped.begin(), m_grouped.end(), inside), m_grouped.end());
    rebuildPending();
}

void FWTThumbnailTable::rebuildPending()
{
    m_pending.clear();
    m_pending.insert(m_requests.begin(), m_requests.end());
}

// --- upkeep ---

void FWTThumbnailTable::resetEntries(int count)
{
    ++m_generation;
    m_entries.assign(size_t(std::max(0, count)), -1);
    for (int i = 0; i < count; ++i)
        schedule(i);
}

void FWTThumbnailTable::scheduleRange(int start, int count)
{
    // The frames changed in place: their pictures are redrawn.
    ++m_generation;
    for (int i = std::max(0, start); i < start + count; ++i)
        schedule(i);
}

void FWTThumbnailTable::insertEntries(int start, int count)
{
    if (start < 0 || count <= 0)
        return;
    ++m_generation;
    // A table that was never filled this far first grows to the insertion point.
    if (start > int(m_entries.size()))
        m_entries.resize(size_t(start), -1);
    m_entries.insert(m_entries.begin() + start, size_t(count), -1);
    shiftRequests(start, count);
    for (int i = start; i < start + count; ++i)
        schedule(i);
}

void FWTThumbnailTable::removeEntries(int start, int count)
{
    if (start < 0 || start >= int(m_entries.size()) || count <= 0)
        return;
    ++m_generation;
    count = std::min(count, int(m_entries.size()) - start);
    m_entries.erase(m_entries.begin() + start, m_entries.begin() + start + count);
    dropRequests(start, start + count);
    shiftRequests(start + count, -count);
}

void FWTThumbnailTable::moveEntries(int first, int last, int point, bool duplicating)
{
    if (first < 1 || last < first || point < 0)
        return;
    ++m_generation;
    const int count = last - first + 1;
    extendTo(std::max(last, point) - 1);
    const std::vector<int> moved(m_entries.begin() + (first - 1), m_entries.begin() + last);
    int at = point;
    if (!duplicating) {
        m_entries.erase(m_entries.begin() + (first - 1), m_entries.begin() + last);
        if (point > first)
            at = point - count;
    }
    at = std::clamp(at, 0, int(m_entries.size()));
    m_entries.insert(m_entries.begin() + at, moved.begin(), moved.end());
}

void FWTThumbnailTable::clear()
{
    ++m_generation;
    m_entries.clear();
    m_requests.clear();
    m_pending.clear();
    m_grouped.clear();
}

// --- undo ---

QVariantList FWTThumbnailTable::indexTableCopy() const
{
    QVariantList copy;
    copy.reserve(qsizetype(m_entries.size()));
    for (int entry : m_entries)
        copy.append(entry);
    return copy;
}

QVariantList FWTThumbnailTable::requestsCopy() const
{
    QVariantList copy;
    copy.reserve(qsizetype(m_requests.size()));
    for (int request : m_requests)
        copy.append(request);
    return copy;
}

void FWTThumbnailTable::restore(const QVariantList& indexTable, const QVariantList& requests)
{
    ++m_generation;
    m_entries.clear();
    m_entries.reserve(size_t(indexTable.size()));
    for (const QVariant& entry : indexTable) {
        const int position = entry.toInt();
        m_entries.push_back(position >= 0 && position < int(m_images.size()) ? position : -1);
    }
    m_requests.clear();
    m_pending.clear();
    for (const QVariant& request : requests) {
        const int index = request.toInt();
        if (index >= 0 && !isPending(index)) {
            m_requests.push_back(index);
            m_pending.insert(index);
        }
    }
}
