/*
 * Makes movies (in memory, on a new file, from an opened file or any storage), saves them into
 * their file and edits their header and tracks. Opening scans the layout, reads the newest movie
 * atom, and for read-write use repairs the file's end and retires older movie atoms. Saving closes
 * media data, appends a new movie atom and turns the old ones into 'free'. Every atom write is
 * followed by a sync. m_changed, with the modified flags of the user data, records unsaved edits;
 * clearChanged runs whenever the movie matches its file.
 */
#include "Movie.h"

#include "FileStorage.h"
#include "MemoryStorage.h"
#include "MovieFileScanner.h"
#include "MovieFlattener.h"
#include "MovieReader.h"
#include "MovieWriter.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <unistd.h>

namespace moviekit {

uint64_t currentMovieClock() {
    // Seconds from 1904-01-01 to 1970-01-01.
    return uint64_t(std::time(nullptr)) + 2082844800ull;
}

namespace {
template <typename T>
std::unique_ptr<T> fail(ResultCode* error, ResultCode code) {
    if (error) {
        *error = code;
    }
    return nullptr;
}

// Rounds to the nearest tick, halves away from zero, with a 128-bit product so t * to cannot
// overflow: 10 ticks at 600 become (300 + 300) / 600 = 1 at 30. A from of 0 or below leaves t as
// is.
TimeValue rescaleTime(TimeValue t, TimeScale from, TimeScale to) {
    if (from == to || from <= 0) {
        return t;
    }
    return TimeValue((__int128(t) * to + (t >= 0 ? from / 2 : -from / 2)) / from);
}
} // namespace

Movie::Movie(TimeScale scale) : m_timeScale(scale) { m_creationTime = m_modificationTime = currentMovieClock(); }

Movie::~Movie() {
    // Dispose of the tracks before the storages they read go.
    m_tracks.clear();
}

std::unique_ptr<Movie> Movie::newMovie(TimeScale timeScale) {
    // A time scale of 0 or below falls back to 600.
    std::unique_ptr<Movie> movie(new Movie(timeScale > 0 ? timeScale : 600));
    movie->m_home = std::make_shared<MemoryStorage>();
    return movie;
}

std::unique_ptr<Movie> Movie::newMovie(TimeScale timeScale, std::shared_ptr<Storage> home) {
    std::unique_ptr<Movie> movie = newMovie(timeScale);
    // A null or read-only home is ignored and the movie keeps its memory storage.
    if (home && home->isWritable()) {
        movie->m_home = std::move(home);
    }
    return movie;
}

std::unique_ptr<Movie> Movie::createFile(const QString& path, ResultCode* error) {
    ResultCode rc = Result::NoError;
    std::shared_ptr<FileStorage> file = FileStorage::create(path, &rc);
    if (!file) {
        return fail<Movie>(error, rc);
    }
    // The file-type atom goes first. m_movieAtomOffset stays -1, so the first save has no old atom
    // to retire, and m_changed stays set until that save.
    if ((rc = file->appendAtom(MovieWriter::fileTypeAtom(), nullptr)) != Result::NoError) {
        return fail<Movie>(error, rc);
    }
    std::unique_ptr<Movie> movie(new Movie(600));
    movie->m_file = file;
    movie->m_home = file;
    movie->m_changed = true;
    if (error) {
        *error = Result::NoError;
    }
    return movie;
}

std::unique_ptr<Movie> Movie::openFile(const QString& path, Permission permission, ResultCode* error) {
    ResultCode rc = Result::NoError;
    const bool writable = permission == Permission::ReadWrite;
    std::shared_ptr<FileStorage> file = FileStorage::open(path, writable, &rc);
    if (!file) {
        return fail<Movie>(error, rc);
    }
    // A read-only open stops after reading; only a writable one prepares the file's end below.
    const MovieFileScanner::Layout layout = MovieFileScanner::scan(*file);
    std::unique_ptr<Movie> movie(new Movie(600));
    movie->m_home = file;
    int64_t chosen = -1;
    if ((rc = MovieReader::readNewest(file, layout, movie.get(), &chosen)) != Result::NoError) {
        return fail<Movie>(error, rc);
    }
    if (writable && layout.malformed) {
        // Atoms appended after a header we cannot read could never be found again.
        return fail<Movie>(error, Result::BadMovieAtom);
    }
    if (writable) {
        // Make the end of the file ready for appending: drop the remains of a write that did
        // not finish, and continue a media-data atom left open.
        if (layout.truncatedTail && layout.completeEnd < file->size()) {
            if ((rc = file->truncate(layout.completeEnd)) != Result::NoError) {
                return fail<Movie>(error, rc);
            }
        }
        // An open media-data atom is adopted so that later samples extend it; otherwise the last
        // atom's size is fixed by the scanner.
        if (layout.openMediaDataWide >= 0) {
            file->adoptOpenMediaData(layout.openMediaDataWide);
        } else if (layout.lastAtomRunsToEnd >= 0) {
            if ((rc = MovieFileScanner::fixSizeOfLastAtom(*file, layout.lastAtomRunsToEnd)) != Result::NoError) {
                return fail<Movie>(error, rc);
            }
        }
        // Retire every other movie atom now rather than at the next save: a program ended
        // between a save's append and its retiring of the old atom leaves two, other readers
        // take the first one they meet, and a second such end before a save would otherwise
        // leave them reading an older state than ours. One that cannot be retired now is
        // tried again at the next save.
        bool retired = false;
        for (const auto& candidate : layout.movieAtoms) {
            if (candidate.offset == chosen) {
                continue;
            }
            // The atom's type sits in the four bytes after its 32-bit size, so writing 'free'
            // there turns the whole atom into free space. Failures are kept for the next save to
            // retry.
            if (file->writeAt(candidate.offset + 4, QByteArrayLiteral("free")) == Result::NoError) {
                retired = true;
            } else {
                movie->m_staleMovieAtoms.push_back(candidate.offset);
            }
        }
        if (retired) {
            (void)file->sync();
        }
    }
    movie->m_file = file;
    movie->m_movieAtomOffset = chosen;
    // The movie now matches the file, so it starts unchanged.
    movie->clearChanged();
    if (error) {
        *error = Result::NoError;
    }
    return movie;
}

std::unique_ptr<Movie> Movie::openStorage(std::shared_ptr<Storage> storage, ResultCode* error) {
    if (!storage) {
        return fail<Movie>(error, Result::ParameterError);
    }
    const MovieFileScanner::Layout layout = MovieFileScanner::scan(*storage);
    std::unique_ptr<Movie> movie(new Movie(600));
    // The storage is only read and m_file stays null, so save() answers InvalidMovie and new
    // samples go to memory.
    movie->m_home = std::make_shared<MemoryStorage>();
    int64_t chosen = -1;
    if (const ResultCode rc = MovieReader::readNewest(storage, layout, movie.get(), &chosen); rc != Result::NoError) {
        return fail<Movie>(error, rc);
    }
    movie->clearChanged();
    if (error) {
        *error = Result::NoError;
    }
    return movie;
}

bool Movie::canOpenFile(const QString& path) {
    ResultCode rc = Result::NoError;
    // The movie read is thrown away; only whether reading succeeded counts.
    return openFile(path, Permission::ReadOnly, &rc) != nullptr;
}

ResultCode Movie::deleteFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0) {
        // A missing file gives FileNotFound; every other failure is reported as PermissionDenied.
        return errno == ENOENT ? Result::FileNotFound : Result::PermissionDenied;
    }
    return Result::NoError;
}

