// FWTCaptureTrack: cut, copy and paste. One frame travels as TIFF; a selection as the bytes of
// a self-contained movie file under the application's own type, alone on the pasteboard.
#include "FWTCaptureTrack.h"

#include "FWTCaptureTrackExchange.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTPasteboard.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "Media.h"
#include "MemoryStorage.h"
#include "Movie.h"
#include "Track.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>

namespace Result = moviekit::Result;

namespace {

// Results of these methods next to the library's own result codes; 0 means success.
constexpr int16_t kNoMovieTrack = -1;
constexpr int16_t kNoVideoOnPasteboard = 1007;
constexpr int16_t kFrameNotRendered = 1008;
constexpr int16_t kPasteboardRefused = 1009;
// Index into sDomainLevel that decides whether an unreadable pasteboard movie is logged.
constexpr int kPasteboardLogDomain = 5;

// A new movie holding the movie's selection of every track, with the same time scale.
std::unique_ptr<moviekit::Movie> copyMovieSelection(const moviekit::Movie& source, moviekit::ResultCode* error) {
    moviekit::TimeValue start = 0;
    moviekit::TimeValue duration = 0;
    source.selection(&start, &duration);
    auto copy = moviekit::Movie::newMovie(source.timeScale());
    *error = Result::NoError;
    // Tracks are numbered from 1.
    for (int i = 1; i <= source.trackCount() && *error == Result::NoError; ++i) {
        const moviekit::Track* from = source.track(i);
        if (!from->media())
            continue;
        moviekit::Track* to = copy->newTrack(from->dimensions(), from->volume(), error);
        if (!to)
            break;
        to->setLayer(from->layer());
        to->setMatrix(from->matrix());
        if (!to->newMedia(from->mediaType(), from->media()->timeScale(), error))
            break;
        to->media()->beginEdits();
        *error = to->insertSegment(*from, start, duration, 0);
        to->media()->endEdits();
    }
    return copy;
}

// The bytes of a self-contained movie file of `movie`; empty on failure.
QByteArray flattenedBytes(const moviekit::Movie& movie) {
    // The temporary folder and the file in it are removed when folder goes out of scope, which is
    // after readAll has taken the bytes.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("selection.mov"));
    if (movie.flattenToFile(path) != Result::NoError)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The movie the pasteboard holds, or null when its bytes are not a readable movie.
std::unique_ptr<moviekit::Movie> scrapMovie(const QMimeData* data) {
    if (!data || !data->hasFormat(FWTPasteboardTypeMovie))
        return nullptr;
    moviekit::ResultCode error = Result::NoError;
    // The movie is opened from the pasteboard bytes held in memory, without a file on disk.
    auto movie = moviekit::Movie::openStorage(
        std::make_shared<moviekit::MemoryStorage>(data->data(FWTPasteboardTypeMovie)), &error);
    if (!movie && sDomainLevel[kPasteboardLogDomain] >= 1)
        DXLog(QStringLiteral("%s - The movie on the pasteboard cannot be read: %d"), __func__, int(error));
    return movie;
}

// The picture of the first file the pasteboard names, else of its TIFF data; null when there
// is none or it cannot be decoded.
QImage pasteboardPicture(const QMimeData* data) {
    if (!data)
        return {};
    // Only the first URL counts, and only when it is a local file; any other URL falls through to
    // the TIFF data.
    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (!urls.isEmpty() && urls.first().isLocalFile()) {
            QImageReader reader(urls.first().toLocalFile());
            reader.setAutoTransform(true);
            return reader.read();
        }
    }
    if (data->hasFormat(FWTPasteboardTypeTIFF)) {
        QByteArray bytes = data->data(FWTPasteboardTypeTIFF);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "tiff");
        reader.setAutoTransform(true);
        return reader.read();
    }
    return {};
}

} // namespace

