/*
 * Creates and reads a movie's time-code track. add makes a disabled, sizeless track whose media
 * holds one sample, the start frame number, and one edit at time 0 that spans it. read takes the
 * first sample's description and bytes back out. startTimeCode chains find, read and
 * TimeCodeDefinition::record. If a step fails after the track exists, add disposes of the track so
 * the movie keeps no half-built one.
 */
#include "TimeCodeTrack.h"

#include "AtomReader.h"
#include "AtomWriter.h"
#include "Movie.h"
#include "TimeCodeDescription.h"

namespace moviekit::TimeCodeTrack {

Track* add(Movie& movie, const TimeCodeDefinition& definition, const TimeCodeRecord& start, TimeValue duration,
           ResultCode* error) {
    auto fail = [error](ResultCode rc) -> Track* {
        if (error) {
            *error = rc;
        }
        return nullptr;
    };
    // Both values divide later: the frame rate in forRate and the media time scale in conversions.
    if (definition.timeScale <= 0 || definition.frameDuration <= 0) {
        return fail(Result::ParameterError);
    }
    ResultCode rc = Result::NoError;
    Track* track = movie.newTrack(QSizeF(0, 0), 0.0, &rc);
    if (!track) {
        return fail(rc);
    }
    track->setEnabled(false);
    Media* media = track->newMedia(MediaType::TimeCode, definition.timeScale, &rc);
    if (!media) {
        movie.disposeTrack(track);
        return fail(rc);
    }
    // The movie duration is converted to media units at normal rate. Both maxima keep the sample
    // at least one unit long, even for a zero or negative duration.
    const TimeValue mediaDuration =
        std::max<TimeValue>(1, mediaUnitsForMovieUnits(std::max<TimeValue>(1, duration), FixedOne,
                                                       {movie.timeScale(), definition.timeScale}));
    AtomWriter sample;
    // Only 32 bits are stored, so a frame number outside the int32 range is truncated.
    sample.u32(uint32_t(int32_t(definition.frameNumber(start))));
    const SampleDescription description = TimeCodeDescription::withEmptyName(definition).toSampleDescription();
    // One edit at track time 0, from media time 0, covers the single sample.
    if ((rc = media->addSample(sample.data(), mediaDuration, description, 0, nullptr)) != Result::NoError
        || (rc = track->insertMedia(0, 0, mediaDuration)) != Result::NoError) {
        movie.disposeTrack(track);
        return fail(rc);
    }
    if (error) {
        *error = Result::NoError;
    }
    return track;
}

Track* find(const Movie& movie) { return movie.firstTrackOfMediaType(MediaType::TimeCode); }

ResultCode read(const Track& track, TimeCodeDefinition* definition, int64_t* startFrame) {
    const Media* media = track.media();
    // A time-code media without samples has no start frame to report.
    if (!media || media->mediaType() != MediaType::TimeCode || media->sampleCount() == 0) {
        return Result::InvalidMedia;
    }
    SampleInfo info;
    media->sampleInfo(0, &info);
    SampleDescription d;
    if (const ResultCode rc = media->description(info.descriptionIndex, &d); rc != Result::NoError) {
        return rc;
    }
    const auto description = TimeCodeDescription::fromSampleDescription(d);
    if (!description) {
        return Result::InvalidSampleDescription;
    }
    QByteArray bytes;
    if (const ResultCode rc = media->readSample(0, &bytes); rc != Result::NoError) {
        return rc;
    }
    AtomReader r(bytes);
    // Only the first four bytes are read, as a signed frame number, and any further bytes are
    // ignored.
    const int32_t frame = r.i32();
    if (!r.ok()) {
        return Result::InvalidMedia;
    }
    if (definition) {
        *definition = description->definition;
    }
    if (startFrame) {
        *startFrame = frame;
    }
    return Result::NoError;
}

TimeCodeRecord startTimeCode(const Movie& movie) {
    const Track* track = find(movie);
    TimeCodeDefinition definition;
    int64_t frame = 0;
    // A missing track or any read failure yields the all-zero record, as does a zero frame count
    // in record.
    if (!track || read(*track, &definition, &frame) != Result::NoError) {
        return {};
    }
    return definition.record(frame);
}

} // namespace moviekit::TimeCodeTrack
