// The document's export, hand-off and printing entry points (the work itself belongs to the
// exchange area's parts).
#include "FWTMovieDocument.h"

#include "FWTDocumentWindowParts.h"
#include "FWTMovieDocumentWindowController.h"

#include "DXLog.h"
#include "DXTracker.h"
#include "DXUQuickTimeMovie.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"
#include "LocalizedString.h"
#include "StandardPaths.h"
#include "Workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace {

// Index into sDomainLevel: the export messages below are logged only when this domain's level is
// at least 1.
constexpr int ExportLogDomain = 6;
// The most frames one GIF export covers; limitGifRange keeps to - from at or below this.
constexpr int MaximumGifFrames = 200;

// Looks a key up in the FWTDocument string table; used for the GIF save panel's title, button and
// suggested file name.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

} // namespace

// --- export and printing ----------------------------------------------------------------------

void FWTMovieDocument::exportTheMovie(QObject* sender) {
    // The controller stays in m_exportControllers until a delegate callback reports the end. If
    // the shared parts give no controller, the command does nothing. false asks for the whole
    // movie, where exportSelectionOfTheMovie passes true.
    std::unique_ptr<FWTExportControllerInterface> exporter =
        FWTDocumentWindowParts::shared().exportController(this, false);
    if (!exporter) {
        return;
    }
    FWTExportControllerInterface* controller = exporter.get();
    m_exportControllers.push_back(std::move(exporter));
    // The delegate is set before the panel opens, so finishing, failing and cancelling all reach
    // releaseExporter.
    controller->setDelegate(this);
    controller->openExportPanel(sender);
}

void FWTMovieDocument::exportSelectionOfTheMovie(QObject* sender) {
    std::unique_ptr<FWTExportControllerInterface> exporter =
        FWTDocumentWindowParts::shared().exportController(this, true);
    if (!exporter) {
        return;
    }
    FWTExportControllerInterface* controller = exporter.get();
    m_exportControllers.push_back(std::move(exporter));
    controller->setDelegate(this);
    controller->openExportPanel(sender);
}

// Finds the controller by address. An address not in the list, such as a second callback for a
// controller already dropped, is ignored.
void FWTMovieDocument::releaseExporter(FWTExportControllerInterface* controller) {
    for (auto it = m_exportControllers.begin(); it != m_exportControllers.end(); ++it) {
        if (it->get() == controller) {
            // Destroyed on the next turn: the controller is still running the call that ended here.
            std::shared_ptr<FWTExportControllerInterface> ending(std::move(*it));
            m_exportControllers.erase(it);
            // The lambda's copy of `ending` is then the last owner, so the controller is destroyed
            // once the queued call has run, after the current callback returns.
            QTimer::singleShot(0, this, [ending] {});
            return;
        }
    }
}

// Success logs nothing; each of the four delegate outcomes ends in releaseExporter, so no finished
// controller stays in the list.
void FWTMovieDocument::exportControllerDidFinishExportToFile(FWTExportControllerInterface* controller, const QString&) {
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerExportToPathDidFail(FWTExportControllerInterface* controller,
                                                           const QString& path, const platform::Error& error) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export to path %@ failed with error %@"), path, error.localizedDescription());
    }
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerExportToFileDidFail(FWTExportControllerInterface* controller,
                                                           const QString& path, const platform::Error& error) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export to file %@ failed with error %@"), path, error.localizedDescription());
    }
    releaseExporter(controller);
}

void FWTMovieDocument::exportControllerDidCancelExport(FWTExportControllerInterface* controller) {
    if (sDomainLevel[ExportLogDomain] >= 1) {
        DXLog(QStringLiteral("Export was canceled"));
    }
    releaseExporter(controller);
}

// Keeps the project name up to its last dot: "Trip.v2.mov" in folder F gives F/Trip.v2.fcpxml. The
// same project always maps to the same path.
QString FWTMovieDocument::fcpFileNameForMovieFile(const QString& fileName, const QString& folder) {
    return QDir(folder).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".fcpxml"));
}

QString FWTMovieDocument::fcpInterchangeFolder() {
    // The user's own cache, readable by nobody else: in the shared temporary folder another user
    // could read the project's description or put a file of that name there first.
    const QString folder =
        QDir(platform::StandardPaths::cachesDirectory()).filePath(QStringLiteral("Framewright/Final Cut XML"));
    // mkpath also succeeds when the folder already exists, and the permissions are set again on
    // every call. If either step fails, the result is an empty string, which shareWithFCP treats
    // as having no folder.
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return {};
    }
    return folder;
}

