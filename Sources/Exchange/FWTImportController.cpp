/*
 * Imports pictures into a movie as frames. Lists of paths or URLs are decoded one file at a time
 * on a private serial queue, and each insertion and alert is sent to the main thread through the
 * hop, which the worker waits on. Each import shares one Run between the worker and the
 * main-thread progress updates. The final main-thread block closes the progress sheet, shows a
 * notice when nothing went in and calls the completion once. The destructor cancels the import and
 * joins the queue, then closes any sheet still open.
 */
#include "FWTImportController.h"

#include "FWTImage.h"

#include "FWTMovie.h"

#include "DXComparison.h"
#include "DXLog.h"
#include "DXProgressController.h"
#include "DXStringFormat.h"

#include "Alert.h"
#include "Dispatch.h"
#include "DispatchQueue.h"
#include "LocalizedString.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Index into sDomainLevel whose level decides whether the failure logs below are written.
constexpr int kCapturingDomain = 3;

QString text(const char* key) {
    const QString k = QString::fromUtf8(key);
    // The key doubles as the fallback text when no localisation exists.
    return platform::localizedString(QStringLiteral("FWTDocument"), k, k);
}

// Returns the runModal code. Callers compare it with FirstButtonReturn, which is Continue when the
// buttons are given as Continue, Cancel.
int runAlert(const QString& identifier, const QString& title, const QString& message, const QStringList& buttons) {
    platform::Alert alert;
    alert.setIdentifier(identifier);
    alert.setMessageText(title);
    alert.setInformativeText(message);
    for (const QString& button : buttons)
        alert.addButton(button);
    return alert.runModal();
}

} // namespace

// The counters of one file import; written by the worker, read by the main-thread updates.
struct FWTImportController::Run {
    QVariantList objects;
    URLBlock block;
    Completion completion;
    int total = 0;
    // One-based number of the file being shown ("Importing image (1 of 4)").
    std::atomic<int> current{1};
    std::atomic<int> inserted{0};
    std::atomic<float> progress{0};
};

FWTImportController::FWTImportController(FWTMovie* movie, QWidget* window, QObject* parent)
    : QObject(parent), m_movie(movie), m_window(window), m_hop(this) {
    // The label holds the controller's address, so each controller gets its own queue.
    m_queue = std::make_unique<platform::DispatchQueue>(queueLabel());
}

FWTImportController::~FWTImportController() {
    // The order matters. Cancelling first makes the worker stop after its file, and abandoning the
    // hop lets a worker blocked in runAndWait return false and leave. Only then can the queue be
    // joined without waiting forever on the main thread.
    m_canceled = true;
    m_hop.abandon();
    m_queue->cancelPending();
    m_queue.reset(); // joins the worker, which stops after the file in hand
    // An import cut short here never reaches its end: its sheet goes with the controller.
    if (m_runningImports > 0)
        DXProgressController::sharedController()->endProgressSheet();
}

QString FWTImportController::queueLabel() const {
    return QStringLiteral("com.draxo.fwt.import.%1").arg(quintptr(this), 0, 16);
}

void FWTImportController::importFiles(const QStringList& paths) {
    importFiles(paths, [](bool success) {
        if (!success && sDomainLevel[kCapturingDomain] >= 1)
            DXLog(QStringLiteral("Unable to import Filenames"));
    });
}

void FWTImportController::importFiles(const QStringList& paths, Completion completion) {
    QStringList kept;
    for (const QString& path : paths) {
        if (FWTImage::isImageFileType(QFileInfo(path).suffix()))
            kept << path;
    }
    // The question comes only when no path is a picture type. If some paths are kept, the others
    // are dropped silently. Answering Continue with nothing kept starts an empty run, which ends
    // with the "nothing imported" notice and a failed completion.
    if (kept.isEmpty() && !askUnsupportedFiles())
        return;
    // Sorted by last path component, case-insensitively and numerically, so shot2 comes before
    // Shot10.
    std::sort(kept.begin(), kept.end(), [](const QString& a, const QString& b) {
        return DXComparison::caseInsensitiveNumericLastPathComponentCompare(a, b) < 0;
    });
    QVariantList objects;
    for (const QString& path : kept)
        objects << path;
    // The question was asked above; the common road does not ask it again.
    beginImport(
        objects, [](const QVariant& object) { return QUrl::fromLocalFile(object.toString()); }, std::move(completion));
}

void FWTImportController::importPasteboradItems(const QList<QUrl>& fileURLs) {
    importPasteboardItems(fileURLs, [](bool success) {
        if (!success && sDomainLevel[kCapturingDomain] >= 1)
            DXLog(QStringLiteral("Unable to import Pasteboard-Items"));
    });
}

void FWTImportController::importPasteboardItems(const QList<QUrl>& fileURLs, Completion completion) {
    QVariantList objects;
    for (const QUrl& url : fileURLs)
        objects << url;
    importObjects(
        objects, [](const QVariant& object) { return object.toUrl(); }, std::move(completion));
}

bool FWTImportController::askUnsupportedFiles() {
    return runAlert(UnsupportedFilesQuestion, text("Unsupported Files."),
                    text("Some files that you are trying to import cannot be used with Framewright.\n\nPress Continue "
                         "to import the remaining images or Cancel to abort the import."),
                    {text("Continue"), text("Cancel")})
           == platform::Alert::FirstButtonReturn;
}

void FWTImportController::importObjects(const QVariantList& objects, URLBlock block, Completion completion) {
    // Same rule as importFiles: only an empty list prompts, and Cancel returns without a
    // completion.
    if (objects.isEmpty() && !askUnsupportedFiles())
        return;
    beginImport(objects, std::move(block), std::move(completion));
}

