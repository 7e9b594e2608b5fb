// DXPreviewMovie: the render. The main thread clones the project movie (prepareRendering);
// the render thread exports the dirty range of the clone through the preview export setting,
// splices the rendered segment into the preview movie and flattens it into a new file.
#include "DXPreviewMovie.h"

#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "FWTUserDefaultsController.h"

#include "DXLog.h"

#include "Bundle.h"
#include "ExportSettingsFile.h"
#include "Media.h"
#include "MovieExporter.h"
#include "Track.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>

namespace {

// This is empty unless one is set. When empty, getPreviewMovieSize falls back to the primary
// screen.
std::function<QSize()>& screenSizeProvider() {
    static std::function<QSize()> provider;
    return provider;
}

// An empty value means the exchange folder is used.
QString& temporaryFolderOverride() {
    static QString folder;
    return folder;
}

// The counter is atomic because both the main thread and the render thread build temp paths. The
// first number handed out is 1000001.
std::atomic<int> sUniqueNumber{1000000};

} // namespace

void DXPreviewMovie::setScreenSizeProvider(std::function<QSize()> provider) {
    screenSizeProvider() = std::move(provider);
}

void DXPreviewMovie::setTemporaryFolder(const QString& folder) { temporaryFolderOverride() = folder; }

QString DXPreviewMovie::temporaryFolder() {
    if (!temporaryFolderOverride().isEmpty())
        return temporaryFolderOverride();
    return FWTUserDefaultsController::exchangeFolder();
}

int DXPreviewMovie::getUniqueNumber() { return ++sUniqueNumber; }

// An empty folder yields an empty path, which every caller treats as a failure. For example,
// folder "/tmp", base "Render", pid 412 and number 1000001 give
// "/tmp/.Render_412_1000001.mov.noindex".
QString DXPreviewMovie::createTempFilePathForFileName(const QString& baseName) {
    const QString folder = temporaryFolder();
    if (folder.isEmpty())
        return {};
    // The process id in the name: two running instances share the exchange folder, and the
    // launch clean-up of one must recognise the live files of the other.
    return QStringLiteral("%1/.%2_%3_%4.mov.noindex")
        .arg(folder, baseName)
        .arg(QCoreApplication::applicationPid())
        .arg(getUniqueNumber());
}

QSize DXPreviewMovie::getPreviewMovieSize() const {
    if (!m_movie)
        return {};
    const QSize movieSize(int(m_movie->movieWidth()), int(m_movie->movieHeight()));
    QSize screen;
    if (screenSizeProvider())
        screen = screenSizeProvider()();
    else if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && app->primaryScreen())
        screen = app->primaryScreen()->size();
    // A movie that fits on the screen, or an unknown screen size, keeps its own size and is never
    // scaled up.
    if (screen.isEmpty() || (movieSize.width() <= screen.width() && movieSize.height() <= screen.height()))
        return movieSize;
    // Fitted inside the screen with the aspect ratio kept, truncated to whole pixels.
    const double scale =
        std::min(double(screen.width()) / movieSize.width(), double(screen.height()) / movieSize.height());
    // For example, 3840x2160 on a 1920x1200 screen gives scale = min(0.5, 0.556) = 0.5, which
    // yields 1920x1080.
    return QSize(int(movieSize.width() * scale), int(movieSize.height() * scale));
}

// Returns NothingToRender when the preview is clean, ParameterError when cloning fails, and 0 when
// m_masterMovieCopy and the m_render* fields are ready for renderPreviewMovieOnThread.
int16_t DXPreviewMovie::prepareRendering() {
    if (!previewIsDirty() || !m_movie || !m_movie->theMovie())
        return NothingToRender;
    // The clone is taken between the prepare and restore calls, so the project movie is returned
    // to its previous state even when cloning fails.
    m_movie->prepareMovieForSaveOperation(false);
    std::unique_ptr<moviekit::Movie> master = m_movie->createCloneMovie();
    m_movie->restoreMovieAfterSaveOperation();
    if (!master)
        return moviekit::Result::ParameterError;
    // The preview holds pictures only, of the tracks that show.
    for (int i = master->trackCount(); i >= 1; --i) {
        moviekit::Track* track = master->track(i);
        if (track->mediaType() == moviekit::MediaType::Sound || !track->isEnabled())
            master->disposeTrack(track);
    }
    // What the thread needs of the project is read here, on the main thread.
    m_renderSize = getPreviewMovieSize();
    m_renderFrameRate = int(m_movie->movieFrameRate());
    moviekit::Track* video = m_movie->videoTrack();
    // Without a video track the frame count is 0, so a full render of an empty range finishes with
    // NothingToRender.
    m_renderFrameCount = video ? int(FWTFrameIndex(video->duration())) : 0;
    // A preset's id is used only when it is non-empty. Otherwise the default setting applies.
    m_renderSettingID = DXPreviewDefaultSettingID;
    if (std::shared_ptr<FWTMoviePreset> settings = m_movie->usedMoviePreset()) {
        const QString id = settings->objectForKey(DXPreviewSettingIDKey).toString();
        if (!id.isEmpty())
            m_renderSettingID = id;
    }
    m_renderSettingsPath = platform::Bundle::mainBundle()->pathForResource(
        QStringLiteral("Preview"), QStringLiteral("qecs"), QStringLiteral("ExportSettings"));
    m_masterMovieCopy = std::move(master);
    return 0;
}

