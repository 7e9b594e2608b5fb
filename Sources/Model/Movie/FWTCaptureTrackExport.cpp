// FWTCaptureTrack: frames as PNG files, for a folder the user chooses or for the graphics
// application, and taking the files the graphics application changed back into the movie.
#include "FWTCaptureTrack.h"

#include "FWTCaptureTrackExchange.h"
#include "FWTFrameExchangeDialogs.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMovieWindowDelegate.h"

#include "DXLog.h"
#include "DXUQuickTimeMovie.h"

#include "LocalizedString.h"
#include "Media.h"
#include "Movie.h"
#include "Track.h"
#include "UserDefaults.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSaveFile>

namespace {

// The user-defaults key whose string value is the program that openFrameWithGraphicsApplication
// starts with each exported file; when the value is empty, no file is opened and the user is asked
// whether to go on.
const QString kGraphicsApplicationPathKey = QStringLiteral("Graphics Application Path");
// Passed as the third argument of every setProgress call in exportFramesToFolder.
constexpr int kExportOperation = 20;
// Index into sDomainLevel that decides whether exportFramesToFolder logs a frame it could not
// write.
constexpr int kExportLogDomain = 6;

// The key is also given as the third argument of the lookup. Callers pass whole English sentences,
// some holding "%d" or "%@", which they replace themselves after the lookup.
QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

// "%d" the frame number, "%@" the extension, "%%" a percent sign; anything else as written.
QString fileNameFromFormat(const QString& format, int frame, const QString& extension) {
    // Example: format "Film_%d.%@", frame 7 and extension "png" give "Film_7.png"; "100%%_%d" with
    // frame 3 gives "100%_3". An unknown pair such as "%x" is copied as written.
    QString name;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The bound check keeps a '%' in the last position from reading past the end; it falls
        // through and is copied like any other character.
        if (format[i] == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format[i + 1];
            if (next == QLatin1Char('d')) {
                name += QString::number(frame);
                // Skips the letter after the '%', so together with the loop's own ++i both
                // characters are consumed.
                ++i;
                continue;
            }
            if (next == QLatin1Char('@')) {
                name += extension;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                name += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        name += format[i];
    }
    return name;
}

// The name shown in alerts: the last path component without its last suffix, e.g.
// "/Apps/Paint.app" gives "Paint".
QString applicationDisplayName(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Stored when a file is handed out and compared again in checkForModifiedFiles; a different date
// is what marks the file as changed.
QDateTime modificationDate(const QString& path) { return QFileInfo(path).fileTime(QFileDevice::FileModificationTime); }

} // namespace

// The folder function is held by FWTCaptureTrackExchange and not by this track; exchangeFolder
// reads it back the same way.
void FWTCaptureTrack::setExchangeFolderFunction(std::function<QString()> function) {
    FWTCaptureTrackExchange::setFolderFunction(std::move(function));
}

QString FWTCaptureTrack::exchangeFolder() { return FWTCaptureTrackExchange::folder(); }

// Created on first use. followExportedFrames, checkForModifiedFiles and deleteTempFiles test
// m_exchange instead of calling this, so a track that never handed out a file does no work there.
FWTCaptureTrackExchange& FWTCaptureTrack::exchange() {
    if (!m_exchange)
        m_exchange = std::make_shared<FWTCaptureTrackExchange>();
    return *m_exchange;
}

// Frame n (1-based) starts at FWTFrameTime(n - 1) in track time, which is turned into media time
// and then into the index of the media sample shown. The result is -1 when there is no track or
// media, when frame < 1, or when mediaTimeAt fails. Two frames showing the same sample give the
// same index, which is what checkForModifiedFiles searches with.
int64_t FWTCaptureTrack::sampleOfFrame(int frame) const {
    moviekit::Track* track = theTrack();
    moviekit::TimeValue mediaTime = 0;
    if (!track || !track->media() || frame < 1 || !track->mediaTimeAt(FWTFrameTime(frame - 1), &mediaTime))
        return -1;
    return track->media()->sampleIndexAtTime(mediaTime);
}

// newFrameForFrame maps an old frame number to its new one, 0 for a removed frame (see
// pasteMovie). Once the files are renumbered, each file still tied to a frame gets that frame's
// current sample, so the later comparison in checkForModifiedFiles is made against the edited
// movie.
void FWTCaptureTrack::followExportedFrames(const std::function<int(int)>& newFrameForFrame) {
    if (!m_exchange)
        return;
    m_exchange->followFrames(newFrameForFrame);
    for (auto& [path, file] : m_exchange->files())
        if (file.frame >= 1)
            file.sample = sampleOfFrame(file.frame);
}

// A selection counts only when it spans at least two frames and starts at frame 1 or later, e.g.
// 3..7 gives {3, 7}. Otherwise the range is just the frame in view: a selection of 4..4 gives
// {frameView, frameView}, not {4, 4}.
std::pair<int, int> FWTCaptureTrack::editingFrameRange() const {
    const FWTMovie* movie = theStopMotionMovie();
    const int s = movie->selectionStart();
    const int e = movie->selectionEnd();
    if (e - s > 0 && s > 0)
        return {s, e};
    return {movie->frameView(), movie->frameView()};
}

// Returns the path written, or empty on any failure: no folder or format, no movie or track, frame
// outside 1..frameCount, no picture, or a failed write.
QString FWTCaptureTrack::exportFrame(int frame, const QString& folder, const QString& fileNameFormatter) {
    FWTMovie* movie = theStopMotionMovie();
    moviekit::Track* track = theTrack();
    if (folder.isEmpty() || fileNameFormatter.isEmpty() || !movie || !track || !movie->theMovie() || frame < 1
        || frame > int(movie->frameCount()))
        return {};
    const moviekit::Movie* project = movie->theMovie();
    // The frame's start time in seconds: FWTFrameTime(frame - 1) in movie time units divided by
    // the movie's time scale.
    const double seconds = double(FWTFrameTime(moviekit::TimeValue(frame) - 1)) / double(project->timeScale());
    const auto image = DXUQuickTimeMovie::frameImageAtTime(seconds, track, project);
    QImage picture = image ? image->toQImage() : QImage();
    if (picture.isNull())
        return {};
    const QString name = fileNameFromFormat(fileNameFormatter, frame, QStringLiteral("png"));
    // A '/' in the name, for example from a document name, would put the file outside the folder,
    // so that name is refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // The picture gets the movie's view size before it is written, the same step
    // copyPictToPasteboard takes before copying.
    FWTCaptureTrackExchange::setDisplaySize(&picture, movie->movieViewSize());
    const QString path = folder + QLatin1Char('/') + name;
    // Written beside the target and renamed over it: a reader never sees half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        // Dropping the unfinished write leaves any older file at path untouched.
        file.cancelWriting();
        return {};
    }
    return file.commit() ? path : QString();
}

// Returns -1 when there is no movie or the user declines the many-windows question, and 0
// otherwise, even when frames failed or the user stopped partway through.
int FWTCaptureTrack::openFrameWithGraphicsApplication() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return -1;
    // Null when the window controller does not implement the dialogs. askToContinue then answers
    // false, so the first question asked ends the run.
    auto* dialogs = dynamic_cast<FWTFrameExchangeDialogs*>(movie->windowController());
    const QStringList buttons{text("Continue"), text("Cancel")};
    auto askToContinue = [&](const QString& title, const QString& message, bool informational) {
        // Only "Continue", button 0, goes on; "Cancel" or no answer (-1) stops.
        return dialogs && dialogs->runExchangeAlert(title, message, buttons, informational) == 0;
    };