std::unique_ptr<Movie> Movie::clone() const {
    // Copies the header but not m_rate, which starts at 0, nor the file binding; each track is
    // cloned to point at the copy.
    std::unique_ptr<Movie> copy(new Movie(m_timeScale));
    copy->m_creationTime = m_creationTime;
    copy->m_modificationTime = m_modificationTime;
    copy->m_preferredRate = m_preferredRate;
    copy->m_preferredVolume = m_preferredVolume;
    copy->m_matrix = m_matrix;
    copy->m_previewTime = m_previewTime;
    copy->m_previewDuration = m_previewDuration;
    copy->m_posterTime = m_posterTime;
    copy->m_selectionTime = m_selectionTime;
    copy->m_selectionDuration = m_selectionDuration;
    copy->m_currentTime = m_currentTime;
    copy->m_nextTrackID = m_nextTrackID;
    copy->m_active = m_active;
    copy->m_apertureMode = m_apertureMode;
    copy->m_userData = m_userData;
    copy->m_extras = m_extras;
    copy->m_home = std::make_shared<MemoryStorage>();
    copy->m_tracks.reserve(m_tracks.size());
    for (const auto& t : m_tracks) {
        copy->m_tracks.push_back(t->cloneFor(copy.get()));
    }
    copy->clearChanged();
    return copy;
}

