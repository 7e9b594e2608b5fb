// The document window's small dialogs: the frame-count panel (capture N frames at once).
// They are not modal: each floats over its window and answers through the window
// controller's actions, so the rest of the window stays usable while one is open.
#include "FWTMovieDocumentWindowController.h"

#include "FWTCaptureFrameCountPanel.h"

// --- the frame-count panel -------------------------------------------------------------------

FWTCaptureFrameCountPanel* FWTMovieDocumentWindowController::captureFrameCountPanel() const {
    return m_captureFrameCountPanel;
}

void FWTMovieDocumentWindowController::showCaptureFrameCountPanel(QObject*) {
    QWidget* window = this->window();
    if (!window) {
        return;
    }
    if (!m_captureFrameCountPanel) {
        m_captureFrameCountPanel = new FWTCaptureFrameCountPanel(this, window);
    }
    FWTCaptureFrameCountPanel* panel = m_captureFrameCountPanel;
    panel->show();
    // Centred over the window, its size unchanged (the frame is known once it is shown).
    const QRect frame = FWTCaptureFrameCountPanel::centredFrame(window->frameGeometry(), panel->frameGeometry().size());
    panel->move(frame.topLeft());
    panel->raise();
    panel->activateWindow();
    panel->captureFrameCountTextField()->selectAll();
    panel->captureFrameCountTextField()->setFocus();
}

void FWTMovieDocumentWindowController::captureFrameCountOKPressed(QObject*) {
    FWTCaptureFrameCountPanel* panel = m_captureFrameCountPanel;
    if (!panel) {
        return;
    }
    const long long count = panel->integerValue();
    if (count <= 0) {
        return; // the panel stays open for a usable number
    }
    panel->hide();
    captureMultipleFrames(unsigned(std::min<long long>(count, std::numeric_limits<unsigned>::max())));
}

void FWTMovieDocumentWindowController::captureFrameCountCancelPressed(QObject*) {
    if (m_captureFrameCountPanel) {
        m_captureFrameCountPanel->hide();
    }
}
