/*
 * Registers two factories in the shared document-window parts. The label-column factory makes a
 * bare view. The timeline factory makes a view and, when given a window controller, wires it
 * through lambdas that capture that controller: height changes, the closing query, the document
 * URL, movie lookup by URL, file import and preview hiding. It then links the timeline to the
 * controller's existing label column.
 */
#include "FWTTimelineParts.h"

#include "FWTTimelineView.h"
#include "FWTTrackLabelView.h"

#include "FWTDocumentWindowParts.h"
#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"

#include "DocumentController.h"

#include <QPointer>

void FWTTimelineParts::installIntoDocumentWindow() {
    auto& parts = FWTDocumentWindowParts::shared();
    parts.trackLabelView = [](FWTMovieDocumentWindowController*, QWidget* parent) -> FWTTrackLabelViewInterface* {
        return new FWTTrackLabelView(parent);
    };
    parts.timelineView = [](FWTMovieDocumentWindowController* wc, QWidget* parent) -> FWTTimelineViewInterface* {
        auto* timeline = new FWTTimelineView(parent);
        // Without a controller the timeline gets no handlers or hooks.
        if (wc) {
            // The window owns the timeline: it outlives none of these calls.
            timeline->setAdjustHeightHandler(
                [wc](double height) { wc->adjustWindowContentsToNewTimelineHeight(float(height)); });
            timeline->setIsClosingQuery([wc] { return wc->isClosing(); });
            auto& hooks = timeline->windowHooks();
            hooks.documentUrl = [wc] {
                FWTMovieDocument* document = wc->movieDocument();
                // An empty URL when the window has no document.
                return document ? document->fileUrl() : QUrl();
            };
            hooks.movieForDocumentUrl = [](const QUrl& url) -> FWTMovie* {
                // Looks the URL up among all open documents; a document that is not a movie
                // document yields null.
                auto* document = qobject_cast<FWTMovieDocument*>(
                    platform::DocumentController::sharedDocumentController().documentForUrl(url));
                return document ? document->theStopMotionMovie() : nullptr;
            };
            hooks.importFiles = [wc](const QStringList& paths, std::function<void()> done) {
                FWTImportControllerInterface* importer = wc->importController();
                // done is called even without an importer, so a caller waiting on it still goes
                // on; the importer's success flag is dropped.
                if (!importer) {
                    done();
                    return;
                }
                importer->importFiles(paths, [done](bool) { done(); });
            };
            hooks.setPreviewHidden = [wc](bool hidden) {
                if (FWTCompositorViewInterface* compositor = wc->compositor())
                    compositor->setPreviewHidden(hidden);
            };
            // The label column is made first, beside the timeline's scroll area.
            if (FWTTrackLabelViewInterface* labels = wc->trackLabelView()) {
                // Only the concrete label column is linked; other implementations stay
                // unconnected.
                if (auto* column = dynamic_cast<FWTTrackLabelView*>(labels))
                    column->setTimelineView(timeline);
            }
        }
        return timeline;
    };
}
