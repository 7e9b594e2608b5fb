// The document window's small dialogs: the frame-count panel (capture N frames at once),
// the graphics-helper alert, the time display, the sound-offset sheet and the image-import
// panel. None runs a nested event loop: panels float over their window and answer through the
// window controller's actions, alerts and the other two are sheets on the window.
#include "FWTMovieDocumentWindowController.h"

#include "FWTCaptureFrameCountPanel.h"
#include "FWTMovieDocumentWindowControllerActions.h"
#include "FWTSoundOffsetSheet.h"
#include "FWTTimeDisplayPanel.h"

#include "ActionChain.h"
#include "Alert.h"
#include "DXLog.h"
#include "DXUQuickTimeMovie.h"
#include "FWTCaptureTrack.h"
#include "FWTEditingErrors.h"
#include "FWTMovie.h"
#include "FWTMovieDocument.h"
#include "FWTMovieTrack.h"
#include "FWTStatusLineController.h"
#include "Sheet.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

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

// --- the sound-offset sheet --------------------------------------------------------------------

namespace {
constexpr int MovieLogDomain = 7;
} // namespace

FWTSoundOffsetSheet* FWTMovieDocumentWindowController::moveSoundTrackDialog() const { return m_moveSoundTrackDialog; }

void FWTMovieDocumentWindowController::moveSoundtrack(QObject*) {
    FWTMovie* movie = theStopMotionMovie();
    FWTMovieTrack* soundTrack = movie ? movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole) : nullptr;
    QWidget* window = this->window();
    const unsigned rate = movie ? movie->movieFrameRate() : 0;
    if (!soundTrack || !window || rate == 0) {
        QApplication::beep(); // nothing to move
        return;
    }
    // The offset is kept in seconds; the sheet shows it as the time code of its frame.
    const long frame = long(float(rate) * float(soundTrack->offset()));
    m_currentSoundOffsetString =
        DXUQuickTimeMovie::timeCodeStringForFrame(frame, long(rate), true, true).value_or(QString());
    if (!m_moveSoundTrackDialog) {
        m_moveSoundTrackDialog = new FWTSoundOffsetSheet(this, window);
    }
    m_moveSoundTrackDialog->soundTrackStartField()->setText(m_currentSoundOffsetString);
    m_moveSoundTrackDialog->soundTrackStartField()->selectAll();
    platform::Sheet::beginSheet(m_moveSoundTrackDialog, window, {});
    m_moveSoundTrackDialog->soundTrackStartField()->setFocus();
}

void FWTMovieDocumentWindowController::closeMoveSoundTrackDialog(QObject*) {
    FWTSoundOffsetSheet* sheet = m_moveSoundTrackDialog;
    if (!sheet) {
        return;
    }
    FWTMovie* movie = theStopMotionMovie();
    FWTMovieTrack* soundTrack = movie ? movie->firstTrackForRole(FWTMovieTrack::SoundTrackRole) : nullptr;
    const unsigned rate = movie ? movie->movieFrameRate() : 0;
    const QString text = sheet->soundTrackStartField()->text();
    long frame = 0;
    if (rate == 0 || DXUQuickTimeMovie::timeCodeStringToTCT(text, long(rate), nullptr, &frame) != 0) {
        qWarning("Cannot convert Sound-Track-Offset.");
        QApplication::beep();
        return; // the sheet stays open for a readable time code
    }
    platform::Sheet::endSheet(sheet, QDialog::Accepted);
    if (text == m_currentSoundOffsetString || !soundTrack) {
        return; // unchanged: no undo point, no edit
    }
    movie->createNewUndoPoint();
    soundTrack->setTrackOffset(double(float(frame) / float(rate)), true);
}

void FWTMovieDocumentWindowController::cancelMoveSoundTrackDialog(QObject*) {
    if (m_moveSoundTrackDialog) {
        platform::Sheet::endSheet(m_moveSoundTrackDialog, QDialog::Rejected);
    }
}

// --- importing images from disk ------------------------------------------------------------------

QFileDialog* FWTMovieDocumentWindowController::imageImportPanel() const { return m_imageImportPanel; }

void FWTMovieDocumentWindowController::importImagesFromDisk(QObject*) {
    QWidget* window = this->window();
    if (!window || (m_imageImportPanel && platform::Sheet::isShowingSheet(m_imageImportPanel))) {
        return;
    }
    if (m_imageImportPanel) {
        m_imageImportPanel->deleteLater();
    }
    auto* panel = new QFileDialog(window, tr("Import Images from Disk"));
    m_imageImportPanel = panel;
    panel->setObjectName(QStringLiteral("imageImportPanel"));
    // The same panel on every desktop, and one that can be a sheet on the window.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(QFileDialog::ExistingFiles); // files only, several at once
    panel->setLabelText(QFileDialog::Accept, tr("Import"));
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    panel->setNameFilter(tr("Images (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        // The message goes above the panel's rows, which move down by one.
        struct Placed {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Placed> placed;
        while (grid->count() > 0) {
            Placed p{};
            grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
            p.item = grid->takeAt(0);
            placed.push_back(p);
        }
        for (const Placed& p : placed) {
            grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
        }
        auto* message = new QLabel(tr("Please choose the files you wish to import:"), panel);
        message->setObjectName(QStringLiteral("message"));
        grid->addWidget(message, 0, 0, 1, grid->columnCount());
    }
    QPointer<FWTMovieDocumentWindowController> self(this);
    platform::Sheet::beginSheet(panel, window, [self, panel](int result) {
        if (!self || result != QDialog::Accepted) {
            return;
        }
        const QStringList paths = panel->selectedFiles();
        FWTImportControllerInterface* importer = self->importController();
        if (!importer || paths.isEmpty()) {
            return;
        }
        importer->importFiles(paths, [](bool success) {
            if (sDomainLevel[MovieLogDomain] >= 3) {
                DXLog(QStringLiteral("Files imported success=%@"),
                      success ? QStringLiteral("YES") : QStringLiteral("NO"));
            }
        });
    });
}