void DXPreviewMovie::renderPreviewMovieOnThread() {
    m_isRendering = true;
    DirtyRange range;
    {
        std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
        // Without a preview movie everything is rendered.
        if (!m_previewMovie)
            m_dirty = {true, 0, m_renderFrameCount};
        range = m_dirty;
    }
    // Every exit goes through finishRender with a result code.
    if (!range.dirty || range.end <= range.start || !m_masterMovieCopy) {
        finishRender(NothingToRender);
        return;
    }
    std::optional<moviekit::ExportSettingsFile> file = moviekit::ExportSettingsFile::fromFile(m_renderSettingsPath);
    std::optional<moviekit::ExportSetting> setting = file ? file->settingForID(m_renderSettingID) : std::nullopt;
    if (!setting) {
        finishRender(SettingNotFound);
        return;
    }
    // The rendered file counts movie time as the preview movie does, so its segment splices in
    // without rounding.
    setting->muxerOptions.insert(QStringLiteral("movie_timescale"),
                                 QString::number(moviekit::TimeScale(m_renderFrameRate * FWTFrameDuration)));
    moviekit::MovieExporter exporter(*setting);
    exporter.setExportedMovieWidth(m_renderSize.width());
    exporter.setExportedMovieHeight(m_renderSize.height());
    exporter.setExportedMovieFrameRate(m_renderFrameRate);
    // The hook only observes progress. The value of checkRenderThreadState is what the exporter
    // gets back.
    exporter.setProgress([this](double fraction) {
        if (m_exportProgressHook)
            m_exportProgressHook(fraction);
        return checkRenderThreadState();
    });
    // The prefix is used without its first character, and createTempFilePathForFileName adds a
    // leading dot of its own.
    const QString renderPath = createTempFilePathForFileName(FWTRenderMovieFilePrefix.mid(1));
    if (renderPath.isEmpty()) {
        finishRender(ExportFailed);
        return;
    }
    const moviekit::ResultCode exported = exporter.exportMovie(
        *m_masterMovieCopy, renderPath, FWTFrameTime(range.start), FWTFrameTime(range.end - range.start));
    if (exported != moviekit::Result::NoError) {
        QFile::remove(renderPath);
        // A cancelled export counts as nothing rendered, and any other failure counts as
        // ExportFailed. The partial file is removed either way.
        finishRender(exported == moviekit::MovieExporter::UserCanceled ? int16_t(NothingToRender)
                                                                       : int16_t(ExportFailed));
        return;
    }
    int16_t result = 0;
    {
        // The dirty-state lock is taken before the preview lock, so any other path needing both
        // must take them in this order.
        std::lock_guard<std::mutex> dirtyLock(m_dirtyStateLock);
        if (m_command == CommandCancel || m_state == StateStopping) {
            // An edit arrived during the export: the rendered segment shows old pictures.
            result = NothingToRender;
        } else {
            std::lock_guard<std::recursive_mutex> lock(m_previewMovieLock);
            result = spliceRenderedSegment(range, renderPath);
        }
    }
    // The render file is removed whatever the outcome, since a successful splice has already
    // flattened its pictures into a new preview file.
    QFile::remove(renderPath);
    if (result == 0)
        announceDirtyRange();
    finishRender(result);
}