    const auto [first, last] = editingFrameRange();
    const QString application =
        platform::UserDefaults::standardUserDefaults().stringForKey(kGraphicsApplicationPathKey);
    const QString applicationName = applicationDisplayName(application);
    // Asks only from 11 frames up: for the range 5..15, last - first is 10 and the message says
    // 11.
    if (last - first >= 10) {
        const QString message = text("This will open %d document windows in %@. Do you really want to continue?")
                                    .replace(QStringLiteral("%d"), QString::number(last - first + 1))
                                    .replace(QStringLiteral("%@"), applicationName);
        if (!askToContinue(text("Will open many windows"), message, true))
            return -1;
    }

    const QString folder = exchangeFolder();
    for (int frame = first; frame <= last; ++frame) {
        // Without an exchange folder, every frame is treated as a file that could not be saved.
        const QString path = folder.isEmpty() ? QString() : exportFrame(frame, folder, exchange().fileNameFormat());
        bool goOn = true;
        if (path.isEmpty()) {
            goOn = askToContinue(text("Could not save file."),
                                 text("The file could not be saved. Do you really want to continue?"), false);
        } else {
            // Read right after the write, so any later date means another program saved the file.
            const QDateTime date = modificationDate(path);
            // The program and the file travel as separate arguments; nothing passes a shell.
            const bool opened = !application.isEmpty() && QProcess::startDetached(application, {path});
            // A file that was not opened is still removed with the others.
            exchange().remember(path, {date, opened ? frame : 0, opened ? sampleOfFrame(frame) : -1});
            if (!opened)
                goOn = askToContinue(text("Could not open file"),
                                     text("The application %@ could not open the file. Do you really want to continue?")
                                         .replace(QStringLiteral("%@"), applicationName),
                                     false);
        }
        if (!goOn)
            break;
    }
    return 0;
}