QString Movie::filePath() const { return m_file ? m_file->path() : QString(); }

bool Movie::isWritable() const { return m_file && m_file->isWritable(); }

ResultCode Movie::save() {
    if (!m_file) {
        return Result::InvalidMovie;
    }
    if (!m_file->isWritable()) {
        return Result::WritePermission;
    }
    // The new modification time is set before the atom is built, so the saved atom carries it.
    m_modificationTime = currentMovieClock();
    QByteArray atom;
    if (const ResultCode rc = MovieWriter::writeMovieAtom(*this, m_file->identity(), &atom); rc != Result::NoError) {
        return rc;
    }
    // Media data first, then the new movie atom, then the old one becomes free space: a crash
    // at any step leaves a file whose newest complete movie atom is a saved state.
    if (const ResultCode rc = m_file->closeMediaData(); rc != Result::NoError) {
        return rc;
    }
    if (const ResultCode rc = m_file->sync(); rc != Result::NoError) {
        return rc;
    }
    int64_t offset = -1;
    // offset receives where the new atom starts, which becomes m_movieAtomOffset.
    if (const ResultCode rc = m_file->appendAtom(atom, &offset); rc != Result::NoError) {
        return rc;
    }
    if (const ResultCode rc = m_file->sync(); rc != Result::NoError) {
        return rc;
    }
    // Every stale atom and the previous one are retired; m_staleMovieAtoms is cleared first so it
    // ends up holding only those that failed again. A failure here does not fail the save.
    std::vector<int64_t> old = m_staleMovieAtoms;
    if (m_movieAtomOffset >= 0) {
        old.push_back(m_movieAtomOffset);
    }
    m_movieAtomOffset = offset;
    m_staleMovieAtoms.clear();
    for (const int64_t at : old) {
        if (const ResultCode rc = m_file->writeAt(at + 4, QByteArrayLiteral("free")); rc != Result::NoError) {
            m_staleMovieAtoms.push_back(at);
        }
    }
    (void)m_file->sync();
    clearChanged();
    return Result::NoError;
}

ResultCode Movie::flattenToFile(const QString& path) const { return MovieFlattener::flatten(*this, path); }

ResultCode Movie::closeFile() {
    if (!m_file) {
        return Result::NoError;
    }
    ResultCode rc = Result::NoError;
    // Open media data is closed only on a writable file; its result is returned, but the movie is
    // unbound either way.
    if (m_file->isWritable()) {
        rc = m_file->closeMediaData();
    }
    // A movie whose new samples went to the file keeps adding them in memory from now on.
    if (m_home == m_file) {
        m_home = std::make_shared<MemoryStorage>();
    }
    m_file.reset();
    m_movieAtomOffset = -1;
    m_staleMovieAtoms.clear();
    return rc;
}