void FWTMovieDocument::shareWithFCP(QObject*) {
    // Saving first means the file the XML points at holds the current frames. A failed save is
    // shown to the user, and nothing is written.
    platform::Error error;
    if (!save(&error)) {
        presentError(error);
        return;
    }
    std::unique_ptr<FWTFCPInterchangeXMLInterface> writer = FWTDocumentWindowParts::shared().fcpInterchangeXML();
    if (!writer || !m_movie) {
        return;
    }
    const QString fileName = QFileInfo(fileUrl().toLocalFile()).fileName();
    const QString folder = fcpInterchangeFolder();
    if (folder.isEmpty()) {
        if (sDomainLevel[ExportLogDomain] >= 1) {
            DXLog(QStringLiteral("%s - no private folder for the Final Cut XML"), __func__);
        }
        return;
    }
    const QString output = fcpFileNameForMovieFile(fileName, folder);
    writer->setMovieName(QFileInfo(fileName).completeBaseName());
    writer->setMovieURL(fileUrl());
    const auto preset = documentSettings();
    // The timebase comes from the preset's frame-rate setting when there is a preset. Otherwise it
    // is the movie's frame rate cut to an int, so 29.97 becomes 29.
    const int timebase =
        preset ? preset->objectForKey(FWTDocumentSettingFrameRate).toInt() : int(m_movie->movieFrameRate());
    writer->setMovieDuration(m_movie->frameCount(), timebase);
    // Only a file written now is handed on: an older export of the same name would otherwise
    // open as if it were this one.
    if (!writer->writeToFile(output)) {
        if (sDomainLevel[ExportLogDomain] >= 1) {
            DXLog(QStringLiteral("%s - could not write %@"), __func__, output);
        }
        return;
    }
    // The .fcpxml is handed to whatever application the system associates with that file type.
    platform::Workspace::openUrl(QUrl::fromLocalFile(output));
}

void FWTMovieDocument::exportToIMovie(QObject*) {
    // m_iMovieExporters owns the exporter while it runs; the completion holds only the raw
    // address.
    std::unique_ptr<FWTIMovieExporterInterface> exporter = FWTDocumentWindowParts::shared().iMovieExporter(this);
    if (!exporter) {
        return;
    }
    FWTIMovieExporterInterface* raw = exporter.get();
    m_iMovieExporters.push_back(std::move(exporter));
    QPointer<FWTMovieDocument> self(this);
    // Through the QPointer, the completion does nothing if the document was destroyed first. The
    // success flag is not used.
    raw->exportWithCompletionHandler([self, raw](bool) {
        if (!self) {
            return;
        }
        // Removal waits for a later turn, because the completion is still running inside the
        // exporter being removed.
        QTimer::singleShot(0, self, [self, raw] {
            auto& list = self->m_iMovieExporters;
            list.erase(std::remove_if(list.begin(), list.end(), [raw](const auto& e) { return e.get() == raw; }),
                       list.end());
        });
    });
}

// Only the end moves: from 10, to 350 gives (10, 210). A reversed or empty range passes through
// unchanged, and the callers' to > from checks reject it.
std::pair<int, int> FWTMovieDocument::limitGifRange(int from, int to) {
    if (to - from > MaximumGifFrames) {
        to = from + MaximumGifFrames;
    }
    return {from, to};
}

std::pair<int, int> FWTMovieDocument::gifRangeForMovie(unsigned frameCount) {
    // For the whole movie, 150 frames gives (0, 150), and 500 frames gives (0, 200), the first 200
    // frames.
    return limitGifRange(0, int(frameCount));
}

std::pair<int, int> FWTMovieDocument::gifRangeForSelection(int selectionStart, int selectionEnd, int frameView) {
    // selectionStart is taken as 1-based and turned into a 0-based from, so a selection 5…9 gives
    // (4, 9), five frames. A start of 0, or an end not after the start, fails this test.
    if (selectionStart > 0 && selectionEnd > selectionStart) {
        return limitGifRange(selectionStart - 1, selectionEnd);
    }
    // No selection of two or more frames: nothing to export.
    return {frameView, frameView};
}

void FWTMovieDocument::exportAsGif(QObject*) {
    if (m_movie) {
        const auto [from, to] = gifRangeForMovie(m_movie->frameCount());
        gifExportFrom(from, to);
    }
}

void FWTMovieDocument::exportSelectionAsGif(QObject*) {
    if (m_movie) {
        const auto [from, to] =
            gifRangeForSelection(m_movie->selectionStart(), m_movie->selectionEnd(), m_movie->frameView());
        // The equal pair returned without a selection fails this test, so no panel opens.
        if (to > from) {
            gifExportFrom(from, to);
        }
    }
}