// Asks for a folder and writes each frame of the editing range there. Returns -1 when there is no
// movie or no folder is chosen, and 0 otherwise.
int FWTCaptureTrack::exportFramesToFolder() {
    FWTMovie* movie = theStopMotionMovie();
    if (!movie)
        return -1;
    auto* dialogs = dynamic_cast<FWTFrameExchangeDialogs*>(movie->windowController());
    const auto [first, last] = editingFrameRange();
    // "My Film.fwt" gives "My Film", so frame 12 is written as "My Film_12.png".
    QString baseName = dialogs ? QFileInfo(dialogs->documentDisplayName()).completeBaseName() : QString();
    if (baseName.isEmpty())
        baseName = QStringLiteral("Untitled");
    const QString folder =
        dialogs ? dialogs->chooseFolder(text("Choose destination folder"), text("Choose")) : QString();
    if (folder.isEmpty())
        return -1;

    // A percent sign in the document's name is a character of the name, not a placeholder.
    const QString format =
        QString(baseName).replace(QStringLiteral("%"), QStringLiteral("%%")) + QStringLiteral("_%d.%@");
    FWTMovieWindowDelegate* window = movie->windowController();
    if (window)
        window->setProgress(0, 0, kExportOperation);
    const int count = last - first + 1;
    for (int frame = first; frame <= last; ++frame) {
        if (exportFrame(frame, folder, format).isEmpty()) {
            if (sDomainLevel[kExportLogDomain] >= 1)
                DXLog(QStringLiteral("%s - Frame %d could not be written to %@"), __func__, frame, folder);
            const QString title = text("Could not save file.");
            // dialogs is not null here, because a null dialogs gives an empty folder, which has
            // already returned -1. Any answer other than "Continue" stops the export.
            if (dialogs->runExchangeAlert(title, title, {text("Continue"), text("Cancel")}, false) != 0)
                break;
        }
        if (window)
            window->setProgress(100.0 * (frame - first + 1) / count, 1, kExportOperation);
    }
    if (window)
        window->setProgress(100, 2, kExportOperation);
    return 0;
}

// For each handed-out file still tied to a frame whose modification date has changed, reads the
// file and puts it in place of its frame.
void FWTCaptureTrack::checkForModifiedFiles() {
    if (!m_exchange || !theStopMotionMovie())
        return;
    // The paths are copied, and each entry is looked up again after replaceFrameWithPicture,
    // because that edit can change the map that is being walked.
    std::vector<QString> paths;
    for (const auto& [path, file] : m_exchange->files())
        paths.push_back(path);
    for (const QString& path : paths) {
        FWTCaptureTrackExchange::ExportedFile& file = m_exchange->files()[path];
        // frame < 1 marks files that were never opened or that have been given up on.
        if (file.frame < 1 || !QFileInfo::exists(path))
            continue;
        const QDateTime date = modificationDate(path);
        if (date == file.modified)
            continue;
        // The frame the file came from, followed through the edits since. When it no longer
        // plays the picture that was handed out (an undo, for one), the picture is looked for;
        // a picture found nowhere or on several frames is not guessed at.
        int frame = file.frame;
        // Example: when sample 42 is found only on frame 5, frame becomes 5; when it is found on
        // frames 5 and 9, frame becomes -1; when it is found nowhere, frame stays 0.
        if (sampleOfFrame(frame) != file.sample) {
            frame = 0;
            const int frames = int(theStopMotionMovie()->frameCount());
            for (int f = 1; f <= frames; ++f) {
                if (sampleOfFrame(f) != file.sample)
                    continue;
                // The first match stores f; a second match sets -1 and ends the search.
                frame = frame == 0 ? f : -1;
                if (frame < 0)
                    break;
            }
            if (frame < 1) {
                DXLog(QStringLiteral("%s - The frame of %@ cannot be found any more; the file is not taken back."),
                      __func__, path);
                // With frame 0 the file is never checked again, but it is still deleted with the
                // others.
                file.frame = 0;
                continue;
            }
        }
        QImageReader reader(path);
        // Applies the orientation stored in the file, so the picture is used the way it is
        // displayed.
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            // Perhaps still being written: tried again the next time.
            DXLog(QStringLiteral("%s - %@ cannot be read: %@"), __func__, path, reader.errorString());
            continue;
        }
        // Out of the following while its own frame is replaced.
        file.frame = 0;
        const int32_t result =
            replaceFrameWithPicture(frame, picture, FWTCaptureTrackExchange::pixelAspectRatioOfPicture(picture));
        // Looked up again because the edit above may have changed the map.
        FWTCaptureTrackExchange::ExportedFile& updated = m_exchange->files()[path];
        updated.frame = frame;
        // The sample of the new picture, so the next check compares against what the frame now
        // shows.
        updated.sample = sampleOfFrame(frame);
        // The date is stored only on success; after a failure the old date stays, and the next
        // call tries the file again.
        if (result == 0)
            updated.modified = date;
        else
            DXLog(QStringLiteral("%s - %@ could not be taken back: %d"), __func__, path, int(result));
    }
}

// Returns 0 when no file was ever handed out.
int16_t FWTCaptureTrack::deleteTempFiles() { return m_exchange ? m_exchange->deleteFiles() : 0; }