ResultCode Movie::setTimeScale(TimeScale scale) {
    if (scale <= 0) {
        return Result::ParameterError;
    }
    if (scale == m_timeScale) {
        return Result::NoError;
    }
    // Media time scales are untouched; only the movie-scale values change: edit durations and the
    // current, poster, selection and preview times.
    const TimeScale old = m_timeScale;
    for (const auto& t : m_tracks) {
        std::vector<Edit> edits = t->m_edits.edits();
        TimeValue oldPosition = 0;
        TimeValue newPosition = 0;
        std::vector<Edit> converted;
        converted.reserve(edits.size());
        // Each edit's end is rescaled from the running total and its new duration is that end
        // minus the previous one, so rounding does not add up: edits of 300 and 300 at 600 end at
        // 13 and 25 at 25, giving 13 and 12. An edit that rounds to nothing is dropped.
        for (Edit e : edits) {
            oldPosition += e.duration;
            const TimeValue end = rescaleTime(oldPosition, old, scale);
            e.duration = end - newPosition;
            newPosition = end;
            if (e.duration > 0) {
                converted.push_back(e);
            }
        }
        t->m_edits = EditList::fromEdits(converted);
    }
    m_currentTime = rescaleTime(m_currentTime, old, scale);
    m_posterTime = rescaleTime(m_posterTime, old, scale);
    m_selectionTime = rescaleTime(m_selectionTime, old, scale);
    m_selectionDuration = rescaleTime(m_selectionDuration, old, scale);
    m_previewTime = rescaleTime(m_previewTime, old, scale);
    m_previewDuration = rescaleTime(m_previewDuration, old, scale);
    m_timeScale = scale;
    markChanged();
    return Result::NoError;
}

TimeValue Movie::duration() const {
    // The longest track's duration, or 0 without tracks.
    TimeValue d = 0;
    for (const auto& t : m_tracks) {
        d = std::max(d, t->duration());
    }
    return d;
}

// Clamped at 0; like setRate and setSelection, it does not mark the movie changed.
void Movie::setCurrentTime(TimeValue time) { m_currentTime = std::max<TimeValue>(0, time); }

void Movie::setPreferredRate(Fixed rate) {
    m_preferredRate = rate;
    markChanged();
}

void Movie::setPreferredVolume(double volume) {
    // Clamped to the range of 8.8 fixed point and rounded: 0.5 becomes 128, 127.99 becomes 32765.
    m_preferredVolume = int16_t(std::lround(std::clamp(volume, -128.0, 127.99) * 256.0));
    markChanged();
}

void Movie::setMatrix(const Matrix& matrix) {
    // An equal matrix leaves the changed flag alone.
    if (!(matrix == m_matrix)) {
        m_matrix = matrix;
        markChanged();
    }
}

QRectF Movie::naturalBounds() const {
    QRectF bounds;
    for (const auto& t : m_tracks) {
        const QSizeF size = t->dimensionsForApertureMode(m_apertureMode);
        // Disabled tracks and tracks without a positive size for the aperture mode are skipped;
        // with none left the result is an empty rectangle.
        if (!t->isEnabled() || size.width() <= 0 || size.height() <= 0) {
            continue;
        }
        bounds = bounds.united(t->matrix().mapRect(QRectF(QPointF(0, 0), size)));
    }
    return bounds;
}

QRectF Movie::box() const { return m_matrix.mapRect(naturalBounds()); }

void Movie::setBox(const QRectF& box) {
    const QRectF natural = naturalBounds();
    // Without natural bounds there is nothing to scale, so the box only moves the movie.
    if (natural.width() <= 0 || natural.height() <= 0) {
        setMatrix(Matrix::translation(box.x(), box.y()));
        return;
    }
    const double sx = box.width() / natural.width();
    const double sy = box.height() / natural.height();
    // Scales, then translates so the natural top-left lands on the box's: natural (10, 20, 100,
    // 50) into (0, 0, 200, 100) scales by 2 and shifts by (-20, -40).
    setMatrix(Matrix::scale(sx, sy).then(Matrix::translation(box.x() - natural.x() * sx, box.y() - natural.y() * sy)));
}