void FWTMovieDocument::gifExportFrom(int from, int to) {
    // The range is limited again because gifExportFrom is public and callers may pass any range.
    std::tie(from, to) = limitGifRange(from, to);
    // The panel is parented to the document window and freed from its own finished handler. open()
    // returns at once.
    auto* panel = new QFileDialog(mainWindow());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowTitle(text("Export Movie:"));
    panel->setLabelText(QFileDialog::Accept, text("Export"));
    panel->setNameFilter(QStringLiteral("GIF (*.gif)"));
    panel->setDefaultSuffix(QStringLiteral("gif"));
    panel->selectFile(QStringLiteral("%1 %2").arg(displayName(), text("Export")));
    panel->setWindowModality(Qt::WindowModal);
    QPointer<FWTMovieDocument> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel, from, to](int result) {
        // The file list is read before deleteLater, which frees the panel only once control is
        // back in the event loop.
        const QStringList files = panel->selectedFiles();
        panel->deleteLater();
        if (result != QDialog::Accepted || files.isEmpty() || !self) {
            return;
        }
        const QUrl url = QUrl::fromLocalFile(files.first());
        // The export starts on a later turn, outside the panel's finished signal, and only if the
        // document still exists.
        QTimer::singleShot(0, self, [self, url, from, to] { self->gifExportToURL(url, from, to); });
    });
    panel->open();
}

void FWTMovieDocument::gifExportToURL(const QUrl& url, int from, int to) {
    std::unique_ptr<FWTGifExporterInterface> exporter = FWTDocumentWindowParts::shared().gifExporter(url);
    FWTMovieDocumentWindowController* controller = windowController();
    // If any of these checks fails, the exporter made above is simply discarded. to <= from rules
    // out a frame count of zero or less.
    if (!exporter || !m_movie || !controller || to <= from) {
        return;
    }
    FWTGifExporterInterface* raw = exporter.get();
    m_gifExporters.push_back(std::move(exporter));
    controller->setProgress(0, 0, 20);
    // Cancelling from the window's progress reaches this exporter directly through its raw
    // address.
    controller->setProgressCancelHandler([raw] { raw->cancelExport(); });
    const unsigned count = unsigned(to - from);
    const double rate = m_movie->movieFrameRate();
    QPointer<FWTMovieDocument> self(this);
    raw->exportImages(
        count, rate,
        [self, from, count, rate](unsigned index) -> QImage {
            if (!self || !self->m_movie || !self->m_movie->theMovie() || rate <= 0) {
                return {};
            }
            // Progress counts the frame being made: index 0 of 4 gives 25 and index 3 gives 100.
            // At 100, the bar becomes indeterminate instead of full.
            const int percent = qMin(100, int((float(index + 1) / float(count)) * 100));
            if (FWTMovieDocumentWindowController* wc = self->windowController()) {
                if (percent < 100) {
                    wc->setProgress(percent, 1, 20);
                } else {
                    wc->setProgressIndeterminate();
                }
            }
            // Frame from + index is converted through FWTFrameTime and divided by the rate times
            // FWTFrameDuration, giving the seconds used for the frame lookup.
            const double seconds = double(FWTFrameTime(from + int(index))) / (rate * double(FWTFrameDuration));
            const std::shared_ptr<DXImage> image =
                DXUQuickTimeMovie::frameImageAtTime(seconds, self->m_movie->theMovie());
            // A missing frame image gives an empty QImage, as do the early exits above.
            return image ? image->toQImage() : QImage();
        },
        [self, raw](bool) {
            if (!self) {
                return;
            }
            if (FWTMovieDocumentWindowController* wc = self->windowController()) {
                // The end callback shows 100 before the exporter is removed on a later turn, as
                // with the iMovie exporters.
                wc->setProgress(100, 2, 20);
            }
            QTimer::singleShot(0, self, [self, raw] {
                auto& list = self->m_gifExporters;
                list.erase(std::remove_if(list.begin(), list.end(), [raw](const auto& e) { return e.get() == raw; }),
                           list.end());
            });
        });
}

void FWTMovieDocument::printDocument(QObject*) {
    // Starting a new print replaces, and so destroys, any controller still held from an earlier
    // one.
    m_printingController = FWTDocumentWindowParts::shared().flipBookPrintingController();
    if (!m_printingController) {
        return;
    }
    QPointer<FWTMovieDocument> self(this);
    m_printingController->printFlipBookForDocument(this, mainWindow(), [self](bool success) {
        if (!self) {
            return;
        }
        // Only a successful print is tracked, with the movie's frame count at the moment printing
        // ends.
        if (success && self->m_movie) {
            DXTracker::sharedTracker().trackEvent(QStringLiteral("FlipbookPrinting"), QStringLiteral("FramesCount"),
                                                  quint64(self->m_movie->frameCount()));
        }
        // The reset is deferred because this handler runs inside the printing controller being
        // released.
        QTimer::singleShot(0, self, [self] { self->m_printingController.reset(); });
    });
}
