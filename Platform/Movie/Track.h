#pragma once

#include "EditList.h"
#include "FourCC.h"
#include "Matrix.h"
#include "Media.h"
#include "MovieTypes.h"
#include "RawAtom.h"
#include "ResultCode.h"
#include "TrackAperture.h"
#include "TrackEditState.h"
#include "UserData.h"

#include <QSizeF>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace moviekit {

struct ImageDescription;
class Movie;

// One track of a movie: its header (ID, enabled, layer, dimensions, matrix, volume), its
// media, and the edit list that arranges media time into movie time.
//
// Editing follows the toolbox's segment semantics. Times are in the movie's time scale; a
// start of -1 means the end of the track, and a start past the end leaves an empty segment
// in between.
class Track {
public:
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    Movie* movie() const { return m_movie; }
    uint32_t id() const { return m_id; }

    // The track's media; none until newMedia().
    Media* media() const { return m_media.get(); }
    // Gives the track new, empty media of that type (replacing media it had, whose segments
    // then go as well).
    Media* newMedia(FourCC type, TimeScale scale, ResultCode* error = nullptr);
    FourCC mediaType() const { return m_media ? m_media->mediaType() : 0; }

    bool isEnabled() const { return m_flags & 0x1; }
    void setEnabled(bool enabled);
    int16_t layer() const { return m_layer; }
    void setLayer(int16_t layer);
    int16_t alternateGroup() const { return m_alternateGroup; }
    void setAlternateGroup(int16_t group);
    // Width and height in pixels (16.16 in the file).
    QSizeF dimensions() const { return m_dimensions; }
    void setDimensions(const QSizeF& size);
    const Matrix& matrix() const { return m_matrix; }
    void setMatrix(const Matrix& matrix);
    // 1.0 is full volume (8.8 fixed point in the file).
    double volume() const { return m_volume / 256.0; }
    void setVolume(double volume);

    // Aperture dimensions ('tapt'), for video tracks.
    const std::optional<TrackAperture>& aperture() const { return m_aperture; }
    void setAperture(const TrackAperture& aperture);
    void removeAperture();
    // Sets the three apertures from an image description: encoded pixels its size, clean and
    // production apertures that size at square pixels (its 'pasp' applied).
    void setApertureUsingSampleDescription(const ImageDescription& description);
    // Dimensions as the movie's aperture mode shows them.
    QSizeF dimensionsForApertureMode(uint32_t mode) const;

    UserData& userData() { return m_userData; }
    const UserData& userData() const { return m_userData; }

    // The track's input map ('imap'): how the media of tracks it refers to modify it (a
    // volume envelope of a sound track, for one). Kept as bytes; empty when there is none.
    QByteArray inputMap() const;
    void setInputMap(const QByteArray& atomPayload);

    // Track references by type ('ssrc', 'tmcd', ...): the IDs of the tracks referred to.
    std::vector<uint32_t> references(FourCC type) const;
    // Adds a reference and answers its index (from 1) among those of its type.
    int addReference(FourCC type, uint32_t trackID);

    // Edit list.
    const EditList& editList() const { return m_edits; }
    std::vector<Edit> edits() const { return m_edits.edits(); }
    // The edit list as the file stores it (neighbouring edits that continue each other merged).
    std::vector<Edit> normalizedEdits() const { return m_edits.normalized(scales()); }
    TimeValue duration() const { return m_edits.duration(); }
    EditScales scales() const;

    // The media time playing at track time t, with the edit that plays it; false in an empty
    // segment or outside the track.
    bool mediaTimeAt(TimeValue t, TimeValue* mediaTime, Edit* edit = nullptr, TimeValue* editStart = nullptr) const;

    // Plays media [mediaTime, mediaTime + mediaDuration) (media units) at `rate` from track
    // time trackStart.
    ResultCode insertMedia(TimeValue trackStart, TimeValue mediaTime, TimeValue mediaDuration, Fixed rate = FixedOne);
    ResultCode insertEmptySegment(TimeValue start, TimeValue duration);
    ResultCode deleteSegment(TimeValue start, TimeValue duration);
    // Stretches or squeezes [start, start + oldDuration) to newDuration, changing rates.
    ResultCode scaleSegment(TimeValue start, TimeValue oldDuration, TimeValue newDuration);
    // Inserts [sourceStart, sourceStart + sourceDuration) of `source` (this track, another
    // track of this movie, or a track of another movie, in that movie's time) at destStart.
    // Sample references are shared within the same storage; otherwise (and while this
    // track's media edits are open) the samples' bytes are copied into this movie's storage.
    ResultCode insertSegment(const Track& source, TimeValue sourceStart, TimeValue sourceDuration, TimeValue destStart);

    TrackEditState newEditState() const { return {m_id, m_edits}; }
    ResultCode useEditState(const TrackEditState& state);
    // Replaces the whole edit list (edit states of the movie, readers).
    void setEditList(const EditList& edits);

private:
    friend class Movie;
    friend class MovieReader;
    friend class MovieWriter;
    friend class MovieFlattener;

    Track(Movie* movie, uint32_t id);
    std::unique_ptr<Track> cloneFor(Movie* movie) const;
    void markChanged();
    // Pads with an empty segment up to `start` when it lies past the end; -1 means the end.
    ResultCode prepareInsertAt(TimeValue* start);

    Movie* m_movie = nullptr;
    uint32_t m_id = 0;
    uint32_t m_flags = 0x7; // enabled, in movie, in preview
    uint64_t m_creationTime = 0;
    uint64_t m_modificationTime = 0;
    int16_t m_layer = 0;
    int16_t m_alternateGroup = 0;
    int16_t m_volume = 0;
    Matrix m_matrix;
    QSizeF m_dimensions;
    std::optional<TrackAperture> m_aperture;
    std::vector<std::pair<FourCC, std::vector<uint32_t>>> m_references;
    EditList m_edits;
    std::unique_ptr<Media> m_media;
    UserData m_userData;
    std::vector<RawAtom> m_extras; // atoms of 'trak' kept as read
};

} // namespace moviekit