void Movie::setPosterTime(TimeValue time) {
    m_posterTime = time;
    markChanged();
}

void Movie::selection(TimeValue* start, TimeValue* length) const {
    if (start) {
        *start = m_selectionTime;
    }
    if (length) {
        *length = m_selectionDuration;
    }
}

void Movie::setSelection(TimeValue start, TimeValue length) {
    m_selectionTime = start;
    m_selectionDuration = length;
}

void Movie::previewRange(TimeValue* start, TimeValue* length) const {
    if (start) {
        *start = m_previewTime;
    }
    if (length) {
        *length = m_previewDuration;
    }
}

void Movie::setPreviewRange(TimeValue start, TimeValue length) {
    m_previewTime = start;
    m_previewDuration = length;
    markChanged();
}

// Does not mark the movie changed itself.
void Movie::removeApertureDimensions() {
    for (const auto& t : m_tracks) {
        t->removeAperture();
    }
}

bool Movie::hasChanged() const {
    // Track user data counts as well as the movie's own.
    if (m_changed || m_userData.isModified()) {
        return true;
    }
    return std::any_of(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t->m_userData.isModified(); });
}

void Movie::clearChanged() {
    m_changed = false;
    m_userData.clearModified();
    for (const auto& t : m_tracks) {
        t->m_userData.clearModified();
    }
}

Track* Movie::track(int index) const {
    // Indices run from 1; one out of range gives null.
    if (index < 1 || index > trackCount()) {
        return nullptr;
    }
    return m_tracks[size_t(index - 1)].get();
}

Track* Movie::trackByID(uint32_t id) const {
    for (const auto& t : m_tracks) {
        if (t->id() == id) {
            return t.get();
        }
    }
    return nullptr;
}

Track* Movie::firstTrackOfMediaType(FourCC type) const {
    for (const auto& t : m_tracks) {
        if (t->mediaType() == type) {
            return t.get();
        }
    }
    return nullptr;
}

Track* Movie::newTrack(const QSizeF& requested, double volume, ResultCode* error) {
    // A default QSizeF is invalid, so it becomes 0 by 0. Negative sizes are refused, as is any
    // track once the ID counter has wrapped to 0.
    const QSizeF dimensions = requested == QSizeF() ? QSizeF(0, 0) : requested; // no size: a track without picture
    if (dimensions.width() < 0 || dimensions.height() < 0 || m_nextTrackID == 0) {
        if (error) {
            *error = Result::ParameterError;
        }
        return nullptr;
    }
    std::unique_ptr<Track> track(new Track(this, m_nextTrackID++));
    track->m_dimensions = dimensions;
    track->setVolume(volume);
    m_tracks.push_back(std::move(track));
    markChanged();
    if (error) {
        *error = Result::NoError;
    }
    return m_tracks.back().get();
}

ResultCode Movie::disposeTrack(Track* track) {
    auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [track](const auto& t) { return t.get() == track; });
    if (it == m_tracks.end()) {
        return Result::TrackNotInMovie;
    }
    // Erasing destroys the track, so the caller's pointer is no longer valid. A pointer not in
    // this movie gives TrackNotInMovie.
    m_tracks.erase(it);
    markChanged();
    return Result::NoError;
}

MovieEditState Movie::newEditState() const {
    MovieEditState state;
    state.tracks.reserve(m_tracks.size());
    for (const auto& t : m_tracks) {
        // One entry per track, in track order.
        state.tracks.push_back(t->newEditState());
    }
    return state;
}

ResultCode Movie::useEditState(const MovieEditState& state) {
    for (const auto& t : m_tracks) {
        // Entries are matched by track ID; entries for tracks no longer in the movie are ignored,
        // and it always answers NoError.
        auto it = std::find_if(state.tracks.begin(), state.tracks.end(),
                               [&](const TrackEditState& s) { return s.trackID == t->id(); });
        t->setEditList(it != state.tracks.end() ? it->edits : EditList());
    }
    return Result::NoError;
}

} // namespace moviekit
