/*
 * Assembles the document window from top to bottom and hands every widget and controller it makes
 * to the window controller by writing its members directly. Parts owned by other areas come from
 * the shared FWTDocumentWindowParts factories, so whatever is installed there (or the
 * placeholders) ends up in the window. Qt parent links own the widgets: the main split becomes the
 * window's central widget, and each area is parented into the preview side. Controllers are made
 * only after every view exists, and the sidebar last, because it is created inside the main split
 * next to the preview side.
 */
#include "FWTDocumentWindowBuilder.h"

#include "FWTDocSettingsController.h"
#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTNewDocumentPanelController.h"
#include "FWTSidebarController.h"
#include "FWTStatusLineController.h"

#include "CompositorScroller.h"
#include "DXEmbossedTextField.h"
#include "DXGradientView.h"
#include "DXPulsatingProgressIndicatorControl.h"
#include "FWTDocumentWindow.h"
#include "FWTMarkerController.h"
#include "FWTMovie.h"
#include "LocalizedString.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Looks the key up in the "FWTDocument" strings table.
QString text(const char* key) {
    return platform::localizedString(QStringLiteral("FWTDocument"), QString::fromUtf8(key));
}

// The height of the bar between the compositor and the timeline.
constexpr int MiddleBarHeight = 44;

} // namespace

FWTDocumentWindowBuilder::FWTDocumentWindowBuilder(FWTMovieDocumentWindowController* windowController)
    : m_wc(windowController) {}

