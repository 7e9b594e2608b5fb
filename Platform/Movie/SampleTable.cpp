/*
 * Keeps a media's sample runs in blocks of 512, shared with copies of the table, and answers
 * lookups by time and by sample index. append stamps each run with the running duration and sample
 * count, merges it into the previous run when it continues it, and copies the last block first
 * when a copy still holds it. Lookups binary-search first the blocks, then the runs inside one
 * block. When any run has a composition offset, lookups by shown time go through a lazily built
 * list of samples sorted by shown time, which append discards.
 */
#include "SampleTable.h"

#include <algorithm>
#include <limits>

namespace moviekit {

// use_count above 1 means another table copied this block pointer; changing the block in place
// would change that table's samples too.
SampleTable::Block& SampleTable::unsharedLastBlock() {
    if (m_blocks.back().use_count() > 1) {
        // Another table (a clone) still reads this block: change a private copy.
        auto copy = std::make_shared<Block>(*m_blocks.back());
        // The copied vector has only as much capacity as the runs it holds; reserving kBlockSize
        // keeps later appends into this block from reallocating.
        copy->runs.reserve(kBlockSize);
        m_blocks.back() = std::move(copy);
    }
    return *m_blocks.back();
}

SampleTable::Block& SampleTable::writableLastBlock() {
    // A new block is needed when none exists or the last one holds kBlockSize runs. A fresh block
    // belongs to this table alone, so it needs no unsharing.
    if (m_blocks.empty() || m_blocks.back()->runs.size() >= kBlockSize) {
        auto block = std::make_shared<Block>();
        block->runs.reserve(kBlockSize);
        m_blocks.push_back(std::move(block));
        return *m_blocks.back();
    }
    return unsharedLastBlock();
}

void SampleTable::append(SampleRun run) {
    if (run.count == 0) {
        return;
    }
    // The table overwrites the caller's mediaTime and firstSample, so runs always lie back to back
    // in decode order, starting at time 0 and sample 0.
    run.mediaTime = m_duration;
    run.firstSample = m_sampleCount;
    // Only this table's pointer is dropped; copies that share the old order keep it.
    m_displayOrder.reset();
    m_duration += TimeValue(run.count) * run.duration;
    m_sampleCount += run.count;
    // m_duration is now the end of this run; a run ending at 3000 with offset 200 shows its last
    // sample until 3200.
    m_displayEnd = std::max(m_displayEnd, m_duration + run.compositionOffset);
    // Merging needs identical per-sample fields and bytes that continue exactly where the last run
    // ends, and the merged count must still fit in uint32.
    if (m_runCount > 0) {
        const SampleRun& last = m_blocks.back()->runs.back();
        if (last.size == run.size && last.duration == run.duration && last.descriptionIndex == run.descriptionIndex
            && last.sync == run.sync && last.compositionOffset == run.compositionOffset
            && last.endOffset() == run.offset
            && uint64_t(last.count) + run.count <= std::numeric_limits<uint32_t>::max()) {
            // The merged count goes through unsharedLastBlock, because a copy of the table may
            // still read this run with its old count.
            unsharedLastBlock().runs.back().count += run.count;
            return;
        }
    }
    // Only a new run is counted; a merged run already counted its offset and its place.
    writableLastBlock().runs.push_back(run);
    ++m_runCount;
    if (run.compositionOffset != 0) {
        ++m_offsetRuns;
    }
}

// A negative composition offset can leave m_displayEnd below the duration, so the larger of the
// two is returned.
TimeValue SampleTable::displayEnd() const { return std::max(m_duration, m_displayEnd); }

// Every block but the last is full, so the index splits directly: run 1000 is block 1, slot 488.
const SampleRun& SampleTable::run(size_t index) const { return m_blocks[index / kBlockSize]->runs[index % kBlockSize]; }

int64_t SampleTable::runIndexAtTime(TimeValue t) const {
    // The range check also guarantees t falls in some run, since the first run starts at 0 and the
    // last ends at m_duration.
    if (t < 0 || t >= m_duration || m_blocks.empty()) {
        return -1;
    }
    // Last block whose first run starts at or before t, then the last run in it likewise.
    auto blockIt =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), t, [](TimeValue value, const std::shared_ptr<Block>& b) {
            return value < b->runs.front().mediaTime;
        });
    // upper_bound finds the first block starting after t; the block before it holds t. It is never
    // the first block, because t >= 0 and block 0 starts at time 0.
    const size_t block = size_t(blockIt - m_blocks.begin()) - 1;
    const auto& runs = m_blocks[block]->runs;
    auto runIt = std::upper_bound(runs.begin(), runs.end(), t,
                                  [](TimeValue value, const SampleRun& r) { return value < r.mediaTime; });
    // Runs of zero duration share a start time with the next run; upper_bound skips past them to
    // the last run starting at or before t.
    return int64_t(block * kBlockSize + size_t(runIt - runs.begin()) - 1);
}

