/*
 * Holds one track's media: sample descriptions, data references to storages, and a run-based
 * sample table. Descriptions and data references are numbered from 1. A description's dataRefIndex
 * selects the data reference whose storage holds its samples, which is how readSample reaches the
 * bytes. addSample writes new bytes to the movie's home storage and appends one run. importSamples
 * appends runs that either point into the source's storage or copy its bytes home. Mutations
 * report to the owning movie through markChanged, and any change to the sample table also clears
 * m_tableExtras.
 */
#include "Media.h"

#include "Movie.h"
#include "Track.h"

#include <algorithm>
#include <limits>

namespace moviekit {

namespace {
// Bytes copied per step when samples move between storages: whole samples, bounded so a long
// sound does not need its whole size in memory.
constexpr int64_t kCopyStep = 8 << 20;
// A sample larger than this is not read into memory in one piece.
constexpr int64_t kMaxSampleRead = int64_t(1) << 30;
} // namespace

Media::Media(Track* track, FourCC type, TimeScale scale) : m_track(track), m_type(type), m_timeScale(scale) {
    // Both times come from one clock reading.
    m_creationTime = m_modificationTime = currentMovieClock();
}

// A media with no track has no movie, and markChanged then does nothing.
Movie* Media::movie() const { return m_track ? m_track->movie() : nullptr; }

void Media::markChanged() {
    if (Movie* m = movie()) {
        m->markChanged();
    }
}

// Only the scale changes; stored sample durations keep their numbers, which are now read in the
// new units.
ResultCode Media::setTimeScale(TimeScale scale) {
    if (scale <= 0) {
        return Result::ParameterError;
    }
    if (scale != m_timeScale) {
        m_timeScale = scale;
        markChanged();
    }
    return Result::NoError;
}

void Media::setLanguage(uint16_t language) {
    m_language = language;
    markChanged();
}

ResultCode Media::description(int index, SampleDescription* out) const {
    if (index < 1 || index > descriptionCount()) {
        return Result::InvalidSampleDescriptionIndex;
    }
    // A null `out` only validates the index.
    if (out) {
        *out = m_descriptions[size_t(index - 1)];
    }
    return Result::NoError;
}

ResultCode Media::setDescription(int index, const SampleDescription& description) {
    if (index < 1 || index > descriptionCount()) {
        return Result::InvalidSampleDescriptionIndex;
    }
    if (description.isNull()) {
        return Result::ParameterError;
    }
    SampleDescription d = description;
    // The replacement keeps the old data reference, so its samples still resolve to the same
    // storage.
    d.setDataRefIndex(m_descriptions[size_t(index - 1)].dataRefIndex());
    m_descriptions[size_t(index - 1)] = d;
    markChanged();
    return Result::NoError;
}

std::shared_ptr<Storage> Media::storageForDescription(int descriptionIndex) const {
    if (descriptionIndex < 1 || descriptionIndex > descriptionCount()) {
        return nullptr;
    }
    const int ref = m_descriptions[size_t(descriptionIndex - 1)].dataRefIndex();
    // An out-of-range index at either step gives null, which readSample and importSamples report
    // as CouldNotResolveDataRef.
    if (ref < 1 || ref > int(m_dataRefs.size())) {
        return nullptr;
    }
    return m_dataRefs[size_t(ref - 1)].storage;
}

ResultCode Media::readSample(int64_t index, QByteArray* bytes) const {
    SampleInfo info;
    if (!m_samples.sample(index, &info)) {
        return Result::InvalidSampleNumber;
    }
    const std::shared_ptr<Storage> storage = storageForDescription(info.descriptionIndex);
    if (!storage) {
        return Result::CouldNotResolveDataRef;
    }
    // Checked before allocating, so an oversized sample fails with MemoryFull instead of
    // allocating a huge buffer.
    if (info.size > kMaxSampleRead) {
        return Result::MemoryFull;
    }
    QByteArray out(qsizetype(info.size), Qt::Uninitialized);
    if (const ResultCode rc = storage->read(info.offset, info.size, out.data()); rc != Result::NoError) {
        return rc;
    }
    // `bytes` is written only on success and may be null.
    if (bytes) {
        *bytes = std::move(out);
    }
    return Result::NoError;
}

int Media::dataRefFor(const std::shared_ptr<Storage>& storage) {
    const QString identity = storage->identity();
    // Storages are matched by identity string, not by pointer, so two handles to one storage share
    // a data reference. Entries without a storage are skipped.
    for (size_t i = 0; i < m_dataRefs.size(); ++i) {
        if (m_dataRefs[i].storage && m_dataRefs[i].storage->identity() == identity) {
            return int(i + 1);
        }
    }
    DataReference ref;
    ref.storage = storage;
    m_dataRefs.push_back(ref);
    return int(m_dataRefs.size());
}

int Media::writeDataRef() {
    Movie* m = movie();
    if (!m || !m->homeStorage()) {
        return 0;
    }
    return dataRefFor(m->homeStorage());
}

int Media::descriptionIndexFor(const SampleDescription& description) {
    // Searching from the newest entry means the latest equal description is reused; an unmatched
    // one is appended and its new 1-based index returned.
    for (size_t i = m_descriptions.size(); i > 0; --i) {
        if (m_descriptions[i - 1] == description) {
            return int(i);
        }
    }
    m_descriptions.push_back(description);
    return int(m_descriptions.size());
}

ResultCode Media::addSample(const char* data, int64_t size, TimeValue durationPerSample, int64_t numberOfSamples,
                            const SampleDescription& description, uint32_t flags, TimeValue* sampleTime) {
    // The bytes must split evenly among the samples, and count, per-sample size and duration must
    // each fit 32 bits. 12000 bytes as 3 samples give 4000-byte samples, while 12001 bytes are
    // rejected.
    if (size < 0 || (size > 0 && !data) || numberOfSamples <= 0
        || numberOfSamples > std::numeric_limits<uint32_t>::max() || durationPerSample < 0
        || durationPerSample > std::numeric_limits<uint32_t>::max() || size % numberOfSamples != 0
        || size / numberOfSamples > std::numeric_limits<uint32_t>::max()) {
        return Result::ParameterError;
    }
    // A null description means reuse the newest one, so at least one must exist.
    if (description.isNull() && m_descriptions.empty()) {
        return Result::ParameterError;
    }
    Movie* m = movie();
    if (!m || !m->homeStorage()) {
        return Result::InvalidMedia;
    }
    const std::shared_ptr<Storage> home = m->homeStorage();
    if (!home->isWritable()) {
        return Result::DataNotOpenForWrite;
    }
    int64_t offset = 0;
    // Bytes go to home storage before the table changes, and offset receives where they landed.
    if (const ResultCode rc = home->appendMediaData(data, size, &offset); rc != Result::NoError) {
        return rc;
    }
    const int ref = writeDataRef();
    // Points the description at the home data reference, where these bytes now live.
    SampleDescription d = description.isNull() ? m_descriptions.back() : description;
    d.setDataRefIndex(uint16_t(ref));
    SampleRun run;
    run.offset = offset;
    run.count = uint32_t(numberOfSamples);
    run.size = uint32_t(size / numberOfSamples);
    run.duration = uint32_t(durationPerSample);
    run.descriptionIndex = uint16_t(descriptionIndexFor(d));
    run.sync = !(flags & SampleFlags::NotSync);
    // The media duration before the append is the start time of the new samples.
    if (sampleTime) {
        *sampleTime = m_samples.duration();
    }
    m_samples.append(run);
    m_tableExtras.clear();
    markChanged();
    return Result::NoError;
}

ResultCode Media::importSamples(const Media& source, int64_t first, int64_t last, TimeValue* firstTime) {
    if (first < 0 || last < first || last >= source.sampleCount()) {
        return Result::InvalidSampleNumber;
    }
    Movie* m = movie();
    if (!m || !m->homeStorage()) {
        return Result::InvalidMedia;
    }
    const std::shared_ptr<Storage> home = m->homeStorage();
    if (firstTime) {
        *firstTime = m_samples.duration();
    }
    // Durations are converted only between two different scales where the source scale is
    // positive.
    const bool rescale = source.m_timeScale != m_timeScale && source.m_timeScale > 0;
    QByteArray buffer;
    for (int64_t r = source.m_samples.runIndexForSample(first); r >= 0 && r < int64_t(source.m_samples.runCount());
         ++r) {
        const SampleRun& run = source.m_samples.run(size_t(r));
        if (run.firstSample > last) {
            break;
        }
        const int64_t a = std::max(first, run.firstSample);
        const int64_t b = std::min(last, run.firstSample + int64_t(run.count) - 1);
        const std::shared_ptr<Storage> storage = source.storageForDescription(run.descriptionIndex);
        if (!storage) {
            return Result::CouldNotResolveDataRef;
        }
        uint32_t duration = run.duration;
        if (rescale) {
            // Rounds half up and keeps non-zero durations at least 1: 1001 units at 30000 become
            // (600600 + 15000) / 30000 = 20 at 600.
            duration = uint32_t(
                std::max<int64_t>(run.duration ? 1 : 0,
                                  (int64_t(run.duration) * m_timeScale + source.m_timeScale / 2) / source.m_timeScale));
        }
        // storageForDescription returned non-null above, which means this index is in range.
        const SampleDescription& sourceDescription = source.m_descriptions[size_t(run.descriptionIndex - 1)];
        // Bytes are copied home while editing, or when the movie has a file and the source storage
        // is a different one. Otherwise the new run references the source storage directly.
        const bool copy = m_editing || (m->hasFile() && storage->identity() != home->identity());
        SampleRun piece = run;
        piece.duration = duration;
        if (!copy) {
            SampleDescription d = sourceDescription;
            d.setDataRefIndex(uint16_t(dataRefFor(storage)));
            piece.descriptionIndex = uint16_t(descriptionIndexFor(d));
            // Skips the clipped-off samples: in a run starting at sample 10 with 500-byte samples,
            // a = 12 starts 1000 bytes in.
            piece.offset = run.offset + (a - run.firstSample) * int64_t(run.size);
            piece.count = uint32_t(b - a + 1);
            m_samples.append(piece);
            continue;
        }
        if (!home->isWritable()) {
            return Result::DataNotOpenForWrite;
        }
        SampleDescription d = sourceDescription;
        d.setDataRefIndex(uint16_t(writeDataRef()));
        piece.descriptionIndex = uint16_t(descriptionIndexFor(d));
        // Samples per step, so that each step holds about kCopyStep bytes: 100000-byte samples
        // give 83 per step. Zero-size samples use kCopyStep as the count, and the count is at
        // least 1.
        const int64_t perStep = std::max<int64_t>(1, run.size ? kCopyStep / run.size : kCopyStep);
        for (int64_t s = a; s <= b; s += perStep) {
            const int64_t n = std::min(perStep, b - s + 1);
            const int64_t bytes = n * run.size;
            buffer.resize(qsizetype(bytes));
            if (const ResultCode rc =
                    storage->read(run.offset + (s - run.firstSample) * int64_t(run.size), bytes, buffer.data());
                rc != Result::NoError) {
                return rc;
            }
            int64_t offset = 0;
            if (const ResultCode rc = home->appendMediaData(buffer.constData(), bytes, &offset);
                rc != Result::NoError) {
                return rc;
            }
            piece.offset = offset;
            piece.count = uint32_t(n);
            // Each step appends its own run at the offset where its bytes landed.
            m_samples.append(piece);
        }
    }
    m_tableExtras.clear();
    markChanged();
    return Result::NoError;
}

void Media::setGraphicsMode(int16_t mode, RGBColor opColor) {
    m_graphicsMode = mode;
    m_opColor = opColor;
    markChanged();
}

void Media::setBalance(int16_t balance) {
    m_balance = balance;
    markChanged();
}

std::unique_ptr<Media> Media::cloneFor(Track* track) const {
    // Copies timing, descriptions, data references, the sample table and the extras. The creation
    // and modification times copied from this media replace the constructor's clock reading.
    // m_editing is not copied.
    std::unique_ptr<Media> copy(new Media(track, m_type, m_timeScale));
    copy->m_language = m_language;
    copy->m_quality = m_quality;
    copy->m_creationTime = m_creationTime;
    copy->m_modificationTime = m_modificationTime;
    copy->m_descriptions = m_descriptions;
    copy->m_dataRefs = m_dataRefs;
    copy->m_samples = m_samples;
    copy->m_handlerName = m_handlerName;
    copy->m_graphicsMode = m_graphicsMode;
    copy->m_opColor = m_opColor;
    copy->m_balance = m_balance;
    copy->m_mediaExtras = m_mediaExtras;
    copy->m_infoExtras = m_infoExtras;
    copy->m_tableExtras = m_tableExtras;
    return copy;
}

} // namespace moviekit