// m_wc is dereferenced without a check, so the builder needs a window controller; the caller owns
// the returned window.
std::unique_ptr<FWTDocumentWindow> FWTDocumentWindowBuilder::build() {
    FWTMovieDocumentWindowController* wc = m_wc;
    FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();

    // 1. The window and its main split.
    auto window = std::make_unique<FWTDocumentWindow>();
    window->setObjectName(QStringLiteral("FWTMovieDocumentWindow"));
    window->setMinimumSize(FWTMovieDocumentWindowController::MinimumWidth,
                           FWTMovieDocumentWindowController::MinimumHeight);
    auto* mainSplit = new QSplitter(Qt::Horizontal);
    mainSplit->setObjectName(QStringLiteral("mainSplitView"));
    // Either side of the main split may be dragged down to zero width.
    mainSplit->setChildrenCollapsible(true);
    // The window takes ownership of the split, and the split of everything added to it.
    window->setCentralWidget(mainSplit);
    wc->m_mainSplitView = mainSplit;

    auto* previewSide = new QWidget;
    previewSide->setObjectName(QStringLiteral("previewSubview"));
    auto* previewLayout = new QVBoxLayout(previewSide);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    // No spacing, so the upper area, bar, timeline and status line touch.
    previewLayout->setSpacing(0);
    mainSplit->addWidget(previewSide);

    // 2. The upper area: the compositor in its scroll view, beside the cue-video view.
    auto* upper = new QWidget(previewSide);
    upper->setObjectName(QStringLiteral("upperView"));
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto* cueSplit = new QSplitter(Qt::Horizontal, upper);
    cueSplit->setObjectName(QStringLiteral("cueVideoSplitView"));
    // The divider is not shown: the two sides always share the width equally.
    cueSplit->setHandleWidth(0);
    upperLayout->addWidget(cueSplit);
    auto* videoPreview = new QWidget;
    videoPreview->setObjectName(QStringLiteral("videoPreviewView"));
    auto* videoLayout = new QVBoxLayout(videoPreview);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    auto* compositorScroll = new QScrollArea(videoPreview);
    compositorScroll->setObjectName(QStringLiteral("theCompositorScrollView"));
    compositorScroll->setFrameShape(QFrame::NoFrame);
    // The compositor widget is resized along with the scroll area's viewport instead of keeping a
    // fixed size.
    compositorScroll->setWidgetResizable(true);
    videoLayout->addWidget(compositorScroll);
    // The factory gets the scroll area as parent; setWidget then reparents the widget into the
    // area's viewport.
    wc->m_compositor = parts.compositorView(wc, compositorScroll);
    compositorScroll->setWidget(wc->m_compositor->widget());
    cueSplit->addWidget(videoPreview);
    wc->m_cueVideoTextureView = parts.cueVideoTextureView(wc, cueSplit);
    cueSplit->addWidget(wc->m_cueVideoTextureView->widget());
    // The compositor side cannot collapse; only the cue-video side can, which the window reports
    // to the rotoscope panel.
    cueSplit->setCollapsible(0, false);
    cueSplit->setCollapsible(1, true);
    // Resizing keeps the two sides equal.
    cueSplit->setStretchFactor(0, 1);
    cueSplit->setStretchFactor(1, 1);
    // Stretch 1 gives the upper area all spare height; the bar, timeline and status line keep
    // their size hints.
    previewLayout->addWidget(upper, 1);
    wc->m_upperView = upper;
    wc->m_cueVideoSplitView = cueSplit;
    wc->m_videoPreviewView = videoPreview;
    wc->m_compositorScrollView = compositorScroll;

    // 3. The bar between: transport bar, overlay label, source pop-up, speech status.
    auto* middle = new DXGradientView(previewSide);
    middle->setObjectName(QStringLiteral("middleView"));
    middle->setFixedHeight(MiddleBarHeight);
    auto* bar = new QHBoxLayout(middle);
    bar->setContentsMargins(8, 4, 8, 4);
    wc->m_playHeadController = parts.playHeadController(wc);
    // The transport view may be null, in which case the bar holds no transport; otherwise it is
    // reparented so the bar owns it.
    if (QWidget* transport = wc->m_playHeadController->view()) {
        transport->setParent(middle);
        bar->addWidget(transport);
    }
    // Pushes the overlay label, source pop-up and speech items to the right end of the bar.
    bar->addStretch(1);
    auto* overlayLabel = new DXEmbossedTextField(middle);
    overlayLabel->setObjectName(QStringLiteral("overlaySliderLabel"));
    overlayLabel->setText(text("Overlay"));
    bar->addWidget(overlayLabel);
    auto* sourcePopup = new QPushButton(middle);
    sourcePopup->setObjectName(QStringLiteral("sourcePopupButton"));
    sourcePopup->setText(text("No Source"));
    bar->addWidget(sourcePopup);
    auto* speechIndicator = new QLabel(middle);
    speechIndicator->setObjectName(QStringLiteral("speechRecognitionIndicator"));
    // A filled-circle character serves as the speech indicator.
    speechIndicator->setText(QStringLiteral("\u25CF"));
    bar->addWidget(speechIndicator);
    auto* listening = new DXPulsatingProgressIndicatorControl(middle);
    listening->setObjectName(QStringLiteral("speechListeningStatus"));
    listening->setFixedSize(16, 16);
    bar->addWidget(listening);
    auto* speechStatus = new QLabel(middle);
    speechStatus->setObjectName(QStringLiteral("speechRecognitionStatus"));
    bar->addWidget(speechStatus);
    previewLayout->addWidget(middle);
    wc->m_middleView = middle;
    // The same widget is stored under both members.
    wc->m_middleGradientView = middle;
    wc->m_overlaySliderLabel = overlayLabel;
    wc->m_sourcePopupButton = sourcePopup;
    wc->m_speechRecognitionIndicator = speechIndicator;
    wc->m_speechListeningStatus = listening;
    wc->m_speechRecognitionStatus = speechStatus;

    // 4. The track labels and the timeline in its scroll view.
    auto* timelineArea = new QWidget(previewSide);
    timelineArea->setObjectName(QStringLiteral("timelineArea"));
    auto* timelineLayout = new QHBoxLayout(timelineArea);
    timelineLayout->setContentsMargins(0, 0, 0, 0);
    timelineLayout->setSpacing(0);
    // The track labels sit at the left at their own width; the timeline's scroll area takes the
    // rest via stretch 1.
    wc->m_trackLabelView = parts.trackLabelView(wc, timelineArea);
    timelineLayout->addWidget(wc->m_trackLabelView->widget());
    auto* timelineScroll = new QScrollArea(timelineArea);
    timelineScroll->setObjectName(QStringLiteral("timelineScrollView"));
    timelineScroll->setFrameShape(QFrame::NoFrame);
    timelineScroll->setWidgetResizable(true);
    // The timeline scrolls only horizontally.
    timelineScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Classic scroll bars (the desktop has no overlay scroll bars): the themed small one.
    auto* scroller = new CompositorScroller(Qt::Horizontal, timelineScroll);
    // The scroll area takes ownership of the scroller and replaces its default bar.
    timelineScroll->setHorizontalScrollBar(scroller);
    // Made with the scroll area as parent, then reparented into its viewport by setWidget.
    wc->m_timelineView = parts.timelineView(wc, timelineScroll);
    timelineScroll->setWidget(wc->m_timelineView->widget());
    timelineLayout->addWidget(timelineScroll, 1);
    previewLayout->addWidget(timelineArea);
    wc->m_timelineScrollView = timelineScroll;
    wc->m_timelineArea = timelineArea;

    // 5. The status line.
    auto* statusBar = new QWidget(previewSide);
    statusBar->setObjectName(QStringLiteral("statusLine"));
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(8, 2, 8, 2);
    auto* statusLine = new QLabel(statusBar);
    statusLine->setObjectName(QStringLiteral("statusLineString"));
    auto* displayTime = new QLabel(statusBar);
    displayTime->setObjectName(QStringLiteral("displayTimeString"));
    // Stretch 1 on the message keeps the time label at the right edge.
    statusLayout->addWidget(statusLine, 1);
    statusLayout->addWidget(displayTime);
    previewLayout->addWidget(statusBar);
    wc->m_statusLineLabel = statusLine;
    wc->m_displayTimeLabel = displayTime;

    // 6. The interface's controllers.
    wc->m_statusLineController = std::make_unique<FWTStatusLineController>();
    wc->m_previewController = parts.previewMovie(wc);
    // The preview movie reports playback to this window controller.
    wc->m_previewController->setWindowController(wc);
    // The window is still owned by the unique_ptr here; only a raw pointer goes to the marker
    // controller.
    wc->makeMarkerController(wc->theStopMotionMovie(), window.get());
    wc->m_newDocumentPanelController = std::make_unique<FWTNewDocumentPanelController>(wc);
    wc->m_documentSettingsController = std::make_unique<FWTDocSettingsController>(wc);
    wc->m_cueVideoWindowController = parts.cueVideoWindowController(wc);
    // The cue-video window controller is told its window controller after it is made, not at
    // construction.
    wc->m_cueVideoWindowController->setTheWindowController(wc);

    // 7. The sidebar, which makes its panels.
    wc->m_optionsSplitSubviewContent = nullptr;
    // The sidebar is created in the main split, so it becomes the split's second side after the
    // preview side.
    wc->m_sidebarController = std::make_unique<FWTSidebarController>(wc, mainSplit);
    // The sidebar is set up with its own subview as the view, which is where it makes its panels.
    wc->m_sidebarController->initWithWindowController(wc, wc->m_sidebarController->sidebarSubview());

    // Initial size; the minimum set above still applies.
    window->resize(1024, 720);
    return window;
}