// The caller holds both locks. It returns 0 on success. On failure the preview movie is rolled
// back to its prior edit state, except when reopening the flattened file fails, which leaves no
// preview movie.
int16_t DXPreviewMovie::spliceRenderedSegment(const DirtyRange& range, const QString& renderPath) {
    if (!m_previewMovie) {
        const int16_t created =
            createPreviewMovieFile(m_renderSize.width(), m_renderSize.height(), m_renderFrameRate, m_renderFrameCount);
        if (created != 0)
            return created;
    }
    moviekit::ResultCode error = moviekit::Result::NoError;
    std::unique_ptr<moviekit::Movie> rendered =
        moviekit::Movie::openFile(renderPath, moviekit::Movie::Permission::ReadOnly, &error);
    moviekit::Track* source = rendered ? rendered->firstTrackOfMediaType(moviekit::MediaType::Video) : nullptr;
    moviekit::Track* target = m_previewMovie->track(1);
    // The time scales must match exactly; the render's movie_timescale option exists to make them
    // equal.
    if (!source || !target || rendered->timeScale() != m_previewMovie->timeScale())
        return error != moviekit::Result::NoError ? error : int16_t(ExportFailed);
    const moviekit::TimeValue start = FWTFrameTime(range.start);
    const moviekit::TimeValue length = FWTFrameTime(range.end - range.start);
    const moviekit::MovieEditState before = m_previewMovie->newEditState();
    // Only the part of the range that exists is deleted, because the preview can be shorter than
    // the range. For example, with the target ending at frame 100 and a range of 90..110, just 10
    // frames are removed.
    const moviekit::TimeValue present = std::min(length, target->duration() - start);
    if (present > 0)
        error = target->deleteSegment(start, present);
    if (error == moviekit::Result::NoError)
        error = target->insertSegment(*source, 0, std::min(length, source->duration()), start);
    rendered.reset();
    if (error != moviekit::Result::NoError) {
        m_previewMovie->useEditState(before);
        return error;
    }
    const QString newPath = createTempFilePathForFileName(FWTPreviewMovieFilePrefix.mid(1));
    if (newPath.isEmpty()) {
        m_previewMovie->useEditState(before);
        return CreatePreviewFileFailed;
    }
    error = m_previewMovie->flattenToFile(newPath);
    if (error != moviekit::Result::NoError) {
        QFile::remove(newPath);
        m_previewMovie->useEditState(before);
        return error;
    }
    // The flattened file replaces the old preview movie and its file.
    m_previewMovie.reset();
    // The saved edit states belong to the movie just released, so they are discarded with it.
    m_editStates.clear();
    if (!m_previewTempFile.isEmpty())
        QFile::remove(m_previewTempFile);
    m_previewTempFile.clear();
    std::unique_ptr<moviekit::Movie> loaded =
        moviekit::Movie::openFile(newPath, moviekit::Movie::Permission::ReadWrite, &error);
    if (!loaded) {
        // No preview movie: the next render starts from an empty one.
        QFile::remove(newPath);
        return error != moviekit::Result::NoError ? error : int16_t(CreatePreviewFileFailed);
    }
    loaded->setActive(false);
    m_previewMovie = std::move(loaded);
    // The undo id changes whenever the preview movie is replaced or created, even when creation
    // then fails.
    ++m_previewMovieUndoID;
    m_previewTempFile = newPath;
    m_dirty = {};
    return 0;
}

int16_t DXPreviewMovie::createPreviewMovieFile(int width, int height, int frameRate, int frameCount) {
    const QString path = createTempFilePathForFileName(FWTPreviewMovieFilePrefix.mid(1));
    // The path is stored before the check, and it is cleared again on every failure.
    m_previewTempFile = path;
    if (path.isEmpty())
        return CreatePreviewFileFailed;
    moviekit::ResultCode error = moviekit::Result::NoError;
    std::unique_ptr<moviekit::Movie> movie = moviekit::Movie::createFile(path, &error);
    ++m_previewMovieUndoID;
    if (!movie) {
        m_previewTempFile.clear();
        return CreatePreviewFileFailed;
    }
    const moviekit::TimeScale scale = moviekit::TimeScale(moviekit::TimeScale(frameRate) * FWTFrameDuration);
    error = movie->setTimeScale(scale);
    moviekit::Track* track =
        error == moviekit::Result::NoError ? movie->newTrack(QSizeF(width, height), 0, &error) : nullptr;
    if (track && track->newMedia(moviekit::MediaType::Video, scale, &error) && frameCount > 0)
        error = track->insertEmptySegment(0, FWTFrameTime(frameCount));
    if (error != moviekit::Result::NoError) {
        QFile::remove(path);
        m_previewTempFile.clear();
        return error;
    }
    movie->setActive(false);
    m_previewMovie = std::move(movie);
    m_editStates.clear();
    return 0;
}