// Copies the picture at the movie's current time as TIFF. Returns 0 on success, kNoMovieTrack,
// kFrameNotRendered or kPasteboardRefused.
int16_t FWTCaptureTrack::copyPictToPasteboard() {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (!movie || !track || !movie->theMovie())
        return kNoMovieTrack;
    const moviekit::Movie* project = movie->theMovie();
    const double seconds = double(project->currentTime()) / double(project->timeScale());
    const auto image = DXUQuickTimeMovie::frameImageAtTime(seconds, track, project);
    QImage picture = image ? image->toQImage() : QImage();
    if (picture.isNull())
        return kFrameNotRendered;
    FWTCaptureTrackExchange::setDisplaySize(&picture, movie->movieViewSize());
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(picture)) {
        DXLog(QStringLiteral("%s - The picture could not be written as TIFF: %@"), __func__, writer.errorString());
        return kPasteboardRefused;
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(FWTPasteboardTypeTIFF, tiff);
    return FWTPasteboard::generalPasteboard().setMimeData(std::move(data)) ? 0 : kPasteboardRefused;
}

int16_t FWTCaptureTrack::copySelectionToPasteboard() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !theTrack() || !movie->theMovie())
        return kNoMovieTrack;
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    // With fewer than two frames selected, a single frame is copied instead. A selection of
    // exactly one frame is brought into view first, so that this frame is the one copied.
    if (s < 1 || e - s < 1) {
        if (s == e && s >= 1)
            movie->setFrameView(s);
        return copyPictToPasteboard();
    }
    auto holder =
        moviekit::Movie::newMovie(moviekit::TimeScale(moviekit::TimeScale(movie->movieFrameRate()) * FWTFrameDuration));
    if (!addShadowTrackToMovie(holder.get(), false, false, 0, false, true))
        return kPasteboardRefused;
    // Selection 3..5 starts at FWTFrameTime(2) and lasts FWTFrameTime(3), three frames.
    holder->setSelection(FWTFrameTime(s - 1), FWTFrameTime(e - s + 1));
    moviekit::ResultCode error = Result::NoError;
    const auto selection = copyMovieSelection(*holder, &error);
    // Flattened only when the copy succeeded; an empty result means failure either way.
    const QByteArray bytes = error == Result::NoError ? flattenedBytes(*selection) : QByteArray();
    if (bytes.isEmpty()) {
        DXLog(QStringLiteral("%s - The selection could not be put into a movie: %d"), __func__, int(error));
        return kPasteboardRefused;
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(FWTPasteboardTypeMovie, bytes);
    return FWTPasteboard::generalPasteboard().setMimeData(std::move(data)) ? 0 : kPasteboardRefused;
}

int16_t FWTCaptureTrack::cutPictToPasteboard() {
    const int16_t result = copyPictToPasteboard();
    // The frame is removed only after a successful copy, so a failed copy leaves the movie as it
    // was.
    if (result == 0)
        removePictureAtFrameView();
    return result;
}

int16_t FWTCaptureTrack::cutSelectionToPasteboard() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return kNoMovieTrack;
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    // The same two-frame threshold as copySelectionToPasteboard; anything smaller cuts a single
    // frame.
    if (s >= 1 && e - s >= 1) {
        const int16_t result = copySelectionToPasteboard();
        if (result == 0)
            removeSelectionAtFrame(s, e - s + 1);
        return result;
    }
    if (s == e && s >= 1)
        movie->setFrameView(s);
    return cutPictToPasteboard();
}

// A movie on the pasteboard wins over a picture. With neither, the view is restored and 0 is
// returned.
int16_t FWTCaptureTrack::pastePictFromPasteboardReplace(bool replace) {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie || !theTrack() || !theTrack()->media())
        return kNoMovieTrack;
    const int v = movie->frameView();
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    const int c = movie->cutPoint();
    const QMimeData* data = FWTPasteboard::generalPasteboard().mimeData();

    if (const auto scrap = scrapMovie(data))
        return pasteMovie(scrap.get(), replace, c, s, e);

    const QImage picture = pasteboardPicture(data);
    if (picture.isNull()) {
        movie->setFrameView(v);
        return 0;
    }
    const double aspect = FWTCaptureTrackExchange::pixelAspectRatioOfPicture(picture);
    int32_t result = 0;
    if (replace && v >= 1) {
        result = replaceFrameWithPicture(v, picture, aspect);
    } else {
        // The selection is set to the frame after the cut point c before insertFrame is called.
        movie->setSelectionStart(c + 1);
        movie->setSelectionEnd(c + 1);
        result = movie->insertFrame(imaging::Image::fromQImage(picture), aspect, 1, false);
        // A successful insertion shows the new frame; a failed one changed nothing.
        if (result != 0)
            movie->setFrameView(v);
    }
    return int16_t(result);
}

