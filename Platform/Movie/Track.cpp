/*
 * Holds a track's properties, its edit list and its media, and performs edits on the list. Each
 * setter calls markChanged, which reaches the owning movie when there is one. Edit operations
 * convert times through scales(), the pair of movie and media time scales. Insertions go through
 * prepareInsertAt. That function turns -1 into the current end and pads with an empty edit when
 * the start lies past the end. insertSegment imports samples when the source uses other media,
 * then re-aims its edits at them.
 */
#include "Track.h"

#include "ImageDescription.h"
#include "Movie.h"

#include <algorithm>
#include <cmath>

namespace moviekit {

Track::Track(Movie* movie, uint32_t id) : m_movie(movie), m_id(id) {
    m_creationTime = m_modificationTime = currentMovieClock();
}

void Track::markChanged() {
    if (m_movie) {
        m_movie->markChanged();
    }
}

EditScales Track::scales() const {
    // Without a movie the movie scale is 600, and without media the media scale equals the movie
    // scale.
    const TimeScale movieScale = m_movie ? m_movie->timeScale() : 600;
    return {movieScale, m_media ? m_media->timeScale() : movieScale};
}

Media* Track::newMedia(FourCC type, TimeScale scale, ResultCode* error) {
    if (scale <= 0 || type == 0) {
        if (error) {
            *error = Result::ParameterError;
        }
        return nullptr;
    }
    // Replacing the media drops the old media and clears the edits, which pointed at its times.
    m_media.reset(new Media(this, type, scale));
    m_media->writeDataRef();
    m_edits = EditList();
    markChanged();
    if (error) {
        *error = Result::NoError;
    }
    return m_media.get();
}

void Track::setEnabled(bool enabled) {
    // Bit 0 is the enabled flag; the movie is marked changed only when the bit actually flips.
    const uint32_t flags = enabled ? (m_flags | 0x1) : (m_flags & ~0x1u);
    if (flags != m_flags) {
        m_flags = flags;
        markChanged();
    }
}

void Track::setLayer(int16_t layer) {
    m_layer = layer;
    markChanged();
}

void Track::setAlternateGroup(int16_t group) {
    m_alternateGroup = group;
    markChanged();
}

void Track::setDimensions(const QSizeF& size) {
    m_dimensions = size;
    markChanged();
}

void Track::setMatrix(const Matrix& matrix) {
    m_matrix = matrix;
    markChanged();
}

void Track::setVolume(double volume) {
    // Stored as 8.8 fixed point: 1.0 gives 256 and 0.5 gives 128. The clamp keeps the value within
    // int16, since 127.99 × 256 rounds to 32765.
    m_volume = int16_t(std::lround(std::clamp(volume, -128.0, 127.99) * 256.0));
    markChanged();
}

void Track::setAperture(const TrackAperture& aperture) {
    m_aperture = aperture;
    markChanged();
}

void Track::removeAperture() {
    if (m_aperture) {
        m_aperture.reset();
        markChanged();
    }
}

void Track::setApertureUsingSampleDescription(const ImageDescription& d) {
    const double ratio = d.pixelAspectRatio();
    TrackAperture a;
    a.encodedPixels = QSizeF(d.width, d.height);
    // Only the width is scaled by the pixel aspect ratio: 720×480 at 0.9 gives 648×480. The clean
    // aperture copies the production aperture.
    a.production = QSizeF(d.width * ratio, d.height);
    a.clean = a.production;
    setAperture(a);
}

QSizeF Track::dimensionsForApertureMode(uint32_t mode) const {
    if (!m_aperture) {
        return m_dimensions;
    }
    switch (mode) {
    case ApertureMode::CleanAperture:
        return m_aperture->clean;
    case ApertureMode::ProductionAperture:
        return m_aperture->production;
    case ApertureMode::EncodedPixels:
        return m_aperture->encodedPixels;
    default:
        // An unknown mode falls back to the track dimensions, as does a track without an aperture.
        return m_dimensions;
    }
}

QByteArray Track::inputMap() const {
    for (const RawAtom& a : m_extras) {
        if (a.type == fourCC("imap")) {
            return a.payload;
        }
    }
    return {};
}

void Track::setInputMap(const QByteArray& atomPayload) {
    // At most one 'imap' atom is kept, and an empty payload just removes it. The movie is marked
    // changed even when nothing was there.
    std::erase_if(m_extras, [](const RawAtom& a) { return a.type == fourCC("imap"); });
    if (!atomPayload.isEmpty()) {
        m_extras.push_back({fourCC("imap"), atomPayload});
    }
    markChanged();
}

std::vector<uint32_t> Track::references(FourCC type) const {
    for (const auto& [t, ids] : m_references) {
        if (t == type) {
            return ids;
        }
    }
    return {};
}

int Track::addReference(FourCC type, uint32_t trackID) {
    for (auto& [t, ids] : m_references) {
        if (t == type) {
            // Duplicates are kept; the result is the 1-based position of the new ID within its
            // type's list.
            ids.push_back(trackID);
            markChanged();
            return int(ids.size());
        }
    }
    m_references.push_back({type, {trackID}});
    markChanged();
    return 1;
}

bool Track::mediaTimeAt(TimeValue t, TimeValue* mediaTime, Edit* edit, TimeValue* editStart) const {
    Edit e;
    TimeValue start = 0;
    if (!m_edits.find(t, &e, &start)) {
        return false;
    }
    if (edit) {
        *edit = e;
    }
    if (editStart) {
        *editStart = start;
    }
    // For an empty edit the edit and its start are still reported, but there is no media time.
    if (e.isEmpty()) {
        return false;
    }
    if (mediaTime) {
        *mediaTime = std::max<TimeValue>(0, e.mediaTime + mediaUnitsForMovieUnits(t - start, e.rate, scales()));
    }
    return true;
}

ResultCode Track::prepareInsertAt(TimeValue* start) {
    if (*start == -1) {
        *start = duration();
        return Result::NoError;
    }
    if (*start < 0) {
        return Result::ParameterError;
    }
    if (*start > duration()) {
        // With duration 100 and start 150, an empty edit of 50 is appended, so the insertion at
        // 150 lands at the new end.
        m_edits = m_edits.appended(Edit{*start - duration(), -1, FixedOne});
    }
    return Result::NoError;
}

ResultCode Track::insertMedia(TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration, Fixed rate) {
    if (!m_media) {
        return Result::InvalidMedia;
    }
    if (mediaTime < 0 || mediaDuration <= 0 || rate <= 0 || trackStart < -1) {
        return Result::ParameterError;
    }
    // Media times are shown times, which composition offsets may carry past the decode duration.
    const TimeValue end = m_media->sampleTable().displayEnd();
    // Written as a subtraction so that mediaTime + mediaDuration cannot overflow.
    if (mediaTime > end || mediaDuration > end - mediaTime) {
        return Result::InvalidTime;
    }
    const TimeValue movieDuration = movieUnitsForMediaUnits(mediaDuration, rate, scales());
    // A short media range at a high rate can round to zero movie units, which would make an
    // empty-length edit.
    if (movieDuration <= 0) {
        return Result::InvalidDuration;
    }
    if (const ResultCode rc = prepareInsertAt(&trackStart); rc != Result::NoError) {
        return rc;
    }
    m_edits = m_edits.inserted(trackStart, EditList::fromEdits({Edit{movieDuration, mediaTime, rate}}), scales());
    markChanged();
    return Result::NoError;
}

ResultCode Track::insertEmptySegment(TimeValue start, TimeValue length) {
    if (length <= 0 || start < -1) {
        return Result::ParameterError;
    }
    if (const ResultCode rc = prepareInsertAt(&start); rc != Result::NoError) {
        return rc;
    }
    m_edits = m_edits.inserted(start, EditList::fromEdits({Edit{length, -1, FixedOne}}), scales());
    markChanged();
    return Result::NoError;
}

ResultCode Track::deleteSegment(TimeValue start, TimeValue length) {
    if (start < 0 || length < 0) {
        return Result::ParameterError;
    }
    // A zero length, or a start at or past the end, changes nothing and does not mark the movie
    // changed.
    if (length == 0 || start >= duration()) {
        return Result::NoError;
    }
    m_edits = m_edits.removed(start, length, scales());
    markChanged();
    return Result::NoError;
}

ResultCode Track::scaleSegment(TimeValue start, TimeValue oldDuration, TimeValue newDuration) {
    if (start < 0 || oldDuration <= 0 || newDuration <= 0) {
        return Result::ParameterError;
    }
    // The whole segment must lie inside the track.
    if (start + oldDuration > duration()) {
        return Result::InvalidDuration;
    }
    const EditScales s = scales();
    const std::vector<Edit> part = m_edits.slice(start, oldDuration, s).edits();
    std::vector<Edit> scaled;
    scaled.reserve(part.size());
    // Edit boundaries are scaled from the segment's start, so the pieces add up exactly to
    // the new duration.
    TimeValue oldPosition = 0;
    TimeValue newPosition = 0;
    for (const Edit& e : part) {
        oldPosition += e.duration;
        // Each boundary is rounded from the running total. Three edits of 10 scaled from 30 to 45
        // end at 15, 30 and 45. An edit that rounds to zero length is dropped.
        const TimeValue end = TimeValue((__int128(oldPosition) * newDuration + oldDuration / 2) / oldDuration);
        Edit n = e;
        n.duration = end - newPosition;
        if (!e.isEmpty()) {
            // The rate is scaled by old ÷ new duration so the same media still plays: rate 1 over
            // 10 units stretched to 15 becomes about 0.667.
            const double rate = fromFixed(e.rate) * double(e.duration) / double(std::max<TimeValue>(1, n.duration));
            n.rate = toFixed(rate);
        }
        newPosition = end;
        if (n.duration > 0) {
            scaled.push_back(n);
        }
    }
    // The old span is removed and the scaled pieces are inserted at the same start.
    m_edits = m_edits.removed(start, oldDuration, s).inserted(start, EditList::fromEdits(scaled), s);
    markChanged();
    return Result::NoError;
}

ResultCode Track::insertSegment(const Track& source, TimeValue sourceStart, TimeValue sourceDuration,
                                TimeValue destStart) {
    if (!m_media || !source.m_media) {
        return Result::InvalidMedia;
    }
    if (source.m_media->mediaType() != m_media->mediaType()) {
        return Result::MediaTypesDontMatch;
    }
    if (sourceStart < 0 || sourceDuration <= 0 || destStart < -1) {
        return Result::ParameterError;
    }
    if (sourceStart + sourceDuration > source.duration()) {
        return Result::InvalidDuration;
    }
    // Taken before anything changes: the source may be this very track.
    const EditScales sourceScales = source.scales();
    const std::vector<Edit> part = source.m_edits.slice(sourceStart, sourceDuration, sourceScales).edits();
    const TimeScale sourceMovieScale = sourceScales.movieScale;
    const TimeScale movieScale = m_movie ? m_movie->timeScale() : sourceMovieScale;

    std::vector<Edit> translated;
    translated.reserve(part.size());
    TimeValue oldPosition = 0;
    TimeValue newPosition = 0;
    for (const Edit& e : part) {
        oldPosition += e.duration;
        // Running ends are rescaled with rounding: from scale 600 to 1000, position 300 becomes
        // 500.
        const TimeValue end =
            sourceMovieScale == movieScale
                ? oldPosition
                : TimeValue((__int128(oldPosition) * movieScale + sourceMovieScale / 2) / sourceMovieScale);
        Edit n = e;
        n.duration = end - newPosition;
        newPosition = end;
        if (n.duration <= 0) {
            continue;
        }
        // When both tracks share one media object, the edits keep their media times unchanged.
        // Empty edits are copied as they are.
        if (!e.isEmpty() && source.m_media.get() != m_media.get()) {
            // Bring the samples this edit plays into our media, then point at them there.
            const Media& from = *source.m_media;
            TimeValue units = mediaUnitsForMovieUnits(e.duration, e.rate, sourceScales);
            // The samples shown, with those they are decoded from: the sync sample before
            // them and, with composition offsets, samples stored after the last one shown.
            const TimeValue end = std::max<TimeValue>(0, from.sampleTable().displayEnd() - 1);
            int64_t first = -1;
            int64_t last = -1;
            if (!from.sampleTable().decodeRangeForTimes(
                    std::min(e.mediaTime, end),
                    std::clamp<TimeValue>(e.mediaTime + std::max<TimeValue>(units, 1) - 1, 0, end), &first, &last)) {
                // Nothing has been changed yet at this point, so this track is left as it was.
                return Result::InvalidTime;
            }
            SampleInfo firstInfo;
            from.sampleInfo(first, &firstInfo);
            TimeValue landed = 0;
            if (const ResultCode rc = m_media->importSamples(from, first, last, &landed); rc != Result::NoError) {
                return rc;
            }
            // The edit's offset from its first imported sample is rescaled to this media's time
            // scale: 30 units at 600 become 120 at 2400.
            TimeValue within = e.mediaTime - firstInfo.mediaTime;
            if (from.timeScale() != m_media->timeScale()) {
                within = TimeValue(__int128(within) * m_media->timeScale() / from.timeScale());
            }
            n.mediaTime = landed + within;
            if (from.timeScale() != m_media->timeScale() || sourceMovieScale != movieScale) {
                // Keep the edit playing the same stretch of media in its new scales.
                const TimeValue mediaUnits = from.timeScale() == m_media->timeScale()
                                                 ? units
                                                 : TimeValue(__int128(units) * m_media->timeScale() / from.timeScale());
                // Media units per movie unit: 2400 units at scale 2400 over 1000 units at movie
                // scale 1000 gives rate 1.0.
                const double rate = double(mediaUnits) * movieScale / (double(m_media->timeScale()) * n.duration);
                // A non-positive result falls back to normal rate.
                n.rate = toFixed(rate > 0 ? rate : 1.0);
            }
        }
        translated.push_back(n);
    }
    // The padding is measured against this track's duration before the insertion.
    if (const ResultCode rc = prepareInsertAt(&destStart); rc != Result::NoError) {
        return rc;
    }
    m_edits = m_edits.inserted(destStart, EditList::fromEdits(translated), scales());
    markChanged();
    return Result::NoError;
}

ResultCode Track::useEditState(const TrackEditState& state) {
    // Edit states apply only to the track with the same ID.
    if (state.trackID != m_id) {
        return Result::NonMatchingEditState;
    }
    setEditList(state.edits);
    return Result::NoError;
}

void Track::setEditList(const EditList& edits) {
    // The movie is marked changed only when the list really differs.
    if (!m_edits.isSameListAs(edits)) {
        m_edits = edits;
        markChanged();
    }
}

std::unique_ptr<Track> Track::cloneFor(Movie* movie) const {
    // The clone keeps this track's ID, and the creation time set by the constructor is overwritten
    // by the copied one.
    std::unique_ptr<Track> copy(new Track(movie, m_id));
    copy->m_flags = m_flags;
    copy->m_creationTime = m_creationTime;
    copy->m_modificationTime = m_modificationTime;
    copy->m_layer = m_layer;
    copy->m_alternateGroup = m_alternateGroup;
    copy->m_volume = m_volume;
    copy->m_matrix = m_matrix;
    copy->m_dimensions = m_dimensions;
    copy->m_aperture = m_aperture;
    copy->m_references = m_references;
    copy->m_edits = m_edits;
    copy->m_userData = m_userData;
    copy->m_extras = m_extras;
    if (m_media) {
        // The media is cloned against the new track, so its back-pointer names the copy.
        copy->m_media = m_media->cloneFor(copy.get());
    }
    return copy;
}

} // namespace moviekit
