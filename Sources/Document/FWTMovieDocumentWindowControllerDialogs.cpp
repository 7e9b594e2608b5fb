// The document window's small dialogs: the frame-count panel (capture N frames at once),
// the graphics-helper alert and the time display. None runs a nested event loop: panels float over their window
// and answer through the window controller's actions, alerts are sheets on the window.
#include "FWTMovieDocumentWindowController.h"

#include "FWTCaptureFrameCountPanel.h"
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTTimeDisplayPanel.h"

#include "ActionChain.h"
#include "Alert.h"
#include "FWTCaptureTrack.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMovieDocument.h"
#include "FWTStatusLineController.h"

#include <QFileInfo>

// --- editing frames in the graphics helper -------------------------------------------------

namespace {
// The capture track's answer when no helper program is configured.
constexpr int NoGraphicsApplicationConfigured = 1010;
// Its answer when the user cancelled one of its questions.
constexpr int UserCancelled = -1;
} // namespace

void FWTMovieDocumentWindowController::openFrameWithGraphicsApp(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    FWTCaptureTrack* track = movie ? movie->theCaptureTrack() : nullptr;
    if (!track) {
        return;
    }
    // Without a program to open them in, no frame is written out: the user is sent to the
    // preferences instead (the shortcut table and spoken commands reach this past the menu's
    // validation).
    const int code = FWTDocumentWindowActions::graphicsApplicationDisplayName().isEmpty()
                         ? NoGraphicsApplicationConfigured
                         : int(int16_t(track->openFrameWithGraphicsApplication()));
    if (code == 0 || code == UserCancelled) {
        return; // a cancelled question is the user's choice, not an error
    }
    if (code != NoGraphicsApplicationConfigured) {
        platform::Alert::presentError(FWTEditingErrors::editingErrorWithCode(code), window());
        return;
    }
    auto* alert = new platform::Alert(this);
    alert->setIdentifier(QStringLiteral("GraphicsHelperNotConfigured"));
    alert->setMessageText(tr("Could not edit frame(s) in external graphic helper application."));
    alert->setInformativeText(tr("The frame(s) cannot be opened in an external graphics helper application because "
                                 "there is no application configured. Please specify a Helper Application in the "
                                 "Preferences."));
    alert->addButton(tr("Open Preferences…"));
    alert->addButton(tr("Cancel"));
    QPointer<FWTMovieDocumentWindowController> self(this);
    alert->beginSheetModalForWindow(window(), [self, alert](int returnCode) {
        alert->deleteLater();
        if (self && returnCode == platform::Alert::FirstButtonReturn) {
            platform::ActionChain::sendAction(QStringLiteral("openPreferenceWindowWithHelpersTab:"), nullptr,
                                              QVariant::fromValue<QObject*>(self.data()));
        }
    });
}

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

// --- the time display ------------------------------------------------------------------------

FWTTimeDisplayPanel* FWTMovieDocumentWindowController::timeHUD() const { return m_timeHUD; }

void FWTMovieDocumentWindowController::toggleTimeHUD(QObject*) {
    if (m_timeHUD && m_timeHUD->isVisible()) {
        m_timeHUD->hide();
        return;
    }
    QWidget* window = this->window();
    if (!window) {
        return;
    }
    if (!m_timeHUD) {
        m_timeHUD = new FWTTimeDisplayPanel(m_statusLineController.get(), window);
    }
    updateTimeHUDTitle(nullptr);
    m_timeHUD->show();
    m_timeHUD->raise();
}

void FWTMovieDocumentWindowController::updateTimeHUDTitle(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    FWTMovieDocument* document = movieDocument();
    const QString unit = movie && movie->isTimeUnitFrames() ? tr("Frames") : tr("Time");
    const QString file = document ? QFileInfo(document->fileUrl().path()).fileName() : QString();
    m_timeHUDTitle = QStringLiteral("%1 (%2)").arg(unit, file);
    if (m_timeHUD) {
        m_timeHUD->setWindowTitle(m_timeHUDTitle);
    }
}
