#pragma once

#include "FourCC.h"
#include "Matrix.h"
#include "MovieTypes.h"
#include "RawAtom.h"
#include "ResultCode.h"
#include "Track.h"
#include "TrackEditState.h"
#include "UserData.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace moviekit {

class FileStorage;
class Storage;

// A movie: time scale, tracks, user data and display state, kept in memory, bound to a movie
// file or not.
//
// A movie bound to a file it may write (created, or opened read-write) appends the bytes of
// every new sample to that file at once, and save() appends the movie atom after them and
// turns the one before into free space; the file is a readable movie at every moment, holding
// the last saved state. flattenToFile() writes a new, self-contained file holding only the
// samples the tracks play.
//
// A movie and its tracks belong to one thread. clone() makes an independent movie (same track
// IDs, sharing sample bytes and edit lists) that may be handed to another thread.
class Movie {
public:
    enum class Permission { ReadOnly, ReadWrite };

    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    // A movie in memory; samples added to it are kept in memory.
    static std::unique_ptr<Movie> newMovie(TimeScale timeScale = 600);
    // A movie bound to no file whose new samples go to `home` (a spool file, for example).
    static std::unique_ptr<Movie> newMovie(TimeScale timeScale, std::shared_ptr<Storage> home);
    // Creates (or empties) the file at path and answers a movie bound to it; the file holds a
    // movie atom from the first save() on.
    static std::unique_ptr<Movie> createFile(const QString& path, ResultCode* error);
    static std::unique_ptr<Movie> openFile(const QString& path, Permission permission, ResultCode* error);
    // Reads the movie of any storage (bytes in memory, a file already open). The storage is
    // not written.
    static std::unique_ptr<Movie> openStorage(std::shared_ptr<Storage> storage, ResultCode* error);
    // Whether the file holds a movie this toolbox can read.
    static bool canOpenFile(const QString& path);
    // Removes a movie file.
    static ResultCode deleteFile(const QString& path);

    // An independent copy: same tracks with the same IDs, edit lists, user data and header.
    // It shares the sample bytes and is bound to no file; samples added to it stay in memory.
    std::unique_ptr<Movie> clone() const;

    // File.
    bool hasFile() const { return m_file != nullptr; }
    QString filePath() const;
    bool isWritable() const;
    // Writes the movie into its file in place (see the class comment).
    ResultCode save();
    // Writes a self-contained copy to path (replacing a file there): one media-data atom with
    // the samples the tracks play, each once, and the movie with the same track IDs. The
    // movie itself stays as it is.
    ResultCode flattenToFile(const QString& path) const;
    // Unbinds the movie from its file; it stays usable in memory, reading its samples.
    ResultCode closeFile();
    // The storage that holds new samples (the file, or memory).
    std::shared_ptr<Storage> homeStorage() const { return m_home; }

    // Header.
    TimeScale timeScale() const { return m_timeScale; }
    // Converts every edit and time of the movie to the new scale.
    ResultCode setTimeScale(TimeScale scale);
    TimeValue duration() const;
    TimeValue currentTime() const { return m_currentTime; }
    void setCurrentTime(TimeValue time);
    Fixed rate() const { return m_rate; }
    void setRate(Fixed rate) { m_rate = rate; }
    Fixed preferredRate() const { return m_preferredRate; }
    void setPreferredRate(Fixed rate);
    double preferredVolume() const { return m_preferredVolume / 256.0; }
    void setPreferredVolume(double volume);
    const Matrix& matrix() const { return m_matrix; }
    void setMatrix(const Matrix& matrix);
    // The rectangle all enabled visual tracks cover, before the movie matrix.
    QRectF naturalBounds() const;
    // Where the movie shows: its natural bounds through its matrix.
    QRectF box() const;
    // Changes the matrix so that the movie shows in `box`.
    void setBox(const QRectF& box);
    TimeValue posterTime() const { return m_posterTime; }
    void setPosterTime(TimeValue time);
    void selection(TimeValue* start, TimeValue* duration) const;
    void setSelection(TimeValue start, TimeValue duration);
    void previewRange(TimeValue* start, TimeValue* duration) const;
    void setPreviewRange(TimeValue start, TimeValue duration);
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // Which aperture dimensions tracks show as their size (ApertureMode); the file's track
    // headers store the size of the mode set when saving.
    uint32_t apertureMode() const { return m_apertureMode; }
    void setApertureMode(uint32_t mode) { m_apertureMode = mode; }
    // Removes the aperture dimensions of every track.
    void removeApertureDimensions();
    // Set by every change of the movie, its tracks, media and user data.
    bool hasChanged() const;
    void clearChanged();
    void markChanged() { m_changed = true; }

    UserData& userData() { return m_userData; }
    const UserData& userData() const { return m_userData; }

    // Tracks, from 1 in the order of the file.
    int trackCount() const { return int(m_tracks.size()); }
    Track* track(int index) const;
    Track* trackByID(uint32_t id) const;
    Track* firstTrackOfMediaType(FourCC type) const;
    // A new, empty track of that size; volume 1.0 is full sound volume.
    Track* newTrack(const QSizeF& dimensions, double volume, ResultCode* error = nullptr);
    ResultCode disposeTrack(Track* track);
    uint32_t nextTrackID() const { return m_nextTrackID; }

    MovieEditState newEditState() const;
    // Puts every track's edit list back; tracks made since get an empty one.
    ResultCode useEditState(const MovieEditState& state);

private:
    friend class MovieReader;
    friend class MovieWriter;
    friend class MovieFlattener;
    friend class Track;

    explicit Movie(TimeScale scale);

    TimeScale m_timeScale = 600;
    uint64_t m_creationTime = 0;
    uint64_t m_modificationTime = 0;
    Fixed m_preferredRate = FixedOne;
    int16_t m_preferredVolume = 256;
    Matrix m_matrix;
    TimeValue m_previewTime = 0;
    TimeValue m_previewDuration = 0;
    TimeValue m_posterTime = 0;
    TimeValue m_selectionTime = 0;
    TimeValue m_selectionDuration = 0;
    TimeValue m_currentTime = 0;
    uint32_t m_nextTrackID = 1;
    Fixed m_rate = 0;
    bool m_active = true;
    bool m_changed = false;
    uint32_t m_apertureMode = ApertureMode::Classic;
    std::vector<std::unique_ptr<Track>> m_tracks;
    UserData m_userData;
    std::vector<RawAtom> m_extras; // atoms of 'moov' kept as read

    // The file this movie is bound to, where its movie atom is, and older movie atoms that
    // the next save turns into free space.
    std::shared_ptr<FileStorage> m_file;
    int64_t m_movieAtomOffset = -1;
    std::vector<int64_t> m_staleMovieAtoms;
    std::shared_ptr<Storage> m_home;
};

// Seconds since 1904-01-01, as the file stores creation and modification times.
uint64_t currentMovieClock();

} // namespace moviekit
