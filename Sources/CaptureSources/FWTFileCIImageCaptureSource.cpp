/*
 * A still-image source whose picture comes from a file the user chooses. Taking a preview runs
 * importFile(), which opens the chooser and loads the first chosen file as the unprocessed frame.
 * A capture then delivers that frame. Both operations report their end later on the event loop
 * through capturePreviewDidEndWithError or captureDidEndWithError. An unreadable file leaves a
 * null frame, and both end routines turn that into error 9300.
 */
#include "FWTFileCIImageCaptureSource.h"

#include "FWTCaptureSourceDelegate.h"
#include "FWTCaptureSourceError.h"
#include "FWTImage.h"
#include "FWTImageFileChooser.h"
#include "FWTSourceRegistration.h"

#include "Bundle.h"
#include "LocalizedString.h"

#include <QPointer>
#include <QTimer>

void FWTFileCIImageCaptureSource::registerSourceClass(FWTCaptureSourceRegistry& registry) {
    FWTRegisterSingleSource<FWTFileCIImageCaptureSource>(registry, QStringLiteral("FWTFileCIImageCaptureSource"));
}

QIcon FWTFileCIImageCaptureSource::icon() const {
    return QIcon(platform::Bundle::mainBundle()->pathForResource(QStringLiteral("source-file"), QStringLiteral("png"),
                                                                 QStringLiteral("Images")));
}

// Looked up once on first use and cached; later language changes are not picked up.
QString FWTFileCIImageCaptureSource::chooserTitle() {
    static const QString title = platform::localizedString(
        FWTSourceStringsTable, QStringLiteral("Choose a file to import"), QStringLiteral("Choose a file to import"));
    return title;
}

QString FWTFileCIImageCaptureSource::chooserButtonTitle() {
    static const QString title =
        platform::localizedString(FWTSourceStringsTable, QStringLiteral("Choose"), QStringLiteral("Choose"));
    return title;
}

// The one fixed device needs no switching: selecting it only posts the change notifications and
// allows a preview.
void FWTFileCIImageCaptureSource::selectDeviceWithName(const QString&) {
    postSelectedDeviceWillChangeNotification();
    postSelectedDeviceDidChangeNotification();
    setCanCapturePreview(true);
}

void FWTFileCIImageCaptureSource::loadPicture(const QString& path) {
    const imaging::Image picture = FWTImage::imageWithContentsOfURL(QUrl::fromLocalFile(path));
    // The flag is set before the frame is replaced, so capturePreviewDidEndWithError, run later,
    // sees the outcome of this load.
    m_lastImportUnreadable = picture.isNull();
    setUnprocessedCaptureFrame(picture);
}

bool FWTFileCIImageCaptureSource::importFile() {
    const QStringList chosen = FWTImageFileChooser::choose(chooserTitle(), chooserButtonTitle(), false);
    if (chosen.isEmpty())
        return false;
    loadPicture(chosen.first());
    return true;
}

bool FWTFileCIImageCaptureSource::capturePreviewForObject(QObject*, platform::Error* error) {
    if (!importFile()) {
        if (error)
            *error = {};
        return false;
    }
    setCapturingPreview(true);
    // The end is posted to the event loop through a guarded pointer; if the source is deleted
    // before it runs, nothing is called.
    QPointer<FWTFileCIImageCaptureSource> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->capturePreviewDidEndWithError({});
    });
    return true;
}

void FWTFileCIImageCaptureSource::capturePreviewDidEndWithError(const platform::Error& error) {
    // A chosen file that could not be read is said so at once, not only by the next capture.
    FWTCIImageCaptureSource::capturePreviewDidEndWithError(
        error.isNull() && m_lastImportUnreadable ? FWTCaptureSourceError::captureErrorWithCode(9300) : error);
}

bool FWTFileCIImageCaptureSource::captureForObject(QObject* requester, platform::Error*) {
    // With no picture there is nothing to capture: false is returned, the delegate is not changed,
    // and no end is posted.
    if (unprocessedCaptureFrame().isNull())
        return false;
    // Only a requester that is itself a delegate replaces the current one.
    if (auto* delegate = dynamic_cast<FWTCaptureSourceDelegate*>(requester))
        setCaptureDelegate(delegate);
    setCapturing(true);
    QPointer<FWTFileCIImageCaptureSource> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->captureDidEndWithError({});
    });
    return true;
}

void FWTFileCIImageCaptureSource::captureDidEndWithError(const platform::Error& error) {
    // Covers a frame that became null between the request and this deferred end.
    if (error.isNull() && unprocessedCaptureFrame().isNull()) {
        FWTCIImageCaptureSource::captureDidEndWithError(FWTCaptureSourceError::captureErrorWithCode(9300));
        return;
    }
    FWTCIImageCaptureSource::captureDidEndWithError(error);
}
