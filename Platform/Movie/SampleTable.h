#pragma once

#include "MovieTypes.h"

#include <memory>
#include <vector>

namespace moviekit {

// Consecutive samples of one media that lie back to back in storage with the same size,
// duration, description, sync flag and composition offset: one captured frame, or a chunk of
// sound frames.
//
// Media time counts samples in decode order. A sample is shown at its media time plus its
// composition offset ('ctts'): codecs with B-frames store pictures before the ones shown
// ahead of them, and edits address the shown times.
struct SampleRun {
    TimeValue mediaTime = 0;       // media time of the first sample
    int64_t firstSample = 0;       // index of the first sample in the media, from 0
    int64_t offset = 0;            // byte offset of the first sample in its data reference
    uint32_t count = 0;            // samples in the run
    uint32_t size = 0;             // bytes per sample
    uint32_t duration = 0;         // media units per sample
    uint16_t descriptionIndex = 1; // sample description, from 1; it names the data reference
    bool sync = true;
    int32_t compositionOffset = 0; // shown at media time + this

    TimeValue endTime() const { return mediaTime + TimeValue(count) * duration; }
    int64_t endOffset() const { return offset + int64_t(count) * size; }
};

// One sample's place: what readers and writers of sample bytes need.
struct SampleInfo {
    int64_t index = 0;
    TimeValue mediaTime = 0;
    int64_t offset = 0;
    uint32_t size = 0;
    uint32_t duration = 0;
    uint16_t descriptionIndex = 1;
    bool sync = true;
    int32_t compositionOffset = 0;

    TimeValue displayTime() const { return mediaTime + compositionOffset; }
};

// The media's samples, append-only. Runs are kept in fixed-size blocks shared between copies
// of the table (a movie and its clones): copying the table copies block pointers, and an
// append copies only the last block when a copy still shares it.
class SampleTable {
public:
    int64_t sampleCount() const { return m_sampleCount; }
    TimeValue duration() const { return m_duration; }
    size_t runCount() const { return m_runCount; }
    bool isEmpty() const { return m_runCount == 0; }
    // Whether any sample is shown at another time than its decode time.
    bool hasCompositionOffsets() const { return m_offsetRuns > 0; }
    // The end of the shown times: the duration, unless composition offsets push it further.
    TimeValue displayEnd() const;

    // Appends samples; media time and sample index come from the table. A run that continues
    // the last one (contiguous bytes, same size, duration, description and sync) extends it.
    void append(SampleRun run);

    const SampleRun& run(size_t index) const;
    // The run holding media time t; -1 outside [0, duration).
    int64_t runIndexAtTime(TimeValue t) const;
    // The run holding sample `sample`; -1 when out of range.
    int64_t runIndexForSample(int64_t sample) const;

    bool sample(int64_t index, SampleInfo* info) const;
    // The sample shown at media time t (its composition offset counted); -1 when none is.
    int64_t sampleIndexAtTime(TimeValue t) const;
    // The sync sample at or before `index` (0 when there is none).
    int64_t syncSampleAtOrBefore(int64_t index) const;
    // The samples, in decode order, a decoder needs to show everything in media times
    // [from, to]: from the sync sample before the first one shown to the last one decoded.
    // False when no sample is shown in that stretch.
    bool decodeRangeForTimes(TimeValue from, TimeValue to, int64_t* first, int64_t* last) const;

    template <typename F>
    void forEachRun(F&& f) const {
        for (const auto& block : m_blocks) {
            for (const SampleRun& r : block->runs) {
                f(r);
            }
        }
    }

private:
    static constexpr size_t kBlockSize = 512;
    struct Block {
        std::vector<SampleRun> runs;
    };
    Block& writableLastBlock();
    Block& unsharedLastBlock();
    // Samples by shown time, made when first asked for and shared by copies of the table
    // until one of them changes.
    struct DisplayEntry {
        TimeValue time;
        int64_t sample;
    };
    using DisplayOrder = std::vector<DisplayEntry>;
    const DisplayOrder& displayOrder() const;

    std::vector<std::shared_ptr<Block>> m_blocks;
    size_t m_runCount = 0;
    int64_t m_sampleCount = 0;
    TimeValue m_duration = 0;
    size_t m_offsetRuns = 0;
    TimeValue m_displayEnd = 0;
    mutable std::shared_ptr<const DisplayOrder> m_displayOrder;
};

} // namespace moviekit