// The scrap's video length becomes a whole number of frames at the movie's rate: rate 12 and 2.5 s
// give 30 frames; with a scrap time scale of 600, scrapLength is 600 × 30 / 12 = 1500.
int16_t FWTCaptureTrack::pasteMovie(moviekit::Movie* scrap, bool replace, int c, int s, int e) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    scrap->setBox(movie->getMovieNSRect());
    moviekit::Track* source = scrap->firstTrackOfMediaType(moviekit::MediaType::Video);
    if (!source || !source->media())
        return kNoVideoOnPasteboard;
    source->setDimensions(movie->movieSize());
    const int rate = int(movie->movieFrameRate());
    const double seconds = double(source->duration()) / double(scrap->timeScale());
    // A movie claiming more frames than a track can place (frame × 100 in 32 bits) is damaged;
    // like an empty one it holds nothing to paste.
    const double frames = rate * seconds;
    // !(frames >= 1) also rejects NaN.
    if (!(frames >= 1) || frames > double(std::numeric_limits<int32_t>::max() / FWTFrameDuration))
        return 0;
    const int count = int(frames);

    movie->createNewUndoPoint();
    // Replaces only a valid selection; otherwise the frames are inserted after the cut point c.
    const bool replacing = replace && s >= 1 && e >= s;
    const int p = replacing ? s - 1 : c;
    if (replacing) {
        const moviekit::ResultCode error = track->deleteSegment(FWTFrameTime(s - 1), FWTFrameTime(e - s + 1));
        if (error != Result::NoError && sDomainLevel[7] >= 1)
            DXLog(QStringLiteral("%s - DeleteTrackSegment returned error %d"), __func__, int(error));
        const int removed = e - s + 1;
        // With s = 3 and e = 5, frame 2 stays 2, frame 4 becomes 0 and frame 8 becomes 5.
        followExportedFrames([=](int frame) { return frame < s ? frame : frame <= e ? 0 : frame - removed; });
        if (FWTPreviewMovieInterface* preview = movie->previewMovie())
            preview->removePreviewSegmentStarting(s - 1, removed);
        removeThumbnailsStarting(s - 1, removed);
    }
    track->media()->beginEdits();
    const moviekit::TimeValue scrapLength = moviekit::TimeValue(scrap->timeScale()) * count / rate;
    const moviekit::ResultCode result = track->insertSegment(*source, 0, scrapLength, FWTFrameTime(p));
    track->media()->endEdits();
    if (result == Result::NoError) {
        if (FWTPreviewMovieInterface* preview = movie->previewMovie())
            preview->insertPreviewSegmentStarting(p, count);
        insertThumbnailsStarting(p, count);
        // With p = 2 and count = 30, frame 2 stays 2 and frame 3 becomes 33.
        followExportedFrames([=](int frame) { return frame <= p ? frame : frame + count; });
        // The pasted frames p + 1..p + count are left selected.
        movie->setSelectionStart(p + 1);
        movie->setSelectionEnd(p + count);
    } else {
        DXLog(QStringLiteral("%s - Inserting the pasted movie failed: %d"), __func__, int(result));
    }
    updateShadows();
    announceFramesEdited();
    if (result == Result::NoError)
        movie->setFrameView(p + count);
    return int16_t(result);
}

int32_t FWTCaptureTrack::replaceFrameWithPicture(int frame, const QImage& picture, double pixelAspectRatio) {
    FWTMovie* movie = theStopMotionMovie();
    // In behind the old frame first: should the insertion fail, the old frame is still there.
    movie->setFrameView(frame);
    const int32_t result = movie->insertFrame(imaging::Image::fromQImage(picture), pixelAspectRatio, 1, false);
    if (result != 0) {
        movie->setFrameView(frame);
        return result;
    }
    // The old picture is still at frame and the new one follows it; removing the picture at the
    // view leaves the new picture as frame.
    movie->setFrameView(frame);
    removePictureAtFrameView();
    // The view and the selection are left on the one replaced frame.
    movie->setFrameView(frame);
    movie->setSelectionStart(frame);
    movie->setSelectionEnd(frame);
    return 0;
}