void FWTImportController::beginImport(const QVariantList& objects, URLBlock block, Completion completion) {
    DXProgressController* progress = DXProgressController::sharedController();
    progress->beginProgressSheet(text("Importing images"), text("Preparing to import images…"),
                                 platform::localizedString(QStringLiteral("FWTDocument"),
                                                           QStringLiteral("LocalNotificationImportFinished"),
                                                           QStringLiteral("Import finished")),
                                 -1.0f, m_window, [self = QPointer<FWTImportController>(this)] {
                                     if (self)
                                         self->cancelImportFiles();
                                 });
    // Clears any cancel left over from an earlier run, so that run does not stop this one.
    m_canceled = false;
    ++m_runningImports;
    auto run = std::make_shared<Run>();
    run->objects = objects;
    run->block = std::move(block);
    run->completion = std::move(completion);
    run->total = int(objects.size());
    // The worker uses `this`. The destructor joins the queue, so the controller outlives the
    // worker.
    m_queue->async([this, run] { work(run); });
}

void FWTImportController::work(const std::shared_ptr<Run>& run) {
    const float f = run->total > 0 ? 100.0f / float(run->total) : 100.0f;
    // A step is one file's share of a 0…1 bar. With four files, f is 25 and step is 0.25, and the
    // bar starts half a step in, at 0.125.
    const float step = f < 100.0f ? f / 100.0f : 1.0f;
    run->progress = step / 2.0f;
    auto showProgress = [this, run] {
        platform::dispatchMain(this, [run] {
            DXProgressController* progress = DXProgressController::sharedController();
            progress->updateProgressText(
                DXStringWithFormat(text("Importing image (%d of %d)…"), run->current.load(), run->total));
            progress->updateProgressValue(run->progress);
        });
    };
    showProgress();

    for (const QVariant& object : std::as_const(run->objects)) {
        const QUrl url = run->block ? run->block(object) : QUrl();
        // A missing block or an empty URL skips the object without advancing the counter or the
        // bar.
        if (url.isEmpty())
            continue;
        const imaging::Image image = FWTImage::imageWithContentsOfURL(url);
        if (!image.isNull()) {
            bool inserted = false;
            // File imports insert one frame each and do not select it. A false return means the
            // hop was abandoned by the destructor, so the worker returns without the final block.
            if (!m_hop.runAndWait([&] { inserted = importFrameIntoMovie(image, 1, false); }))
                return; // the controller is going away
            if (inserted)
                ++run->inserted;
        } else {
            bool stop = false;
            const bool asked = m_hop.runAndWait([&] {
                const QString message = text("The file \"%@\" can not be inserted into Framewright.")
                                            .replace(QStringLiteral("%@"), url.toLocalFile());
                stop = runAlert(ReadingFileFailedQuestion, text("Reading File Failed"), message,
                                {text("Continue"), text("Cancel")})
                       != platform::Alert::FirstButtonReturn;
                // Cancel closes the sheet here. The final block checks isProgressVisible, so the
                // sheet is not ended twice.
                if (stop) {
                    DXProgressController::sharedController()->endProgressSheet();
                    m_canceled = true;
                }
            });
            if (!asked)
                return;
        }
        // Checked after the file in hand, so Cancel, from the sheet or the alert, stops before the
        // next file.
        if (m_canceled)
            break;
        // Capped at total, so after the last of four files the text stays at "4 of 4".
        run->current = std::min(run->current + 1, run->total);
        run->progress = run->progress + step;
        showProgress();
    }

    platform::dispatchMain(this, [this, run] {
        // Runs on the main thread, as every other use of m_runningImports does.
        --m_runningImports;
        DXProgressController* progress = DXProgressController::sharedController();
        if (progress->isProgressVisible())
            progress->endProgressSheet();
        // Success means a frame went in: a run where every file failed to read or to insert
        // reports failure even when its alerts were kept quiet.
        const bool success = run->inserted > 0;
        if (!success && !m_supressImportErrors) {
            runAlert(NothingImportedNotice, text("Unsupported Files."),
                     text("The files that you are trying to import cannot be used with Framewright."), {});
        }
        if (run->completion)
            run->completion(success);
    });
}

void FWTImportController::importFrameIntoMovie(const imaging::Image& image, unsigned frameCount) {
    importFrameIntoMovie(image, frameCount, Completion([](bool success) {
                             if (!success && sDomainLevel[kCapturingDomain] >= 1)
                                 DXLog(QStringLiteral("Unable to import Frame"));
                         }));
}

void FWTImportController::importFrameIntoMovie(const imaging::Image& image, unsigned frameCount,
                                               Completion completion) {
    // A null image returns before the completion, so the completion is not called at all.
    if (image.isNull())
        return;
    const bool result = importFrameIntoMovie(image, frameCount, true);
    if (completion)
        completion(result);
}

bool FWTImportController::importFrameIntoMovie(const imaging::Image& image, unsigned frameCount, bool andSelect) {
    FWTMovie* movie = m_movie;
    const int32_t error =
        movie ? movie->insertFrame(image, FWTImage::pixelAspectRatio(image), frameCount, true) : int32_t(-50);
    if (error != 0) {
        if (!m_supressImportErrors) {
            runAlert(InsertionFailedAlert, text("Insertion failed"),
                     text("Image could not be inserted into the movie. Please try again."), {});
        }
        return false;
    }
    if (andSelect) {
        // The new frames end at the cut point, so with three frames and cut point 10 the selection
        // becomes 8…10. The view moves to the selection end read before the new selection is set.
        const int c = movie->cutPoint();
        const int e = movie->selectionEnd();
        movie->setSelectionStart(c - int(frameCount) + 1);
        movie->setSelectionEnd(c);
        movie->setFrameView(e);
    }
    return true;
}
