#include "FWTTimelineParts.h"

#include "FWTTimelineView.h"
#include "FWTTrackLabelView.h"

#include "FWTDocumentWindowParts.h"
#include "FWTMovieDocumentWindowController.h"

#include <QPointer>

void FWTTimelineParts::installIntoDocumentWindow()
{
    auto& parts = FWTDocumentWindowParts::shared();
    parts.trackLabelView = [](FWTMovieDocumentWindowController*, QWidget* parent) -> FWTTrackLabelViewInterface* {
        return new FWTTrackLabelView(parent);
    };
    parts.timelineView = [](FWTMovieDocumentWindowController* wc, QWidget* parent) -> FWTTimelineViewInterface* {
        auto* timeline = new FWTTimelineView(parent);
        if (wc) {
            // The window owns the timeline: it outlives none of these calls.
            timeline->setAdjustHeightHandler([wc](double height) { wc->adjustWindowContentsToNewTimelineHeight(float(height)); });
            timeline->setIsClosingQuery([wc] { return wc->isClosing(); });
            // The label column is made first, beside the timeline's scroll area.
            if (FWTTrackLabelViewInterface* labels = wc->trackLabelView()) {
                if (auto* column = dynamic_cast<FWTTrackLabelView*>(labels))
                    column->setTimelineView(timeline);
            }
        }
        return timeline;
    };
}
