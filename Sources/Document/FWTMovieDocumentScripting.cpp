// The document's scripting commands, offered over the scripting service.
#include "FWTMovieDocument.h"

#include "FWTMovieDocumentWindowController.h"

#include "DocumentController.h"
#include "ScriptingService.h"

#include <cmath>

// Resolves a scripting command's document argument. Only FWTMovieDocument instances are returned;
// documents of other types are skipped.
FWTMovieDocument* FWTMovieDocument::documentForScripting(const QString& name) {
    auto& controller = platform::DocumentController::sharedDocumentController();
    QList<platform::Document*> candidates = controller.documents();
    // With no name, this returns the current document when it is a movie document, else the first
    // movie document in the controller's list, else null.
    if (name.isEmpty()) {
        if (auto* current = qobject_cast<FWTMovieDocument*>(controller.currentDocument())) {
            return current;
        }
        for (platform::Document* document : candidates) {
            if (auto* movieDocument = qobject_cast<FWTMovieDocument*>(document)) {
                return movieDocument;
            }
        }
        return nullptr;
    }
    for (platform::Document* document : candidates) {
        auto* movieDocument = qobject_cast<FWTMovieDocument*>(document);
        // A name matches either the display name or the full local path of the file. The first
        // match in list order wins, so two documents with the same display name resolve to the
        // first.
        if (movieDocument && (document->displayName() == name || document->fileUrl().toLocalFile() == name)) {
            return movieDocument;
        }
    }
    return nullptr;
}

void FWTMovieDocument::registerScriptingCommands() {
    using Service = platform::ScriptingService;
    // Every command takes this string first; an empty or missing value picks the default document.
    const Service::Argument documentArgument{QStringLiteral("document"), QStringLiteral("s")};
    // The scripting system's "no such object" number.
    constexpr int NoSuchDocument = -1728;
    // Shared by all six commands: it looks the document up and turns a miss into a -1728 failure.
    // The message says whether no document was open or whether the name matched none.
    const auto withDocument = [](const QVariantList& arguments,
                                 const std::function<Service::Reply(FWTMovieDocument*)>& run) {
        // An empty argument list counts as an empty name.
        const QString name = arguments.isEmpty() ? QString() : arguments.first().toString();
        FWTMovieDocument* document = documentForScripting(name);
        if (!document) {
            return Service::Reply::failure(NoSuchDocument,
                                           name.isEmpty() ? QStringLiteral("No document is open.")
                                                          : QStringLiteral("No document is named \"%1\".").arg(name));
        }
        return run(document);
    };
    Service& service = Service::shared();
    // Capture, StartTimeLapse and StopTimeLapse reply success whenever the document is found, even
    // if it has no window controller to act on.
    service.registerCommand(QStringLiteral("Capture"), {documentArgument}, {}, [withDocument](const QVariantList& a) {
        return withDocument(a, [](FWTMovieDocument* d) {
            d->handleCaptureCommand();
            return Service::Reply::success();
        });
    });
    service.registerCommand(QStringLiteral("StartTimeLapse"), {documentArgument}, {},
                            [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    d->handleStartTimeLapseCommand();
                                    return Service::Reply::success();
                                });
                            });
    service.registerCommand(QStringLiteral("StopTimeLapse"), {documentArgument}, {},
                            [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    d->handleStopTimeLapseCommand();
                                    return Service::Reply::success();
                                });
                            });
    // The second brace list declares the reply values; here that is one bool, "b".
    service.registerCommand(QStringLiteral("IsTimeLapseRecording"), {documentArgument},
                            {{QStringLiteral("recording"), QStringLiteral("b")}},
                            [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    return Service::Reply::success({d->isTimelapseRecording()});
                                });
                            });
    // Replies 0.0 when the document has no window or no time-lapse controller.
    service.registerCommand(QStringLiteral("TimeLapseInterval"), {documentArgument},
                            {{QStringLiteral("seconds"), QStringLiteral("d")}}, [withDocument](const QVariantList& a) {
                                return withDocument(a, [](FWTMovieDocument* d) {
                                    return Service::Reply::success({d->timeLapseInterval()});
                                });
                            });
    service.registerCommand(QStringLiteral("SetTimeLapseInterval"),
                            {documentArgument, {QStringLiteral("seconds"), QStringLiteral("d")}}, {},
                            [withDocument](const QVariantList& a) {
                                const QVariant seconds = a.value(1);
                                bool ok = false;
                                const double value = seconds.toDouble(&ok);
                                // !(value > 0) also rejects NaN, and isfinite rejects infinity:
                                // 0.5 passes, while 0 or -2 fail with -1703.
                                if (!ok || !(value > 0) || !std::isfinite(value)) {
                                    return Service::Reply::failure(
                                        -1703, QStringLiteral("The interval must be a positive number of seconds."));
                                }
                                // The interval is checked before the document lookup, so a bad
                                // interval is reported even when no document matches the name.
                                return withDocument(a, [value](FWTMovieDocument* d) {
                                    d->setTimeLapseInterval(value);
                                    return Service::Reply::success();
                                });
                            });
}

// --- scripting --------------------------------------------------------------------------------

void FWTMovieDocument::handleCaptureCommand() {
    // Runs the window controller's capture-button handler; with no window, nothing happens.
    if (FWTMovieDocumentWindowController* controller = windowController()) {
        controller->captureButtonPressed(this);
    }
}

void FWTMovieDocument::handleStartTimeLapseCommand() {
    FWTMovieDocumentWindowController* controller = windowController();
    // Both the window controller and its time-lapse controller must exist; otherwise the command
    // does nothing, without an error.
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->startTimeLapse(this);
    }
}

void FWTMovieDocument::handleStopTimeLapseCommand() {
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->stopTimeLapse(this);
    }
}

bool FWTMovieDocument::isTimelapseRecording() const {
    FWTMovieDocumentWindowController* controller = windowController();
    // Reads the running state from the window controller itself; with no window, the answer is
    // false.
    return controller && controller->isTimeLapseRunning();
}

double FWTMovieDocument::timeLapseInterval() const {
    FWTMovieDocumentWindowController* controller = windowController();
    return controller && controller->timelapseController()
               ? controller->timelapseController()->timeLapseIntervalInSeconds()
               : 0.0;
}

// Reached from the SetTimeLapseInterval command, which has already checked the value, and through
// the timeLapseInterval property, which passes the value on unchecked.
void FWTMovieDocument::setTimeLapseInterval(double seconds) {
    FWTMovieDocumentWindowController* controller = windowController();
    if (controller && controller->timelapseController()) {
        controller->timelapseController()->setTimeLapseIntervalInSeconds(seconds);
    }
}