int64_t SampleTable::runIndexForSample(int64_t sample) const {
    // The first run starts at sample 0, so for any sample in range the block found by upper_bound
    // is never before the first one.
    if (sample < 0 || sample >= m_sampleCount) {
        return -1;
    }
    auto blockIt =
        std::upper_bound(m_blocks.begin(), m_blocks.end(), sample, [](int64_t value, const std::shared_ptr<Block>& b) {
            return value < b->runs.front().firstSample;
        });
    const size_t block = size_t(blockIt - m_blocks.begin()) - 1;
    const auto& runs = m_blocks[block]->runs;
    auto runIt = std::upper_bound(runs.begin(), runs.end(), sample,
                                  [](int64_t value, const SampleRun& r) { return value < r.firstSample; });
    return int64_t(block * kBlockSize + size_t(runIt - runs.begin()) - 1);
}

bool SampleTable::sample(int64_t index, SampleInfo* info) const {
    const int64_t r = runIndexForSample(index);
    if (r < 0) {
        return false;
    }
    const SampleRun& run = this->run(size_t(r));
    // Within a run the samples are evenly spaced: sample 3 of a run at time 600, duration 20,
    // offset 4096, size 100 sits at time 660, byte 4396.
    const int64_t within = index - run.firstSample;
    // A null info turns the call into a plain range check.
    if (info) {
        info->index = index;
        info->mediaTime = run.mediaTime + within * run.duration;
        info->offset = run.offset + within * run.size;
        info->size = run.size;
        info->duration = run.duration;
        info->descriptionIndex = run.descriptionIndex;
        info->sync = run.sync;
        info->compositionOffset = run.compositionOffset;
    }
    return true;
}

const SampleTable::DisplayOrder& SampleTable::displayOrder() const {
    // The order holds one entry per sample, shown time and decode index; stable_sort keeps equal
    // times in decode order.
    if (!m_displayOrder) {
        auto order = std::make_shared<DisplayOrder>();
        order->reserve(size_t(m_sampleCount));
        forEachRun([&](const SampleRun& r) {
            for (uint32_t i = 0; i < r.count; ++i) {
                order->push_back({r.mediaTime + TimeValue(i) * r.duration + r.compositionOffset, r.firstSample + i});
            }
        });
        std::stable_sort(order->begin(), order->end(),
                         [](const DisplayEntry& a, const DisplayEntry& b) { return a.time < b.time; });
        // The order is stored as const and shared by copies of the table until one of them
        // appends.
        m_displayOrder = std::move(order);
    }
    return *m_displayOrder;
}

int64_t SampleTable::sampleIndexAtTime(TimeValue t) const {
    // With composition offsets, shown time no longer follows decode order, so the sorted list
    // replaces the arithmetic below.
    if (m_offsetRuns > 0) {
        if (t >= displayEnd()) {
            return -1;
        }
        const DisplayOrder& order = displayOrder();
        auto it = std::upper_bound(order.begin(), order.end(), t,
                                   [](TimeValue value, const DisplayEntry& e) { return value < e.time; });
        // The entry before the first one shown after t is the sample still showing at t; a t
        // before every shown time gives -1.
        return it == order.begin() ? -1 : std::prev(it)->sample;
    }
    const int64_t r = runIndexAtTime(t);
    if (r < 0) {
        return -1;
    }
    const SampleRun& run = this->run(size_t(r));
    // All samples of a zero-duration run share one time, so the first one is answered and the
    // division below is avoided.
    if (run.duration == 0) {
        return run.firstSample;
    }
    // For a run at time 1200, duration 100, first sample 40, time 1350 gives sample 41.
    return run.firstSample + (t - run.mediaTime) / run.duration;
}

int64_t SampleTable::syncSampleAtOrBefore(int64_t index) const {
    // Walks runs backward from the one holding index. In that run a sync flag answers index
    // itself; in an earlier run, its last sample. An index out of range starts at -1 and answers
    // 0.
    for (int64_t r = runIndexForSample(index); r >= 0; --r) {
        const SampleRun& run = this->run(size_t(r));
        if (run.sync) {
            return std::min(index, run.firstSample + int64_t(run.count) - 1);
        }
    }
    return 0;
}

bool SampleTable::decodeRangeForTimes(TimeValue from, TimeValue to, int64_t* first, int64_t* last) const {
    if (to < from) {
        return false;
    }
    int64_t lo = -1;
    int64_t hi = -1;
    if (m_offsetRuns == 0) {
        // Clamping to [0, duration - 1] keeps both ends inside the runs; a from at or past the
        // duration still yields -1 and the call fails.
        lo = sampleIndexAtTime(std::max<TimeValue>(from, 0));
        hi = sampleIndexAtTime(std::min(to, m_duration - 1));
    } else {
        // Every sample shown in the stretch, whatever its place in decode order.
        const DisplayOrder& order = displayOrder();
        auto it = std::upper_bound(order.begin(), order.end(), from,
                                   [](TimeValue value, const DisplayEntry& e) { return value < e.time; });
        if (it != order.begin()) {
            // Stepping back one entry includes the sample already showing at from, even though its
            // shown time is earlier.
            --it; // the sample still showing at `from`
        }
        for (; it != order.end() && it->time <= to; ++it) {
            // The decode indices of shown samples need not be ordered, so the range takes their
            // minimum and maximum.
            lo = lo < 0 ? it->sample : std::min(lo, it->sample);
            hi = std::max(hi, it->sample);
        }
    }
    // Fails when no sample is shown in the stretch; the decoder then starts at the sync sample
    // before lo.
    if (lo < 0 || hi < lo) {
        return false;
    }
    *first = syncSampleAtOrBefore(lo);
    *last = hi;
    return true;
}

} // namespace moviekit
